// The periodic-tape template, only its physical entries changed, against
// the thin strip's integral equation in a perpendicular field.
//
// The reference is independent of sc3d: validation/sheet.py solves the
// strip's 1D integral equation across the width (12 mm x 1 um, Jc = 2.5e10
// A/m2, n = 25, Ec = 1e-4 V/m, 50 Hz) on 200, 400 and 800 Chebyshev cells,
// converged to 0.05 %. At half the characteristic field mu0 Jc d / pi
// (5 mT) it gives 3.4088e-4 J/m per cycle.
//
// The template's cells (81 across) are graded toward the edges, where the narrow
// cells are a quarter of the mean width. A tolerance of T steps that
// resolved the middle cells left the edge cells, where the front lies, four
// times coarser: the loss read 7.6 % low on 81 cells and 10.5 % low on 121.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_util.h"

using namespace sc3d_test;

namespace {

constexpr double kReference = 3.4088e-4;  // J/m (validation/sheet.py)

// The physical entries a case sets itself.
const std::vector<std::string> k_physical = {"Lx ", "Ly ", "Jc ", "N ", "f ", "Ismax ", "Bamax ", "threads "};

// The template's text without the entries this case sets itself.
std::string template_without(const std::string& text, const std::vector<std::string>& drop = k_physical) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        bool keep = true;
        for (const std::string& d : drop) keep = keep && line.rfind(d, 0) != 0;
        if (keep) out += line + "\n";
    }
    return out;
}

}  // namespace

// 2 %: the template's target; measured 0.9 % low.
TEST(GradedTapeInAField, TemplateLossIsTheStrips) {
    enter_scratch_dir();
    const run_result t = run_sc3d("--template periodic-tape");
    ASSERT_EQ(t.status, 0) << t.err;
    std::ofstream("input.toml") << template_without(t.out)
                                << "Lx = \"12 mm\"\nLy = \"12 mm\"\n"
                                   "Jc = \"2.5e10 A/m2\"\nN = 25\nf = \"50 Hz\"\n"
                                   "Ismax = \"0 A\"\nBamax = \"5 mT\"\nthreads = 2\n";
    const run_result r = run_sc3d("--quiet --no-text-fields=all input.toml");
    ASSERT_EQ(r.status, 0) << r.err;
    const double Qi = summary_number("data/summary.txt", "loss inductive Qi [J/m]");
    EXPECT_NEAR(Qi / kReference, 1.0, 0.02) << Qi << " J/m";
}

// The E.J loss of a transport current against the strip reference (4 mm x
// 1 um, Ic = 100 A, n = 100, 50 Hz, 0.9 Ic: 7.1487e-4 J/m per cycle,
// validation/sheet.py on 800 cells), on a small uniform grid (41 cells
// across, 5 along, 40 steps) that keeps it to seconds. The extrapolated
// step's E and E.J must be extrapolated as its J is: E(J) of the
// extrapolated J, paired with that J, grows with the square of the
// exponent and read this E.J loss 4.2 % above the reference (4.9 % above
// the inductive loss); extrapolated, 1.7 %. 2 %: the target for the E.J
// loss. (On 81 graded cells at 60 steps the E.J loss still reads 3.6 %
// above the inductive one at this amplitude: README, "How accurate is the
// loss".)
TEST(GradedTapeWithACurrent, EJLossIsTheStrips) {
    constexpr double reference = 7.1487e-4;  // J/m
    enter_scratch_dir();
    const run_result t = run_sc3d("--template periodic-tape");
    ASSERT_EQ(t.status, 0) << t.err;
    std::vector<std::string> drop = k_physical;
    drop.insert(drop.end(), {"ncy ", "ncxs ", "ns ", "step ", "mesh ", "matrix_mode "});
    std::ofstream("input.toml") << template_without(t.out, drop)
                                << "Lx = \"4 mm\"\nLy = \"4 mm\"\nncy = 5\nncxs = 41\nns = 40\nstep = 50\n"
                                   "mesh = 1\nmatrix_mode = 0\n"
                                   "Jc = \"2.5e10 A/m2\"\nN = 100\nf = \"50 Hz\"\n"
                                   "Ismax = \"90 A\"\nBamax = 0\nthreads = 2\n";
    const run_result r = run_sc3d("--quiet --no-text-fields=all input.toml");
    ASSERT_EQ(r.status, 0) << r.err;
    const double Qt = summary_number("data/summary.txt", "loss total Qt [J/m]");
    const double Qi = summary_number("data/summary.txt", "loss inductive Qi [J/m]");
    EXPECT_NEAR(Qt / reference, 1.0, 0.02) << Qt << " J/m";
    EXPECT_NEAR(Qi / reference, 1.0, 0.02) << Qi << " J/m";
}

// The template at a tenth of Ic, only its physical entries changed (12 mm x
// 1 um, Ic = 300 A, n = 100, 50 Hz): the front is 30 um deep, in two of the
// 0.12 L/n edge cells, and the loss read +3.7 % from the strip's integral
// equation (validation/sheet.py, 800 cells: 6.5926e-7 J/m; its grids
// alternate by 0.4 %); the edge cells now follow the front (an eighth of
// its depth): +1.4 %. 2 %: the target for the template's settings. The
// summary's estimate must cover the deviation.
TEST(GradedTapeWithACurrent, SmallCurrentLossIsTheStrips) {
    constexpr double reference = 6.5926e-7;  // J/m
    enter_scratch_dir();
    const run_result t = run_sc3d("--template periodic-tape");
    ASSERT_EQ(t.status, 0) << t.err;
    std::ofstream("input.toml") << template_without(t.out)
                                << "Lx = \"12 mm\"\nLy = \"12 mm\"\n"
                                   "Jc = \"2.5e10 A/m2\"\nN = 100\nf = \"50 Hz\"\n"
                                   "Ismax = \"30 A\"\nBamax = 0\nthreads = 2\n";
    const run_result r = run_sc3d("--quiet --no-text-fields=all input.toml");
    ASSERT_EQ(r.status, 0) << r.err;
    const double Qi = summary_number("data/summary.txt", "loss inductive Qi [J/m]");
    const double err = summary_number("data/summary.txt", "estimated relative error of Qi");
    EXPECT_NEAR(Qi / reference, 1.0, 0.02) << Qi << " J/m";
    EXPECT_LE(std::fabs(Qi / reference - 1), err) << Qi << " J/m, estimate " << err;
}
