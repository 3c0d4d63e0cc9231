#include "output/inductive_loss_writer.h"

#include <iomanip>
#include <sstream>
#include <string>

#include "output/run_view.h"
#include "output/result_file.h"

namespace {

const char* const head =
    "# loss from the inductive field, one row per time step\n"
    "#n\tt[s]\tP_ind[W]\tQ_ind[J]\tIs_mid[A]\tV[V]\tP_supply[W]\tQ_supply[J]\n";

}  // namespace

void inductive_loss_writer::begin_run(const run_view& c, bool resumed) {
    if (resumed) return;
    result_file out(c.grid.ctx.data_path("loss_inductive.txt"), false);
    out << head;
    out.close();
}

// One whole line per step, with nine digits (the energies are differences
// of sums over the run, and six digits would hide a 1e-6 disagreement).
void inductive_loss_writer::write_step(const step_view& s) {
    std::ostringstream line;
    line << s.it << std::setprecision(9);
    const loss_state& q = s.losses;
    const double row[] = {s.t, q.Pi, q.Qi, q.Ism, q.Vs, q.Pv, q.Qv};
    for (double v : row) line << "\t" << v;
    line << "\n";
    result_file out(s.ctx.data_path("loss_inductive.txt"));
    out << line.str();
    out.close();
}
