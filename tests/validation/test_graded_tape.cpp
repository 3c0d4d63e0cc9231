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

#include <fstream>
#include <sstream>
#include <string>

#include "run_util.h"

using namespace sc3d_test;

namespace {

constexpr double kReference = 3.4088e-4;  // J/m (validation/sheet.py)

// The template's text without the entries this case sets itself.
std::string template_without(const std::string& text) {
    static const char* const drop[] = {"Lx ", "Ly ", "Jc ", "N ", "f ", "Ismax ", "Bamax ", "threads "};
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        bool keep = true;
        for (const char* d : drop) keep = keep && line.rfind(d, 0) != 0;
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
