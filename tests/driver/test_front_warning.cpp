// The warning that a film's current front, or a bulk's flux front, at the
// peak of the cycle lies in fewer than two cells from the edge, where the
// loss comes out near zero (a 12 mm strip at 0.1 Ic: 0.002 of its loss with
// 61 cells across) or off by tens of % (a long bar, 18 cells at 0.1 Bp: -34 %).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "run_util.h"

using namespace sc3d_test;

namespace {

// A sample 12 mm x 12 mm across with n = 25 and `keys`.
run_result check_film(const std::string& keys, const std::string& args = "") {
    enter_scratch_dir();
    std::ofstream("case.toml") << "Lx = 0.012\nLy = 0.012\nN = 25\n" << keys << "\n";
    return run_sc3d("--check " + args + " case.toml");
}

struct front_case {
    const char* what;
    const char* keys;
    const char* args;
    const char* warning;  // "" for none
};

// A 12 mm x 1 um film of Jc 2.5e10 A/m2: Ic 300 A, Bd = mu0 Jc d/pi = 10 mT.
#define FILM "Lz = 1e-6\nncz = 1\nJc = 2.5e10\nncy = 3\n"

// The template's block: 12 x 12 x 4 mm on cubic cells of 0.5 mm.
#define BULK "Lz = 0.004\nncz = 8\nncxs = 24\nncy = 24\nJc = 1e7\n"

// The front depths: a(1 - sqrt(1 - F^2)) for a current of F Ic, a(1 -
// 1/cosh(Bm/Bd)) in a field; a = 6 mm; 61 cells are 197 um.
const front_case k_cases[] = {
    {"strip, 0.1 Ic, 61 cells (30 um)", FILM "shape = 5\nncxs = 61\nBamax = 0\nIsmax = 30", "",
     "the current front reaches about 3.00754e-05 m in from the edge at the peak, 0.152883"},
    {"strip, 0.1 Ic, 481 cells (1.2 cells)", FILM "shape = 5\nncxs = 481\nBamax = 0\nIsmax = 30", "",
     "1.20552 of a cell across"},
    {"strip, 0.5 Ic, 61 cells (4 cells)", FILM "shape = 5\nncxs = 61\nBamax = 0\nIsmax = 150", "", ""},
    {"strip, 0.1 Bd, 61 cells", FILM "shape = 5\nncxs = 61\nBamax = 0.001", "",
     "2.98755e-05 m in from the edge"},
    {"strip, 2 Bd, 61 cells", FILM "shape = 5\nncxs = 61\nBamax = 0.02", "", ""},
    {"strip, 0.1 Bd along x (no front)", FILM "shape = 5\nncxs = 61\nBamax = 0.001\nthetaBa = 90", "",
     ""},
    // A disk: Bd = mu0 Jc d/2; 0.1 Bd leaves a front of 30 um in 800 um cells.
    {"disk, 0.1 Bd, 15 cells", "Lz = 1e-6\nncz = 1\nJc = 2.5e10\nshape = 2\nncxs = 15\nncy = 15\nBamax = 0.00157\nJol = 1", "",
     "0.0373"},
    {"strip, 0.1 Ic, reference method", FILM "shape = 5\nncxs = 61\nBamax = 0\nIsmax = 30", "--reference", ""},
    // A bulk's front: a Bm/Bp deep, Bp = 33.9 mT for Jc = 1e7 A/m2 (the
    // centre field of the penetrated 12 x 4 mm cross-section), a = 6 mm.
    {"bulk block, 0.003 Bp, 1 mm cells", "Lz = 0.004\nncz = 4\nncxs = 12\nncy = 12\nJc = 1e8\nBamax = 0.001",
     "", "the flux front reaches about 1.77"},
    {"bulk block, 0.15 Bp, 0.5 mm cells", BULK "Bamax = 0.00508", "",
     "the flux front reaches about 0.000900052 m in from the faces at the peak, 1.8001 of a cell"},
    {"bulk block, 0.3 Bp, 0.5 mm cells (3.6 cells)", BULK "Bamax = 0.01016", "", ""},
    {"bulk block, 0.15 Bp, reference method", BULK "Bamax = 0.00508", "--reference", ""},
};

class FrontWarning : public testing::TestWithParam<front_case> {};

TEST_P(FrontWarning, OnlyWhenTheFrontLiesInFewerThanTwoCells) {
    const front_case& k = GetParam();
    const run_result r = check_film(k.keys, k.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const bool warned = r.err.find("front reaches") != std::string::npos;
    EXPECT_EQ(warned, *k.warning != 0) << r.err;
    if (*k.warning) EXPECT_NE(r.err.find(k.warning), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Table, FrontWarning, testing::ValuesIn(k_cases),
                         [](const testing::TestParamInfo<front_case>& i) {
                             return param_name(i.param.what);
                         });

}  // namespace
