// AC loss and magnetisation: the values of a case worked out by hand, as
// loss() computes them and data/loss.txt reports them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "output/run_view.h"
#include "output/text_blocks.h"
#include "output/text_writer.h"
#include "solver/cell_values.h"
#include "solver/solver_state.h"

namespace {

using sc3d_solver_test::build_state;
using sc3d_test::read_lines;
using sc3d_test::rel_diff;

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> f;
    std::string x;
    std::istringstream s(line);
    while (std::getline(s, x, '\t')) f.push_back(x);
    if (!line.empty() && line.back() == '\t') f.push_back("");
    return f;
}

// A uniform current density J0 along y in an Ohmic 4 x 3 x 2 mm block
// (n = 1, Jc = Ec/rho): every cell dissipates rho J0^2 vol, and the moment
// of (r x J)/2 is (-J0 V Lz/4, 0, J0 V Lx/4). One period of 4 steps, so
// that t/T is 0.25 exactly at step 1.
TEST(Loss, UniformOhmicCurrentByHand) {
    const double rho = 1e-12, Ec = 1e-4, J0 = 3e7, Bz = 0.01;
    sc3d_test::input_file in;
    in.set("rel", "1").set("Ec", "0.0001").set("Jc", std::to_string(Ec / rho)).set("N", "1");
    in.set("Nl", "2").set("f", "1").set("ns", "4");
    auto c = build_state(in, true);
    for (auto& s : c->fld.surfaces[1]) s.J = J0;

    const double P = rho * J0 * J0 * c->vtotal;
    const double mx = -J0 * c->vtotal * c->Lz / 4, mz = J0 * c->vtotal * c->Lx / 4;
    text_writer().begin_run(run_view_of(*c), false);  // the two comment lines of loss.txt
    for (int it = 1; it <= 2; ++it) {
        c->it = it;
        c->t = it * c->dt;
        c->tp = (it - 1) * c->dt;
        for (int q = 0; q < 3; ++q) {
            c->Bap[q] = c->Ba[q];
            c->Ba[q] = q == 2 && it == 1 ? Bz : c->Bap[q];
            c->dBa[q] = c->Ba[q] - c->Bap[q];
        }
        interpolate_cells(*c);
        c->loss();
        save_loss(run_view_of(*c));
    }

    const auto lines = read_lines("data/loss.txt");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0],
              "#1  2  3\t\t  4\t\t    5\t\t   6 \t  7\t   8\t  9\t  10  11  12  13  14\t15    16 "
              "    17 \t ");
    EXPECT_EQ(lines[1],
              "#n  t  Px[W]  t-dt/2  Ph[W]  Bax  Bay  Baz  mx  my  mz  Mx  My  Mz  M*ea  Ps[W]  "
              "Pl[W] ");
    EXPECT_EQ(lines[2], "0\t0\t0\t0.125\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0");

    // Row of step 1, written with 9 significant digits: 1e-8 relative
    // covers the printing and the few roundings of the hand values, and
    // fails at the default 6 digits.
    const auto f = split_tabs(lines[3]);
    ASSERT_EQ(f.size(), 18u);
    EXPECT_EQ(f[0], "1");
    EXPECT_EQ(f[17], "");  // the row ends with a tab
    const double expect[] = {0.25, P,  0.125, P,  0,  0, Bz,  mx, 0,
                             mz,   mx / c->vtotal, 0, mz / c->vtotal, mz / c->vtotal, P, 0};
    for (int q = 0; q < 16; ++q)
        EXPECT_LT(rel_diff(std::stod(f[q + 1]), expect[q]), 1e-8) << "column " << q + 2;

    // t/T = 0.25 counts towards Px and Qm but not yet the energies; the
    // trapezoid of step 2 then spans both steps. Qm = -(m . dBa)/2.
    EXPECT_LT(rel_diff(c->Qt, c->dt * P), 1e-12);
    EXPECT_LT(rel_diff(c->Qs, c->dt * P), 1e-12);
    EXPECT_EQ(c->Ql, 0);
    EXPECT_LT(rel_diff(c->Qm, -mz * Bz / 2), 1e-12);
    EXPECT_EQ(split_tabs(lines[4])[0], "2");
}

TEST(Loss, ObservationColumnsAtStepEleven) {
    sc3d_test::input_file in;
    in.set("plane", "1");  // observation box on
    auto c = build_state(in, true);
    c->it = 11;
    c->t = 11 * c->dt;
    c->tp = 10 * c->dt;
    // The powers of step 10, which the block's opening row "10" reports.
    c->Px = 1.5, c->Ps = 2.5, c->Pl = 3.5;
    interpolate_cells(*c);
    c->loss();
    save_loss(run_view_of(*c));
    const auto lines = read_lines("data/loss.txt");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1],
              "#n  t  Px[W]  t-dt/2  Ph[W]  Bax  Bay  Baz  mx  my  mz  Mx  My  Mz  M*ea  Ps[W]  "
              "Pl[W] Rcx Rcy Rcz Bx By Bz");
    const auto row10 = split_tabs(lines[2]);
    ASSERT_EQ(row10.size(), 23u);
    EXPECT_EQ(row10[0] + " " + row10[2] + " " + row10[15] + " " + row10[16], "10 1.5 2.5 3.5");
    const auto row = split_tabs(lines[3]);
    ASSERT_EQ(row.size(), 23u);  // position and field of the cell, no trailing tab
    const int obs = c->iplanecell(c->ncxp / 2, c->ncyp / 2, 0);
    EXPECT_LT(rel_diff(std::stod(row[17]), c->rcp[3 * obs]), 1e-8);
}

}  // namespace
