// The cycle loss against the time step: the default method's steps,
// extrapolated from their halves, give at 40 steps per period a loss within
// 1 % of the loss at 320 steps (measured 0.42 to 0.73 % on tapes of n = 25
// and 100 at 0.5 and 0.9 Ic; backward Euler alone 4 % below), and the run's
// error estimate covers the deviation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "run_util.h"

using namespace sc3d_test;

namespace {

input_file tape(int ns) {
    input_file in;
    in.set("Lx", "0.004").set("Ly", "0.004").set("Lz", "1e-6").set("shape", "5");
    in.set("ncxs", "21").set("ncy", "5").set("ncz", "1");
    in.set("Jc", "2.5e10").set("N", "25").set("f", "50").set("Bamax", "0").set("Ismax", "90");
    in.set("ns", std::to_string(ns)).set("step", std::to_string(5 * ns / 4)).set("tolJ", "0");
    in.set("nscx", "0").set("nscy", "0").set("nscz", "0").set("threads", "2");
    return in;
}

double run_loss(int ns, double* error) {
    const run_result r = run_case(tape(ns));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string s = read_file("data/summary.txt");
    if (error) *error = console_value("\n" + s, "loss estimated relative error [%]: ") / 100;
    return console_value(r.record, "Total Loss from the inductive field: ");
}

TEST(TimeStep, FortyStepsAreWithinOnePercent) {
    double error = 0;
    const double q40 = run_loss(40, &error);
    const double q320 = run_loss(320, nullptr);
    const double dev = std::fabs(q40 / q320 - 1);
    EXPECT_LT(dev, 0.01) << "40 steps " << q40 << ", 320 steps " << q320;
    EXPECT_LT(dev, error) << "the estimate " << error << " does not cover " << dev;
}

}  // namespace
