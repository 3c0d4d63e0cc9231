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
    if (c.now.it == 1) {
        out << 0 << "\t" << c.now.tp << "\t" << c.losses.Pxp << "\t" << c.now.t - c.now.dt / 2 << "\t" << c.losses.Php
            << "\t" << c.now.Bap[0] << "\t" << c.now.Bap[1] << "\t" << c.now.Bap[2];
        for (int q = 0; q < 7; ++q) out << "\t" << 0;
        out << "\t" << c.losses.Psp << "\t" << c.losses.Plp << "\n";
    }
    if (c.now.it == 11 && c.grid.plane == 1) {
        out << loss_head_plane;
        out << 10 << "\t" << c.now.tp << "\t" << c.losses.Pxp << "\t" << c.now.t - 1.5 * c.now.dt << "\t" << 0
            << "\t" << c.now.Bap[0] << "\t" << c.now.Bap[1] << "\t" << c.now.Bap[2];
        for (int q = 0; q < 7; ++q) out << "\t" << 0;
        out << "\t" << c.losses.Psp << "\t" << c.losses.Plp;
        for (int q = 0; q < 6; ++q) out << "\t" << 0;
        out << "\n";
    }
}

// Columns 2 to 17 of the step's row, then with the observation box the
// position and field of its middle cell.
std::vector<double> step_columns(const run_view& c) {
    std::vector<double> row = {c.now.t,     c.losses.Px,    c.now.t - c.now.dt / 2, c.losses.Ph,    c.now.Ba[0], c.now.Ba[1],
                               c.now.Ba[2], c.losses.mp[0], c.losses.mp[1],        c.losses.mp[2], c.losses.Mv[0], c.losses.Mv[1],
                               c.losses.Mv[2], c.losses.Mea,   c.losses.Ps,           c.losses.Pl};
    if (c.grid.plane == 1) {
        const int obs = c.grid.iplanecell(c.grid.ncxp / 2, c.grid.ncyp / 2, 0);
        for (int q = 0; q < 3; ++q) row.push_back(c.grid.rcp[3 * obs + q]);
        for (int q = 0; q < 3; ++q) row.push_back(c.grid.Bp[3 * obs + q]);
    }
    return row;
}

}  // namespace

std::vector<std::vector<double>> loss_rows(const run_view& c) {
    std::vector<std::vector<double>> rows;
    if (c.now.it == 1) {
        rows.push_back({0, c.now.tp, c.losses.Pxp, c.now.t - c.now.dt / 2, c.losses.Php, c.now.Bap[0], c.now.Bap[1], c.now.Bap[2]});
        rows.back().resize(15, 0.0);
        rows.back().push_back(c.losses.Psp);
        rows.back().push_back(c.losses.Plp);
    }
    if (c.now.it == 11 && c.grid.plane == 1) {
        rows.push_back({10, c.now.tp, c.losses.Pxp, c.now.t - 1.5 * c.now.dt, 0, c.now.Bap[0], c.now.Bap[1], c.now.Bap[2]});
        rows.back().resize(15, 0.0);
        rows.back().push_back(c.losses.Psp);
        rows.back().push_back(c.losses.Plp);
        rows.back().resize(23, 0.0);
    }
    rows.push_back({static_cast<double>(c.now.it)});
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
