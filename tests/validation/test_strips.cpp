// AC loss of thin strips against the closed-form critical-state results.
//
// Both closed forms hold for an infinitely long strip of width 2a and
// thickness d << a with a field-independent Jc, in the critical state
// (power-law exponent n -> infinity). Loss per cycle and unit length [J/m]:
//
//  Perpendicular AC field of amplitude Bm (Brandt and Indenbom, Phys. Rev. B
//  48, 12893 (1993); Halse, J. Phys. D 3, 717 (1970)):
//      Q = (mu0 Ic^2 / pi) [2 ln cosh x - x tanh x],  x = Bm/Bd,
//      Bd = mu0 Jc d / pi,  Ic = 2a d Jc.
//  Transport current of amplitude Im (Norris, J. Phys. D 3, 489 (1970)):
//      Q = (mu0 Ic^2 / pi) [(1-F) ln(1-F) + (1+F) ln(1+F) - F^2],  F = Im/Ic.
//
// Fair comparison: at least 61 cells across the width, thickness/width =
// 2.5e-4, and n = 100 at a frequency that keeps the typical electric field
// (2 pi f Bm a for a field, mu0 f Im for a current) at Ec, so that the
// power-law strip is close to the critical state.
//
// Field (61 cells, 40 steps per cycle): the loss per unit length is
// Q(2L) - Q(L) of two strips 5 and 10 widths long with the same cells, so that what happens at the ends cancels.
// It is taken from the magnetisation loop, a global quantity. The cells are
// 14 times longer than wide; the full matrix layout takes the first
// neighbour along the strip in closed form, which the compressed layout does
// not (its near radius is exactly one cell length).
//
// Current: the tape is open at its ends (shape 5, the source repeated
// periodically along it) and the loss per unit length is the E.J loss of its
// middle half. The E.J loss needs the fine step of T: with n = 100 a current
// density resolved to Jc/100 moves E = Ec (J/Jc)^n by up to a factor e, so
// these runs refine to Jc/1000 (tolJ = 1e-4). Near Ic the flux-free core of
// the tape is narrow and the induced currents of a short piece act on each
// other less than in an endless tape: at F = 0.8 the loss came out 16 % low
// with 61 cells across a piece one width long, 11 % low with 121 cells, and
// 3 to 7 % low with 121 cells over two widths, at 40 or 20 steps per cycle.
// The test takes 121 cells, two widths and 20 steps (+3.8 % at F = 0.5,
// -6.9 % at F = 0.8), with the reference method, whose piece these figures
// describe. The endless tape of the default method (the images of the
// induced currents too) gives -10.8 % at F = 0.8 from the E.J loss, whose
// power-law E at the discrete J is the weak part there.
//
// The 10 % tolerance covers the finite n, the time steps, the discrete step
// of T and, for the current, the finite length over which the induced
// currents act on each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "run_util.h"

using namespace sc3d_test;

namespace {

constexpr double pi = 3.141592653589793;
constexpr double mu0 = 4 * pi * 1e-7;
constexpr double w = 0.004, d = 1e-6, Jc = 1e10, L = 10 * w;  // L: the longer strip
constexpr double Ic = w * d * Jc;  // 40 A
constexpr int ns = 40;  // steps per cycle of the field runs

input_file strip(double Ly, int ncy, const char* tolJ) {
    input_file in;
    in.set("Lx", "0.004").set("Ly", std::to_string(Ly)).set("Lz", "1e-6");
    in.set("ncxs", "61").set("ncy", std::to_string(ncy)).set("ncz", "1");
    in.set("rel", "1").set("Jc", "1e10").set("Jcpa", "1e10").set("Jcpe", "1e10").set("N", "100");
    in.set("ns", std::to_string(ns)).set("step", std::to_string(ns + ns / 4));
    in.set("tolJ", tolJ).set("threads", "2");
    in.set("nscx", "5").set("nscy", "5").set("nscz", "1");
    in.set("shiftx1", "2").set("shiftx2", "4").set("shifty1", "2").set("shifty2", "4");
    in.set("shiftz1", "0").set("shiftz2", "0");
    return in;
}

// A strip in a perpendicular field of amplitude x Bd at the frequency where
// 2 pi f Bm a = Ec, computed in one quadrant (mirror mode).
input_file strip_in_field(double x, double Ly, int ncy, const char* tolJ) {
    const double Bm = x * mu0 * Jc * d / pi;
    const double f = 1e-4 / (2 * pi * Bm * w / 2);
    input_file in = strip(Ly, ncy, tolJ);
    in.set("matrix_mode", "1").set("Bamax", std::to_string(Bm)).set("f", std::to_string(f));
    in.set("symm", "2");
    return in;
}

double loop_loss(const run_result& r) {
    return console_value(r.record, "Total Loss from entire magnetization loop: ");
}

// Loss per cycle and unit length of the middle half of the strip, from the
// per-cell loss power of data/output3Dz.txt, integrated by trapezoids over
// one period.
double middle_loss_per_length(double Ly, double f, int ns) {
    std::ifstream in("data/output3Dz.txt");
    std::map<int, double> power;  // step -> power of the middle cells [W]
    std::string line;
    int stepno = -1;
    while (std::getline(in, line)) {
        if (line.rfind("#step: ", 0) == 0) {
            stepno = std::atoi(line.c_str() + 7) + 1;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string v;
        double y = 0, loss = 0;
        for (int col = 1; std::getline(s, v, '\t'); ++col) {
            if (col == 3) y = std::atof(v.c_str());
            if (col == 34) loss = std::atof(v.c_str());
        }
        if (std::fabs(y - Ly / 2) < Ly / 4) power[stepno] += loss;
    }
    // One full period after the first quarter, t/T = it/ns in (0.25, 1.25],
    // tested in integers: in floating point t/T may land either side of 0.25.
    const double dt = 1 / f / ns;
    double Q = 0;
    for (int it = 1; it <= ns + ns / 4; ++it)
        if (4 * it > ns && 4 * it <= 5 * ns) Q += dt * (power[it] + power[it - 1]) / 2;
    return Q / (Ly / 2);
}

double brandt(double x) {
    return mu0 * Ic * Ic / pi * (2 * std::log(std::cosh(x)) - x * std::tanh(x));
}

double norris(double F) {
    return mu0 * Ic * Ic / pi *
           ((1 - F) * std::log(1 - F) + (1 + F) * std::log(1 + F) - F * F);
}

}  // namespace

namespace {

// Amplitude of the applied field, x = Bm/Bd.
struct field_case {
    double x;
};

void PrintTo(const field_case& k, std::ostream* os) { *os << "Bm = " << k.x << " Bd"; }

std::string field_name(const testing::TestParamInfo<field_case>& i) {
    return "Bm_" + param_name(i.param.x) + "Bd";
}

}  // namespace

class StripInField : public testing::TestWithParam<field_case> {};

TEST_P(StripInField, LossMatchesCriticalState) {
    const double x = GetParam().x;
    const run_result shorter = run_case(strip_in_field(x, L / 2, 21, "0.001"));
    ASSERT_EQ(shorter.status, 0) << shorter.err;
    const run_result longer = run_case(strip_in_field(x, L, 41, "0.001"));
    ASSERT_EQ(longer.status, 0) << longer.err;
    const double Q = (loop_loss(longer) - loop_loss(shorter)) / (L / 2), Qref = brandt(x);
    std::cout << "x = " << x << ": Q = " << Q << " J/m, closed form " << Qref << " J/m\n";
    EXPECT_LT(rel_diff(Q, Qref), 0.10);
}

INSTANTIATE_TEST_SUITE_P(Validation, StripInField,
                         testing::Values(field_case{1.0}, field_case{3.0}), field_name);

// The loss to quote, from the inductive field over one period, of the part
// of the strip away from its ends, at x = 1.5 and 4 and tolJ 1e-3 (where
// E.J is 18 % and 46 % low): within 5 % of the closed form. Measured -2.6 %
// and -2.1 % (about 25 s each on two threads).
class StripInductiveLoss : public testing::TestWithParam<field_case> {};

TEST_P(StripInductiveLoss, MatchesCriticalStateWithin5Percent) {
    const double x = GetParam().x;
    const run_result shorter = run_case(strip_in_field(x, L / 2, 21, "0.001"));
    ASSERT_EQ(shorter.status, 0) << shorter.err;
    const run_result longer = run_case(strip_in_field(x, L, 41, "0.001"));
    ASSERT_EQ(longer.status, 0) << longer.err;
    const char* label = "Total Loss from the inductive field: ";
    const double Q = (console_value(longer.record, label) - console_value(shorter.record, label)) / (L / 2);
    const double Qref = brandt(x);
    std::cout << "x = " << x << ": Qi = " << Q << " J/m, closed form " << Qref << " J/m\n";
    EXPECT_LT(rel_diff(Q, Qref), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Validation, StripInductiveLoss,
                         testing::Values(field_case{1.5}, field_case{4.0}), field_name);

// Over a full cycle of an applied field the loss from E.J and the area of
// the magnetisation loop are two measures of the same energy (5 %, for the
// time steps and the step of T).
TEST(StripInField, EJLossEqualsMagnetisationLoss) {
    const run_result r = run_case(strip_in_field(3.0, L / 2, 21, "0.0001"));
    ASSERT_EQ(r.status, 0) << r.err;
    const double Qt = console_value(r.record, "Total Loss: "), Qm = loop_loss(r);
    std::cout << "Qt = " << Qt << " J, Qm = " << Qm << " J\n";
    EXPECT_GT(Qm, 0);
    EXPECT_LT(rel_diff(Qt, Qm), 0.05);
}

namespace {

// Amplitude of the transport current, F = Im/Ic.
struct current_case {
    double F;
};

void PrintTo(const current_case& k, std::ostream* os) { *os << "Im = " << k.F << " Ic"; }

std::string current_name(const testing::TestParamInfo<current_case>& i) {
    return "Im_" + param_name(i.param.F) + "Ic";
}

}  // namespace

class TapeWithCurrent : public testing::TestWithParam<current_case> {};

TEST_P(TapeWithCurrent, LossMatchesCriticalState) {
    const double F = GetParam().F, Im = F * Ic;
    const double f = 1e-4 / (mu0 * Im);  // mu0 f Im = Ec
    const int nst = 20;
    input_file in = strip(2 * w, 29, "0.0001");
    in.set("ncxs", "121").set("nscx", "9").set("shiftx1", "3").set("shiftx2", "6");
    in.set("ns", std::to_string(nst)).set("step", std::to_string(nst + nst / 4));
    in.set("shape", "5").set("Bamax", "0").set("Ismax", std::to_string(Im));
    in.set("f", std::to_string(f)).set("symm", "1");
    const run_result r = run_case(in, nullptr, "--reference");
    ASSERT_EQ(r.status, 0) << r.err;
    const double Q = middle_loss_per_length(2 * w, f, nst), Qref = norris(F);
    std::cout << "F = " << F << ": Q = " << Q << " J/m, closed form " << Qref << " J/m\n";
    EXPECT_LT(rel_diff(Q, Qref), 0.10);
}

INSTANTIATE_TEST_SUITE_P(Validation, TapeWithCurrent,
                         testing::Values(current_case{0.5}, current_case{0.8}), current_name);

// The endless tape of the default method (every interaction with its images
// along the tape), judged by the loss from the inductive field Qi and the
// supply's work Qv, per cycle and metre of the piece. 61 cells across,
// n = 100 with mu0 f Im = Ec, 20 steps per cycle, the sector size along the
// tape chosen by the solver.
//
// The E.J loss "Total Loss" is no measure here: it pairs E with half the
// source current (the mean of the step's start without the source and its
// end with it), 0.84 to 0.89 times Qi. Summed with the whole mid-step
// current from output3Dz.txt it comes within 0.5 % of Qi at tolJ 1e-4 and
// 0.02 % at 1e-5 (n = 100).
namespace {

input_file periodic_tape(double F, double Ly, int ncy, const char* tolJ) {
    const double Im = F * Ic;
    const int nst = 20;
    input_file in = strip(Ly, ncy, tolJ);
    in.set("nscy", "0").set("symm", "1");
    in.set("ns", std::to_string(nst)).set("step", std::to_string(nst + nst / 4));
    in.set("shape", "5").set("Bamax", "0").set("Ismax", std::to_string(Im));
    in.set("f", std::to_string(1e-4 / (mu0 * Im)));
    return in;
}

struct tape_loss {
    double Qi, Qv;  // J/m per cycle
};

tape_loss run_tape(const input_file& in, double Ly) {
    const run_result r = run_case(in);
    EXPECT_EQ(r.status, 0) << r.err;
    return {console_value(r.record, "Total Loss from the inductive field: ") / Ly,
            console_value(r.record, "Work of the current supply, integral of I V dt: ") / Ly};
}

}  // namespace

class EndlessTapeWithCurrent : public testing::TestWithParam<current_case> {};

// A piece one width long, cells about 10:1 along the tape, tolJ 1e-3.
// With backward Euler steps (the reference method's) Qi / Norris was
// 0.998, 1.030, 1.007 at F = 0.4, 0.6, 0.8: two errors of opposite sign,
// the implicit time step reading low, first order in the step, and n = 100
// reading high. The default method's steps, extrapolated from their halves,
// leave only the second: 1.092, 1.098, 1.107 (Qv within 0.1 % of Qi), between
// the critical state and the converged n = 100 loss (1.12 at F = 0.6). At
// F = 0.6 refined to tolJ 1e-5 and 1e-6 the loss rises with the steps per
// cycle, 1.055, 1.088, 1.106, 1.112, 1.119 at 20 to 320 steps, towards
// about 1.12; at 80 steps the excess goes with 1/n (n = 30, 100, 200,
// 400: +36, +10.6, +5.5, +2.7 %), which the next test checks at n = 400.
// At tolJ 1e-2 the state itself is off (0.37, 0.56, 1.63 times Norris,
// Qv alike): the current resolved to Jc/100 cannot follow an n = 100 law.
TEST_P(EndlessTapeWithCurrent, LossFromTheInductiveFieldMatchesNorris) {
    const double F = GetParam().F;
    const tape_loss q = run_tape(periodic_tape(F, w, 6, "0.001"), w);
    std::cout << "F = " << F << ": Qi " << q.Qi << ", Qv " << q.Qv << ", closed form "
              << norris(F) << " J/m\n";
    // Above the critical state, below the converged n = 100 loss (+12 %).
    for (const double Q : {q.Qi, q.Qv}) {
        EXPECT_GT(Q / norris(F), 1.0);
        EXPECT_LT(Q / norris(F), 1.13);
    }
}

INSTANTIATE_TEST_SUITE_P(Validation, EndlessTapeWithCurrent,
                         testing::Values(current_case{0.4}, current_case{0.6},
                                         current_case{0.8}),
                         current_name);

// Converged in the time step and in tolJ (80 steps per cycle, tolJ 1e-5)
// the endless tape approaches the critical state as n grows: at n = 400
// measured +2.7 % (F = 0.6), where the 1/n excess is about 11 % / 4. 5 %
// leaves room for the rest of the time step's error (+1.2 % from 80 to 320
// steps at n = 100).
TEST(EndlessTapeWithCurrent, ApproachesNorrisAsTheExponentGrows) {
    input_file in = periodic_tape(0.6, w, 6, "0.00001");
    in.set("N", "400").set("ns", "80").set("step", "100");
    const tape_loss q = run_tape(in, w);
    std::cout << "n = 400, F = 0.6: Qi " << q.Qi / norris(0.6) << " of Norris\n";
    EXPECT_LT(rel_diff(q.Qi, norris(0.6)), 0.05);
    EXPECT_LT(rel_diff(q.Qv, norris(0.6)), 0.05);
}

// What must not matter on an endless tape at F = 0.6, tolJ 1e-4: the length
// of the piece (0.5, 1 and 4 widths, measured 1.038, 1.053, 1.052 times
// Norris; the spread 1.4 % within 2 %) and the cells' aspect along the tape
// (1:1, 10:1 and 40:1, measured 1.049, 1.053, 1.056: 0.6 % within 3 %).
// The half-width piece takes 6 cells along: with 3 it gives 1.007 at tolJ
// 1e-4 and half the loss at 1e-3, where every cell count along the tape
// of this table stalls differently (0.98 to 1.03).
TEST(EndlessTapeWithCurrent, LossPerMetreIndependentOfLengthAndCells) {
    struct piece {
        double Ly;
        int ncy;
    };
    auto spread = [](const std::vector<piece>& set) {
        double lo = 1e300, hi = 0;
        for (const piece& p : set) {
            const double Qi = run_tape(periodic_tape(0.6, p.Ly, p.ncy, "0.0001"), p.Ly).Qi;
            std::cout << "Ly " << p.Ly << ", " << p.ncy << " cells: Qi " << Qi / norris(0.6)
                      << " of Norris\n";
            lo = std::min(lo, Qi);
            hi = std::max(hi, Qi);
        }
        return hi / lo - 1;
    };
    EXPECT_LT(spread({{w / 2, 6}, {w, 6}, {4 * w, 24}}), 0.02);
    EXPECT_LT(spread({{w, 61}, {w, 6}, {4 * w, 6}}), 0.03);
}
