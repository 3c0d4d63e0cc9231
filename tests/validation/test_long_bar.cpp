// A long bar of square cross-section in an AC field along its axis,
// modelled as a periodic piece (shape 5), against the endless bar.
//
// The reference is independent of sc3d: validation/bar.py solves the 2D
// nonlinear diffusion of Hz over the cross-section (12 mm square, Jc = 1e7
// A/m2, n = 25, Ec = 1e-4 V/m, 50 Hz), converged to 0.1 % on its own grids
// (docs/validation.md). At 0.3 of Bp = mu0 Jc a it gives 0.021023 J/m.
//
// The currents circulate round the axis and close inside every period. A
// piece whose period left a cell-wide gap between the rings, and whose open
// faces made loops that closed through that gap, gave three times the
// endless bar's loss, and a magnetisation loss that halved from one to
// three cells of length; these cases catch both.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>

#include "run_util.h"

using namespace sc3d_test;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kBp = 4e-7 * kPi * 1e7 * 6e-3;  // mu0 Jc a, 75.4 mT
constexpr double kReference03 = 0.021023;        // J/m at 0.3 Bp (validation/bar.py)

struct bar_losses {
    double Qi, Qm;   // J/m: from the inductive field, the magnetisation loop
    double err;      // the summary's estimated relative error, all parts
    double err_grid; // its part from the grid
};

// A piece `along` cells long of the 12 mm bar with `across` cubic cells
// across, at amplitude h Bp, `ns` steps per cycle, the automatic tolerance.
bar_losses run_piece(int across, int along, double h, int ns = 40) {
    enter_scratch_dir();
    const double cell = 0.012 / across;
    std::ofstream("input.toml")
        << "shape = 5\nLx = 0.012\nLy = " << std::to_string(along * cell)
        << "\nLz = 0.012\nncxs = " << across << "\nncy = " << along << "\nncz = " << across
        << "\nrel = 1\nJc = 1e7\nN = 25\nEc = 1e-4\nf = 50\nns = " << ns
        << "\nstep = " << 5 * ns / 4 << "\ntolJ = \"auto\"\nsymm = 1\nnscx = 0\nnscy = 0\nnscz = 0\nthreads = 2\n"
           "thetaBa = 90\nphiBa = 90\nBamax = "
        << std::to_string(h * kBp) << "\n";
    const run_result r = run_sc3d("--quiet --no-text-fields=all input.toml");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string s = "data/summary.txt";
    return {summary_number(s, "loss inductive Qi [J/m]"),
            summary_number(s, "loss magnetisation loop Qm [J/m]"),
            summary_number(s, "loss estimated relative error [%]") / 100,
            summary_number(s, "loss estimated relative error from the grid [%]") / 100};
}

}  // namespace

// 24 cells across: 12, 24 and 36 cells gave 0.858, 0.992 and 0.988 of the
// reference, and 80 steps instead of 40 add 1.5 %; 3 % covers the grid and
// the first-order time step. (Before the fix: 2.97.)
TEST(LongBarInAxialField, LossIsThatOfTheEndlessBar) {
    const bar_losses q = run_piece(24, 1, 0.3);
    std::cout << "Qi = " << q.Qi << " J/m, reference " << kReference03 << " J/m\n";
    EXPECT_LT(rel_diff(q.Qi, kReference03), 0.03);
}

// The loss per metre of a periodic piece is that of the endless sample,
// whatever the piece's length: 1 and 3 cells agree to 1e-4 (0.1 % allows
// for the tolerance's different sums); before the fix the magnetisation
// loss per metre fell from 3.1 to 1.5 times the reference.
TEST(LongBarInAxialField, LossDoesNotDependOnThePiecesLength) {
    const bar_losses one = run_piece(12, 1, 0.3);
    const bar_losses three = run_piece(12, 3, 0.3);
    std::cout << "Qi " << one.Qi << " / " << three.Qi << " J/m, Qm " << one.Qm << " / " << three.Qm
              << " J/m\n";
    EXPECT_LT(rel_diff(three.Qi, one.Qi), 1e-3);
    EXPECT_LT(rel_diff(three.Qm, one.Qm), 1e-3);
}

// The summary's estimate covers the deviation from the 2D reference (0.1 Bp:
// 0.00093642 J/m, 1 Bp: 0.4715 J/m, validation/bar.py, converged to 0.1 %)
// whether the front (Bm / (mu0 Jc) deep) spans one cell or several, and
// stays a few % where the grid resolves it. 128 steps keep the time step's
// part small (1.9 %), so that the grid's part has to cover the rows with
// few cells in the front. Measured deviations: -12.2 %, -1.7 %, +1.3 %,
// -34 %, +7.3 %, +0.9 %.
TEST(LongBarInAxialField, EstimateCoversTheDeviationFromTheReference) {
    struct row {
        int across;
        double h, reference;  // amplitude / Bp, J/m
        double most;          // an upper bound of the estimate where the front is resolved
                              // (2: none, the grid's part alone may say 100 %)
    };
    const row rows[] = {
        {12, 0.3, kReference03, 2}, {18, 0.3, kReference03, 2}, {24, 0.3, kReference03, 0.05},
        {18, 0.1, 0.00093642, 2},   {24, 0.1, 0.00093642, 2},   {12, 1.0, 0.4715, 0.05},
    };
    for (const row& w : rows) {
        const bar_losses q = run_piece(w.across, 1, w.h, 128);
        const double dev = rel_diff(q.Qi, w.reference);
        std::cout << w.across << " cells, " << w.h << " Bp: deviation " << dev << ", estimate "
                  << q.err << " (grid " << q.err_grid << ")\n";
        EXPECT_GE(q.err, dev) << w.across << " cells, " << w.h << " Bp";
        EXPECT_LE(q.err, w.most) << w.across << " cells, " << w.h << " Bp";
    }
}
