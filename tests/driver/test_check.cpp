// --check on named-key configurations: the case in readable units on
// stdout, a warning for each value far outside practice (a value in the
// wrong unit, mostly), and a time estimate that grows as the runs do.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "run_util.h"

using namespace sc3d_test;

namespace {

// The block of the default configuration with `keys` changed.
run_result check_toml(const std::string& keys) {
    enter_scratch_dir();
    std::ofstream("case.toml") << keys << "\n";
    return run_sc3d("--check case.toml");
}

// The seconds after "time: about " on stdout.
double estimated_seconds(const run_result& r) { return console_value(r.out, "time: about "); }

}  // namespace

TEST(Check, ShowsTheCaseInUnitsAndWarnsOfUnlikelyValues) {
    struct Case {
        const char* keys;
        const char* shown;    // on stdout
        const char* warning;  // on stderr; "" for none
    };
    const Case cases[] = {
        {"", "sample 12 mm x 12 mm x 4 mm; cells 1 mm x 1 mm x 1 mm (aspect 1:1)", ""},
        {"Lx = 10", "sample 10 m x 12 mm x 4 mm", "Lx = 10 m is over 1 m"},
        {"Lz = 1e-7", "sample 12 mm x 12 mm x 100 nm", "Lz = 1e-07 m is under 1 um"},
        {"Lz = \"4 um\"", "(aspect 1000:1)", "cells 1000 times longer than short"},
        {"Bamax = 20", "field 20 T amplitude, sine along z", "Bamax = 20 T is above 5 T"},
        {"Bamax = 0\nIsmax = 5\nshape = 5", "transport current 5 A amplitude along y", ""},
        {"thetaBa = 90", "sine along x", ""},
        {"Jc = 1e3", "Jc 1 kA/m", "Jc = 1000 A/m2 is outside 1e5 to 1e12 A/m2"},
        {"N = 25\nEc = \"1 uV/cm\"", "n 25, Ec 100 \u00b5V/m", ""},
        {"f = \"2 MHz\"", "f 2 MHz", "f = 2e+06 Hz is above 1 MHz"},
        {"step = 4", "steps 1 to 4, 20 per period (dt 1 ms); loss window 5 ms to 25 ms",
         "before the loss window (0.25 to 1.25 periods) begins"},
        {"step = 10", "steps 1 to 10", "covers only part of the cycle; step = 25 completes it"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        const run_result r = check_toml(k.keys);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(k.shown), std::string::npos) << r.out;
        if (*k.warning)
            EXPECT_NE(r.err.find(k.warning), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    }
}

// The iterations of a step grow with the cells along an edge (about as its
// power 1.2) and double with each tenfold finer tolJ: the estimate of eight
// times the cells is more than eight times the time, and tolJ 1e-4 twice
// that of 1e-3. The estimate is no measurement: only its growth is held.
TEST(Check, TimeEstimateGrowsWithTheGridAndTheTolerance) {
    const std::string cube16 = "Lx = \"16 mm\"\nLy = \"16 mm\"\nLz = \"16 mm\"\nncxs = 16\n"
                               "ncy = 16\nncz = 16\nnscx = 0\nnscy = 0\nnscz = 0\n";
    const std::string cube32 = "Lx = \"16 mm\"\nLy = \"16 mm\"\nLz = \"16 mm\"\nncxs = 32\n"
                               "ncy = 32\nncz = 32\nnscx = 0\nnscy = 0\nnscz = 0\n";
    const double t16 = estimated_seconds(check_toml(cube16));
    const double t32 = estimated_seconds(check_toml(cube32));
    const double fine = estimated_seconds(check_toml(cube16 + "tolJ = 1e-4\n"));
    ASSERT_GT(t16, 0);
    EXPECT_GT(t32 / t16, 8 * 2.0) << t16 << " s, " << t32 << " s";
    EXPECT_NEAR(fine / t16, 2, 0.1) << fine << " s";
}
