// The default method's loss without tuning: the E.J loss with the whole
// transport current, the tolerance that follows the step's change, the
// time step extrapolated from its halves, and the error estimate the run
// reports. Small periodic tapes (shape 5), a few seconds each.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "run_util.h"

using namespace sc3d_test;

namespace {

// A 4 mm tape, 1 um thick, Ic = 100 A, n = 25, 50 Hz, 21 cells across and
// 5 along, carrying `Im` A; `ns` steps per period, one period after the
// virgin quarter.
input_file tape(const std::string& Im, int ns, const std::string& tolJ) {
    input_file in;
    in.set("Lx", "0.004").set("Ly", "0.004").set("Lz", "1e-6").set("shape", "5");
    in.set("ncxs", "21").set("ncy", "5").set("ncz", "1");
    in.set("Jc", "2.5e10").set("N", "25").set("f", "50").set("Bamax", "0").set("Ismax", Im);
    in.set("ns", std::to_string(ns)).set("step", std::to_string(5 * ns / 4)).set("tolJ", tolJ);
    in.set("nscx", "0").set("nscy", "0").set("nscz", "0").set("threads", "1");
    return in;
}

double inductive(const run_result& r) {
    return console_value(r.record, "Total Loss from the inductive field: ");
}

// The E.J loss pairs E with the whole current, induced and source: 2 % at
// 40 steps (measured within 0.1 % at 0.5 and 0.9 Ic; 2.7 % at 20 steps and
// 0.9 Ic). The reference method keeps its sum, which pairs E with half the
// source and reads 15 to 30 % low.
TEST(Accuracy, TransportEJLossTakesTheWholeSource) {
    for (const char* Im : {"50", "90"}) {
        const run_result r = run_case(tape(Im, 40, "0"));
        ASSERT_EQ(r.status, 0) << r.err;
        const double Qt = console_value(r.record, "Total Loss: ");
        EXPECT_LT(std::fabs(Qt / inductive(r) - 1), 0.02) << Im << " A: Qt " << Qt;
        const run_result ref = run_case(tape(Im, 20, "1e-3"), nullptr, "--reference");
        ASSERT_EQ(ref.status, 0) << ref.err;
        EXPECT_LT(console_value(ref.record, "Total Loss: ") / inductive(ref), 0.9) << Im << " A";
    }
}

// The automatic tolerance is within 0.5 % of the loss as the tolerance goes
// to zero (1e-5 of the step's change: it moves the loss by under 1e-5),
// at a small amplitude as at a large one (measured: 0.1 % or less at 0.5 and
// 0.9 Ic, n = 25 and 100).
TEST(Accuracy, AutomaticToleranceIsWithinHalfAPercent) {
    for (const char* Im : {"50", "90"}) {
        const run_result a = run_case(tape(Im, 20, "0"));
        ASSERT_EQ(a.status, 0) << a.err;
        const run_result f = run_case(tape(Im, 20, "1e-5"));
        ASSERT_EQ(f.status, 0) << f.err;
        EXPECT_LT(std::fabs(inductive(a) / inductive(f) - 1), 0.005) << Im << " A";
    }
}

// The summary and the console give the loss with its estimated relative
// error; the reference method gives none.
TEST(Accuracy, SummaryGivesTheEstimatedError) {
    const run_result r = run_case(tape("50", 20, "0"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string s = read_file("data/summary.txt");
    const double e = console_value("\n" + s, "loss estimated relative error [%]: ");
    const double et = console_value("\n" + s, "loss estimated relative error from the tolerance [%]: ");
    const double ed = console_value("\n" + s, "loss estimated relative error from the time step [%]: ");
    const double eg = console_value("\n" + s, "loss estimated relative error from the grid [%]: ");
    EXPECT_GT(et, 0);
    EXPECT_GT(ed, et);  // 20 steps per period: the time step dominates
    EXPECT_GT(eg, 0);
    EXPECT_NEAR(e, et + ed + eg, 1e-5 * e);
    EXPECT_NE(r.record.find("Estimated relative error of the loss: "), std::string::npos);
    EXPECT_NE(read_file("data/summary.json").find("\"loss estimated relative error [%]\": "),
              std::string::npos);
    const run_result ref = run_case(tape("50", 20, "1e-3"), nullptr, "--reference");
    ASSERT_EQ(ref.status, 0) << ref.err;
    EXPECT_NE(read_file("data/summary.txt").find("loss estimated relative error [%]: none"),
              std::string::npos);
}

// The grid's part follows the cells at the flux front: a 4 mm tape at 0.2 Ic
// has its front 0.02 mm deep, inside the first of 61 uniform cells (the loss
// is then 0.35 to 0.6 of the converged one: the estimate must say tens of
// %); 81 cells graded toward the edges put about four cells in it (measured
// within 0.8 % of the strip's integral equation); at 0.9 Ic the front is half the width deep. In a normal
// field (Bd = mu0 Jc d / pi = 10 mT) the front is a (1 - 1/cosh(Bm/Bd))
// deep: 0.005 a at 0.1 Bd, inside the first uniform cell; 0.11 a at 0.5 Bd,
// some ten graded cells.
TEST(Accuracy, GridEstimateFollowsTheFront) {
    struct row {
        const char* what;
        const char* Im;
        const char* Ba;
        const char* mesh;
        const char* ncxs;
        double lo, hi;  // the grid's part, %
    };
    const row rows[] = {
        {"uniform, 0.2 Ic", "20", "0", "1", "61", 30, 100},
        {"graded, 0.2 Ic", "20", "0", "3", "81", 0.25, 3},
        {"uniform, 0.9 Ic", "90", "0", "1", "61", 0.25, 0.5},
        {"uniform, 0.1 Bd", "0", "0.001", "1", "61", 30, 100},
        {"graded, 0.5 Bd", "0", "0.005", "3", "81", 0.25, 1},
    };
    for (const row& w : rows) {
        input_file in = tape(w.Im, 40, "0");
        in.set("Bamax", w.Ba).set("mesh", w.mesh).set("matrix_mode", w.mesh[0] == '3' ? "1" : "0");
        in.set("ncxs", w.ncxs).set("ncy", "3").set("step", "1");
        const run_result r = run_case(in);
        ASSERT_EQ(r.status, 0) << w.what << ": " << r.err;
        const double eg = console_value("\n" + read_file("data/summary.txt"),
                                        "loss estimated relative error from the grid [%]: ");
        EXPECT_GE(eg, w.lo) << w.what;
        EXPECT_LE(eg, w.hi) << w.what;
    }
}

// A bulk in a sine field has the grid's part of the front's model: a
// 12 x 12 x 4 mm block at 50 mT (1.5 Bp: the front reaches the
// middle, 6 mm) on 4 x 4 x 2 cells of 3 mm is estimated at 1.5 (3/6)^4 =
// 9.4 %; a waveform the model was not measured on (the triangle) says "not
// estimated", and the total is that of the tolerance and the time step.
TEST(Accuracy, BulkGridErrorFollowsTheFront) {
    input_file in;
    in.set("Lx", "0.012").set("Ly", "0.012").set("Lz", "0.004").set("Jc", "1e7").set("Bamax", "0.05");
    in.set("ncxs", "4").set("ncy", "4").set("ncz", "2").set("ns", "8").set("step", "2");
    in.set("tolJ", "0").set("threads", "1");
    const run_result r = run_case(in);
    ASSERT_EQ(r.status, 0) << r.err;
    const double eg = console_value("\n" + read_file("data/summary.txt"),
                                    "loss estimated relative error from the grid [%]: ");
    EXPECT_NEAR(eg, 9.375, 1e-6);
    in.set("Bamode", "2");
    const run_result t = run_case(in);
    ASSERT_EQ(t.status, 0) << t.err;
    const std::string s = read_file("data/summary.txt");
    EXPECT_NE(s.find("loss estimated relative error from the grid [%]: not estimated"),
              std::string::npos) << s;
    EXPECT_NE(t.record.find("the grid not included"), std::string::npos);
}

// A thin disk (the cylinder one cell thick) in an axial field has its
// front at r = R / cosh(Bm/Bd), Bd = mu0 Jc d / 2 = 15.7 mT for 6 mm, 1 um
// and 2.5e10 A/m2; on 15 x 15 cells (w = 0.8 mm) the grid's part is the
// strip's 12 % (w/depth)^1.5 plus 0.6 w/R for the staircase rim, and 100 %
// once the front lies in about one cell (0.5 Bd: 0.68 mm deep). A field
// across the axis has no such front: "not estimated".
TEST(Accuracy, DiskGridErrorFollowsItsFront) {
    const double R = 6e-3, w = 2 * R / 15, Bd = 4e-7 * M_PI * 2.5e10 * 1e-6 / 2;
    struct row {
        double x;  // Bm / Bd
        const char* thetaBa;
    };
    for (const row& k : {row{2, "0"}, row{1, "0"}, row{0.5, "0"}, row{1, "90"}}) {
        input_file in;
        in.set("shape", "2").set("Lx", "0.012").set("Ly", "0.012").set("Lz", "1e-6");
        in.set("ncxs", "15").set("ncy", "15").set("ncz", "1").set("Jc", "2.5e10").set("N", "25");
        in.set("Jol", "1").set("Nl", "1").set("Bamax", std::to_string(k.x * Bd));
        in.set("thetaBa", k.thetaBa).set("ns", "8").set("step", "1").set("tolJ", "0");
        in.set("nscx", "0").set("nscy", "0").set("nscz", "0").set("threads", "1");
        const run_result r = run_case(in);
        ASSERT_EQ(r.status, 0) << k.x << ": " << r.err;
        const std::string s = "\n" + read_file("data/summary.txt");
        const std::string key = "loss estimated relative error from the grid [%]: ";
        if (k.thetaBa[0] == '9') {
            EXPECT_NE(s.find(key + "not estimated"), std::string::npos) << s;
            continue;
        }
        const double depth = R * (1 - 1 / std::cosh(k.x));
        const double model = w >= 0.9 * depth ? 100 : 12 * std::pow(w / depth, 1.5) + 60 * w / R;
        // The summary writes a few significant digits.
        EXPECT_NEAR(console_value(s, key), model, 1e-3 * model) << k.x;
    }
}

// TOML takes "auto" for tolJ = 0 and writes it back so.
TEST(Accuracy, TomlAutoToleranceRoundTrips) {
    enter_scratch_dir();
    { std::ofstream("in.toml") << "tolJ = \"auto\"\n"; }
    const run_result r = run_sc3d("--convert in.toml");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\ntolJ = \"auto\"\n"), std::string::npos) << r.out;
    { std::ofstream("bad.toml") << "tolJ = \"fine\"\n"; }
    const run_result bad = run_sc3d("--check bad.toml");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("\"auto\""), std::string::npos) << bad.err;
}

}  // namespace
