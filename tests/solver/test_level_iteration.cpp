// The accelerated level iterations against the plain sweeps: the same answer
// within the accuracy a tolerance gives, and the same bits on any thread
// count.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "run_util.h"
#include "solver/line_minimum.h"

using namespace sc3d_test;

namespace {

// An 8^3 cube (n = 25) through the peak of a sine field and well into its
// fall, where the sweeps take most iterations: 12 of 20 steps a period.
input_file cube(const char* tolJ) {
    input_file in;
    in.set("Lx", "0.008").set("Ly", "0.008").set("Lz", "0.008");
    in.set("ncxs", "8").set("ncy", "8").set("ncz", "8");
    in.set("Jc", "1e7").set("Jcpa", "1e7").set("Jcpe", "1e7").set("N", "25");
    in.set("Bamax", "0.02").set("ns", "20").set("step", "12").set("tolJ", tolJ);
    in.set("nscx", "3").set("nscy", "3").set("nscz", "3");
    in.set("shiftx1", "1").set("shiftx2", "2").set("shifty1", "1").set("shifty2", "2");
    in.set("shiftz1", "1").set("shiftz2", "2");
    return in;
}

// The area of the magnetisation loop so far: a global figure of the current
// that does not hang on single cells far above Jc.
double loop_loss(const run_result& r) {
    return console_value(r.record, "Total Loss from entire magnetization loop: ");
}

const char* const kAccelerated[] = {"extrapolate", "anderson", "multilevel", "conjugate"};

// The sweeps of the run: one "Minimi:" line each in the record.
int sweeps_of(const run_result& r) {
    int n = 0;
    for (std::size_t p = r.record.find("Minimi:"); p != std::string::npos;
         p = r.record.find("Minimi:", p + 1))
        ++n;
    return n;
}

}  // namespace

// The accuracy bound: at tolJ 1e-3 within 0.5 % of the plain sweeps
// converged ten times further. (The sweeps themselves lie 0.12 % off here,
// the accelerated iterations under 0.03 %; a move that raised the functional
// or a wrong gradient leaves the current percent away.)
TEST(LevelIteration, AcceleratedIterationsReachTheConvergedLoss) {
    const run_result fine = run_case(cube("1e-4"));
    ASSERT_EQ(fine.status, 0) << fine.err;
    const double reference = loop_loss(fine);
    ASSERT_GT(reference, 0);
    for (const char* method : kAccelerated) {
        const run_result r =
            run_case(cube("1e-3"), nullptr, std::string("--level-iteration ") + method);
        ASSERT_EQ(r.status, 0) << method << ": " << r.err;
        EXPECT_NEAR(loop_loss(r) / reference, 1, 0.005) << method;
    }
}

// Every sum of the moves is formed in blocks of a fixed order: the files are
// the same for 1 and 2 threads (6 steps, through the peak).
TEST(LevelIteration, ResultsDoNotDependOnThreadCount) {
    for (const char* method : {"anderson", "multilevel", "conjugate"}) {
        std::string loss1, cells1;
        for (const char* nt : {"1", "2"}) {
            input_file in = cube("1e-2");
            in.set("threads", nt).set("step", "6");
            const run_result r = run_case(in, nullptr, std::string("--level-iteration ") + method);
            ASSERT_EQ(r.status, 0) << method << ": " << r.err;
            const std::string loss = read_file("data/loss.txt");
            const std::string cells = read_file("data/output3Dz.txt");
            if (loss1.empty()) {
                loss1 = loss;
                cells1 = cells;
            } else {
                EXPECT_EQ(loss, loss1) << method;
                EXPECT_EQ(cells, cells1) << method;
            }
        }
    }
}

// The conjugate moves minimise the functional over the whole of dT between
// two sweeps, the single edges included: the sweep after them finds little
// to move, and a level mostly ends after its second sweep. Built without
// the single-edge blocks (only the coarse ones) the moves left the count of
// sweeps where it was (52.7 against 55 a step on the 16^3 cube); with them
// it falls to a third there, and here (8 steps of the 8^3 cube) from 334 to
// 158. Three quarters of the plain sweeps' count is the line between.
TEST(LevelIteration, ConjugateMovesLeaveTheSweepsLittleToDo) {
    input_file in = cube("1e-3");
    in.set("step", "8");
    const run_result plain = run_case(in, nullptr, "--level-iteration sweeps");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const run_result conjugate = run_case(in, nullptr, "--level-iteration conjugate");
    ASSERT_EQ(conjugate.status, 0) << conjugate.err;
    EXPECT_LT(4 * sweeps_of(conjugate), 3 * sweeps_of(plain))
        << sweeps_of(conjugate) << " sweeps with the conjugate moves, " << sweeps_of(plain)
        << " without";
}

// The line search of the moves on the dissipation of a power law of
// exponent 25 along a move, phi(a) = (1 + a)^26 / 26 - m a (its slope
// (1 + a)^25 - m), whose minimum lies where (1 + a)^25 = m: from a = 1 far
// beyond a minimum at 0.002 (as the coarse levels' first moves start)
// plain Newton's method moves back by 1/25 of the way a step; a minimum far
// ahead of the start, and one behind it (lo = -1), as the sweeps' overshoot
// gives. The answer to 1e-3 of a*, the stopping rule's own share (to 2e-3:
// the last step's size bounds the error only to about twice that).
TEST(LevelIteration, LineSearchFindsTheMinimumOfASteepLaw) {
    struct line_case {
        double minimum, start, lo, hi;
    };
    for (const line_case& t : {line_case{0.002, 1, 0, 16}, line_case{5, 1, 0, 16},
                               line_case{-0.3, -0.5, -1, 0}, line_case{1e-6, 1, 0, 16}}) {
        const double m = std::pow(1 + t.minimum, 25);
        int evaluations = 0;
        const double a = line_minimum(
            [&](double x, double& d1, double& d2) {
                ++evaluations;
                d1 = std::pow(1 + x, 25) - m;
                d2 = 25 * std::pow(1 + x, 24);
            },
            t.start, t.lo, t.hi);
        EXPECT_NEAR(a, t.minimum, 2e-3 * std::fabs(t.minimum) + 1e-12) << t.minimum;
        EXPECT_LE(evaluations, 60) << t.minimum;
    }
}
