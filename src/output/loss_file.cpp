// loss.txt: one row per time step with the powers, the applied field and the
// moment computed by loss() (solver/loss.cpp).
#include <iomanip>
#include <sstream>
#include <string>

#include "output/output_model.h"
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
void write_opening_rows(std::ostream& out, const output_model& c) {
    if (c.it == 1) {
        out << 0 << "\t" << c.tp << "\t" << c.Pxp << "\t" << c.t - c.dt / 2 << "\t" << c.Php
            << "\t" << c.Bap[0] << "\t" << c.Bap[1] << "\t" << c.Bap[2];
        for (int q = 0; q < 7; ++q) out << "\t" << 0;
        out << "\t" << c.Psp << "\t" << c.Plp << "\n";
    }
    if (c.it == 11 && c.plane == 1) {
        out << loss_head_plane;
        out << 10 << "\t" << c.tp << "\t" << c.Pxp << "\t" << c.t - 1.5 * c.dt << "\t" << 0
            << "\t" << c.Bap[0] << "\t" << c.Bap[1] << "\t" << c.Bap[2];
        for (int q = 0; q < 7; ++q) out << "\t" << 0;
        out << "\t" << c.Psp << "\t" << c.Plp;
        for (int q = 0; q < 6; ++q) out << "\t" << 0;
        out << "\n";
    }
}

// Columns 2 to 17 of the step's row, then with the observation box the
// position and field of its middle cell.
std::vector<double> step_columns(const output_model& c) {
    std::vector<double> row = {c.t,     c.Px,    c.t - c.dt / 2, c.Ph,    c.Ba[0], c.Ba[1],
                               c.Ba[2], c.mp[0], c.mp[1],        c.mp[2], c.Mv[0], c.Mv[1],
                               c.Mv[2], c.Mea,   c.Ps,           c.Pl};
    if (c.plane == 1) {
        const int obs = c.iplanecell(c.ncxp / 2, c.ncyp / 2, 0);
        for (int q = 0; q < 3; ++q) row.push_back(c.rcp[3 * obs + q]);
        for (int q = 0; q < 3; ++q) row.push_back(c.Bp[3 * obs + q]);
    }
    return row;
}

}  // namespace

std::vector<std::vector<double>> loss_rows(const output_model& c) {
    std::vector<std::vector<double>> rows;
    if (c.it == 1) {
        rows.push_back({0, c.tp, c.Pxp, c.t - c.dt / 2, c.Php, c.Bap[0], c.Bap[1], c.Bap[2]});
        rows.back().resize(15, 0.0);
        rows.back().push_back(c.Psp);
        rows.back().push_back(c.Plp);
    }
    if (c.it == 11 && c.plane == 1) {
        rows.push_back({10, c.tp, c.Pxp, c.t - 1.5 * c.dt, 0, c.Bap[0], c.Bap[1], c.Bap[2]});
        rows.back().resize(15, 0.0);
        rows.back().push_back(c.Psp);
        rows.back().push_back(c.Plp);
        rows.back().resize(23, 0.0);
    }
    rows.push_back({static_cast<double>(c.it)});
    for (double v : step_columns(c)) rows.back().push_back(v);
    return rows;
}

void write_loss_file_header(const output_model& c) {
    append_text(c.ctx.data_path("loss.txt"), loss_head);
}

void output_model::save_loss() const {
    // Formatted by a stream (its 9-digit default format is the file's) and
    // appended as one block of whole lines.
    std::ostringstream out;
    write_opening_rows(out, *this);
    out << it << std::setprecision(9);
    for (double v : step_columns(*this)) out << "\t" << v;
    out << (plane == 1 ? "\n" : "\t\n");
    result_file file(ctx.data_path("loss.txt"));
    file << out.str();
    file.close();
}
