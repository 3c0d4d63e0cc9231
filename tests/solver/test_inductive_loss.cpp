// The loss from the inductive field against the energies it must equal over
// one period: the magnetisation loop's -sum m.dBa of an applied field, the
// supply's integral of I V dt of a transport current; at tolJ 1e-2, where
// the E.J loss of the same runs swings (n = 30 with J resolved to Jc/100
// moves E by up to 35 %).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run_util.h"

using namespace sc3d_test;

namespace {

// Rows of a tab-separated result file by step (the first column); '#'
// lines and the opening row 0 of loss.txt are skipped.
std::map<int, std::vector<double>> rows_of(const std::string& path) {
    std::map<int, std::vector<double>> rows;
    for (const std::string& l : read_lines(path)) {
        if (l.empty() || l[0] == '#') continue;
        std::istringstream s(l);
        int n;
        s >> n;
        std::vector<double> v;
        for (double x; s >> x;) v.push_back(x);
        if (n > 0) rows[n] = v;
    }
    return rows;
}

// The magnetisation-loop loss of exactly one period, the steps that end in
// (T/4, 5T/4] (ns/4 + 1 .. 5 ns/4), from loss.txt's applied field (columns
// 6-8) and moment (9-11): -sum (m + m_prev)/2 . dBa.
double one_period_loop(int ns) {
    const auto rows = rows_of("data/loss.txt");
    double Q = 0;
    for (int it = ns / 4 + 1; it <= 5 * ns / 4; ++it) {
        const std::vector<double>& a = rows.at(it);
        const std::vector<double>& b = rows.at(it - 1);
        for (int q = 0; q < 3; ++q) Q -= (a[7 + q] + b[7 + q]) / 2 * (a[4 + q] - b[4 + q]);
    }
    return Q;
}

struct field_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> set;
};

void PrintTo(const field_case& k, std::ostream* os) { *os << k.name; }

class InductiveLoss : public testing::TestWithParam<field_case> {};

// One period of a sine field after the virgin quarter: ns 20, 25 steps.
input_file field_run(const field_case& k) {
    input_file in;
    in.set("Jc", "1e7").set("Jcpa", "1e7").set("Jcpe", "1e7").set("N", "30");
    in.set("ns", "20").set("step", "25").set("tolJ", "0.01");
    in.set("nscx", "3").set("nscy", "3").set("nscz", "3");
    in.set("shiftx1", "1").set("shiftx2", "2").set("shifty1", "1").set("shifty2", "2");
    in.set("shiftz1", "1").set("shiftz2", "2");
    for (const auto& s : k.set) in.set(s.first, s.second);
    return in;
}

// The dA part of the estimator sums to the change of the magnetic energy
// between the period's ends and the dAa part to the loop loss, so the two
// differ by how far the first period after the virgin ramp is from a
// periodic state: 2 % holds with room (measured within 0.6 % on each case,
// where the E.J loss Qt of the same runs is 2 to 3 % low at n = 30, 31 %
// and 87 % low at n = 100).
TEST_P(InductiveLoss, EqualsTheMagnetisationLoopOverOnePeriod) {
    const run_result r = run_case(field_run(GetParam()));
    ASSERT_EQ(r.status, 0) << r.err;
    const double Qi = console_value(r.record, "Total Loss from the inductive field: ");
    const double Qloop = one_period_loop(20);
    const double Qt = console_value(r.record, "Total Loss: ");
    EXPECT_GT(Qloop, 0);
    EXPECT_LT(std::fabs(Qi / Qloop - 1), 0.02) << "Qi " << Qi << " loop " << Qloop << " Qt " << Qt;

    // The file's last row carries the same energy (9 digits against the
    // console's 6: half a unit of the 6th digit).
    const auto ind = rows_of("data/loss_inductive.txt");
    ASSERT_EQ(ind.size(), 25u);
    EXPECT_LE(std::fabs(ind.at(25)[2] / Qi - 1), 5e-6);
    // Without a transport current: no voltage and no supply work.
    EXPECT_EQ(ind.at(25)[4], 0);
    EXPECT_EQ(ind.at(25)[6], 0);
}

const field_case k_fields[] = {
    // A 5 mm cube, 5 cells a side, at 0.64 of its full-penetration field.
    {"bulk", {{"Lx", "0.005"}, {"Ly", "0.005"}, {"Lz", "0.005"}, {"ncxs", "5"}, {"ncy", "5"},
              {"ncz", "5"}, {"Bamax", "0.02"}}},
    // The same in mirror mode: dA is rebuilt over the whole grid for it.
    {"bulk_mirror", {{"Lx", "0.005"}, {"Ly", "0.005"}, {"Lz", "0.005"}, {"ncxs", "5"},
                     {"ncy", "5"}, {"ncz", "5"}, {"Bamax", "0.02"}, {"symm", "2"}}},
    // The bulk with n = 100: E(J) moves by e for a J off by 1 %.
    {"bulk_n100", {{"Lx", "0.005"}, {"Ly", "0.005"}, {"Lz", "0.005"}, {"ncxs", "5"},
                   {"ncy", "5"}, {"ncz", "5"}, {"Bamax", "0.02"}, {"N", "100"}}},
    // A 4 mm film 1 um thick, 9 x 9 cells, at 2.5 times Bd = mu0 Jc d/pi.
    {"film", {{"Lx", "0.004"}, {"Ly", "0.004"}, {"Lz", "1e-6"}, {"ncxs", "9"}, {"ncy", "9"},
              {"ncz", "1"}, {"Jc", "1e10"}, {"Bamax", "0.01"}}},
    {"film_n100", {{"Lx", "0.004"}, {"Ly", "0.004"}, {"Lz", "1e-6"}, {"ncxs", "9"},
                   {"ncy", "9"}, {"ncz", "1"}, {"Jc", "1e10"}, {"Bamax", "0.01"}, {"N", "100"}}},
};

INSTANTIATE_TEST_SUITE_P(Table, InductiveLoss, testing::ValuesIn(k_fields),
                         [](const testing::TestParamInfo<field_case>& p) {
                             return std::string(p.param.name);
                         });

// A periodic tape (shape 5, every interaction with its images along y)
// carrying half its critical current: over one period the loss from the
// inductive field is the supply's work, up to the change of the magnetic
// energy between the period's ends, because the induced currents and the
// source act on each other alike. Rows of pieces 0.5 and 1 width long. 2 %:
// these agree to 6 digits. The end faces' elements are whole cells long
// (the period is Ly + cy): a source whose inductive work took them at half
// a cell each came out 25 % and 17 % above the supply's work. The reference
// method gives the source alone its images: there the two differ by 24 % on
// a 4 mm piece.
TEST(InductiveLoss, TransportLossIsTheWorkOfTheSupply) {
    for (const char* Ly : {"0.002", "0.004"}) {
        input_file in;
        in.set("Lx", "0.004").set("Ly", Ly).set("Lz", "1e-6");
        in.set("ncxs", "15").set("ncy", "4").set("ncz", "1").set("shape", "5");
        in.set("Jc", "1e10").set("N", "30").set("Bamax", "0").set("Ismax", "20");
        // mu0 f Im = Ec at 3.98 Hz.
        in.set("f", "3.97887").set("ns", "20").set("step", "25").set("tolJ", "0.01");
        in.set("nscx", "0").set("nscy", "0").set("nscz", "0");
        const run_result r = run_case(in);
        ASSERT_EQ(r.status, 0) << r.err;
        const double Qi = console_value(r.record, "Total Loss from the inductive field: ");
        const double Qv = console_value(r.record, "Work of the current supply, integral of I V dt: ");
        EXPECT_GT(Qv, 0) << Ly;
        EXPECT_LT(std::fabs(Qi / Qv - 1), 0.02) << "Ly " << Ly << ": Qi " << Qi << " Qv " << Qv;
        // The supply's work is the last row's Q_supply (9 digits, the console 6).
        const auto ind = rows_of("data/loss_inductive.txt");
        EXPECT_LE(std::fabs(ind.at(25)[6] / Qv - 1), 5e-6) << Ly;
    }
}

}  // namespace

namespace {

// A periodic tape in a perpendicular field of half its characteristic field
// mu0 Jc d / pi (4 mT): the loss from the inductive field is the E.J loss.
// The repeated piece holds ncy + 1 whole planes of Y-current over Ly + cy;
// counted over Ly, the inductive loss read (ncy + 1) / ncy of the E.J loss,
// 1.25 on this piece four cells long. 6 %: on this coarse piece (15 cells
// across, 20 steps) they differ by 3.5 %, the E.J loss of the coarse grid
// being the lower; on the benchmark tape (61 cells, 40 steps) by 0.7 %.
TEST(InductiveLoss, PeriodicTapeInAFieldCountsOnePeriodOfFaces) {
    input_file in;
    in.set("Lx", "0.004").set("Ly", "0.002").set("Lz", "1e-6");
    in.set("ncxs", "15").set("ncy", "4").set("ncz", "1").set("shape", "5");
    in.set("Jc", "1e10").set("N", "30").set("Bamax", "0.002").set("Ismax", "0");
    in.set("ns", "20").set("step", "25").set("tolJ", "0");
    in.set("nscx", "0").set("nscy", "0").set("nscz", "0");
    const run_result r = run_case(in);
    ASSERT_EQ(r.status, 0) << r.err;
    const double Qi = console_value(r.record, "Total Loss from the inductive field: ");
    const double Qt = console_value(r.record, "Total Loss: ");
    EXPECT_GT(Qt, 0);
    EXPECT_LT(std::fabs(Qi / Qt - 1), 0.06) << "Qi " << Qi << " Qt " << Qt;
}

}  // namespace
