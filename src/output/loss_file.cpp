// loss.txt: one row per time step with the powers, the applied field and the
// moment computed by loss() (solver/loss.cpp).
#include <iomanip>
#include <sstream>
#include <string>

#include "output/run_view.h"
#include "output/file_headers.h"
#include "output/loss_table.h"
#include "output/result_file.h"

namespace {

const char* const loss_head =
    "#1  2  3\t\t  4\t\t    5\t\t   6 \t  7\t   8\t  9\t  10  11  12  13  14\t15 "
    "   16     17 \t \n"
    "#n  t  Px[W]  t-dt/2  Ph[W]  Bax  Bay  Baz  mx  my  mz  Mx  My  Mz  M*ea  "
    "Ps[W]  Pl[W] \n";
// From step 11 on, a run with the observation box adds the position and the
// field of its middle cell.
const char* const loss_head_plane =
    "#1  2  3\t\t  4\t\t    5\t\t   6 \t  7\t   8\t  9\t  10  11  12  13  14\t15 "
    "   16     17    18\t 19\t 20\t 21 22 23\n"
    "#n  t  Px[W]  t-dt/2  Ph[W]  Bax  Bay  Baz  mx  my  mz  Mx  My  Mz  M*ea  "
    "Ps[W]  Pl[W] Rcx Rcy Rcz Bx By Bz\n";

// The rows that open the file's blocks hold the state before the step: the
// previous powers and applied field, the moment columns 0. Written at the
// stream's default 6 digits.
void write_opening_rows(std::ostream& out, const run_view& c) {
    const step_state& s = c.now;
    const loss_state& l = c.losses;
    if (s.it == 1) {
        out << 0 << "\t" << s.tp << "\t" << l.Pxp << "\t" << s.t - s.dt / 2 << "\t" << l.Php
            << "\t" << s.Bap[0] << "\t" << s.Bap[1] << "\t" << s.Bap[2];
        for (int q = 0; q < 7; ++q) out << "\t" << 0;
        out << "\t" << l.Psp << "\t" << l.Plp << "\n";
    }
    if (s.it == 11 && c.grid.plane == 1) {
        out << loss_head_plane;
        out << 10 << "\t" << s.tp << "\t" << l.Pxp << "\t" << s.t - 1.5 * s.dt << "\t" << 0
            << "\t" << s.Bap[0] << "\t" << s.Bap[1] << "\t" << s.Bap[2];
        for (int q = 0; q < 7; ++q) out << "\t" << 0;
        out << "\t" << l.Psp << "\t" << l.Plp;
        for (int q = 0; q < 6; ++q) out << "\t" << 0;
        out << "\n";
    }
}

// Columns 2 to 17 of the step's row, then with the observation box the
// position and field of its middle cell.
std::vector<double> step_columns(const run_view& c) {
    const step_state& s = c.now;
    const loss_state& l = c.losses;
    std::vector<double> row = {s.t,     l.Px,    s.t - s.dt / 2, l.Ph,    s.Ba[0], s.Ba[1],
                               s.Ba[2], l.mp[0], l.mp[1],        l.mp[2], l.Mv[0], l.Mv[1],
                               l.Mv[2], l.Mea,   l.Ps,           l.Pl};
    const grid_model& g = c.grid;
    if (g.plane == 1) {
        const int obs = g.iplanecell(g.ncxp / 2, g.ncyp / 2, 0);
        for (int q = 0; q < 3; ++q) row.push_back(g.rcp[3 * obs + q]);
        for (int q = 0; q < 3; ++q) row.push_back(g.Bp[3 * obs + q]);
    }
    return row;
}

}  // namespace

std::vector<std::vector<double>> loss_rows(const run_view& c) {
    const step_state& s = c.now;
    const loss_state& l = c.losses;
    std::vector<std::vector<double>> rows;
    if (s.it == 1) {
        rows.push_back({0, s.tp, l.Pxp, s.t - s.dt / 2, l.Php, s.Bap[0], s.Bap[1], s.Bap[2]});
        rows.back().resize(15, 0.0);
        rows.back().push_back(l.Psp);
        rows.back().push_back(l.Plp);
    }
    if (s.it == 11 && c.grid.plane == 1) {
        rows.push_back({10, s.tp, l.Pxp, s.t - 1.5 * s.dt, 0, s.Bap[0], s.Bap[1], s.Bap[2]});
        rows.back().resize(15, 0.0);
        rows.back().push_back(l.Psp);
        rows.back().push_back(l.Plp);
        rows.back().resize(23, 0.0);
    }
    rows.push_back({static_cast<double>(s.it)});
    for (double v : step_columns(c)) rows.back().push_back(v);
    return rows;
}

void write_loss_file_header(const run_view& c) {
    append_text(c.grid.ctx.data_path("loss.txt"), loss_head);
}

void save_loss(const run_view& c) {
    // Formatted by a stream (its 9-digit default format is the file's) and
    // appended as one block of whole lines.
    std::ostringstream out;
    write_opening_rows(out, c);
    out << c.now.it << std::setprecision(9);
    for (double v : step_columns(c)) out << "\t" << v;
    out << (c.grid.plane == 1 ? "\n" : "\t\n");
    result_file file(c.grid.ctx.data_path("loss.txt"));
    file << out.str();
    file.close();
}
