#include "output/inductive_loss_writer.h"

#include <fstream>
#include <iomanip>
#include <string>

#include "driver/class_cube.h"
#include "driver/files.h"

namespace {

const char* const head =
    "# loss from the inductive field, one row per time step\n"
    "#n\tt[s]\tP_ind[W]\tQ_ind[J]\tIs_mid[A]\tV[V]\tP_supply[W]\tQ_supply[J]\n";

}  // namespace

void inductive_loss_writer::begin_run(const class_cube& c, bool resumed) {
    if (resumed) return;
    const std::string path = c.ctx.data_path("loss_inductive.txt");
    std::ofstream out = open_out(path, false);
    out << head;
    close_out(out, path);
}

void inductive_loss_writer::write_step(const class_cube& c) {
    const std::string path = c.ctx.data_path("loss_inductive.txt");
    std::ofstream out = open_out(path, true);
    out << c.it << std::setprecision(9);
    const double row[] = {c.t, c.Pi, c.Qi, c.Ism, c.Vs, c.Pv, c.Qv};
    for (double v : row) out << "\t" << v;
    out << "\n";
    close_out(out, path);
}
