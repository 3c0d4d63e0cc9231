// The exact text of every result file of a 2 x 2 x 2 run of one step,
// against golden files (tests/fixtures/output/regen.sh rewrites them after a
// deliberate format change), and the Jc(B) law as it reaches the cell file.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "run_util.h"

using namespace sc3d_test;

namespace {

std::vector<std::string> golden_names() {
    std::vector<std::string> names;
    const std::string dir = std::string(SC3D_FIXTURES) + "/output/golden";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        closedir(d);
    }
    return names;
}

std::vector<double> fields(const std::string& line) {
    std::vector<double> v;
    std::istringstream s(line);
    std::string f;
    while (std::getline(s, f, '\t')) v.push_back(std::atof(f.c_str()));
    return v;
}

}  // namespace

TEST(Golden, EveryResultFileOfAOneStepRun) {
    enter_scratch_dir();
    ASSERT_EQ(std::system(("cp " + std::string(SC3D_FIXTURES) + "/output/input.txt .").c_str()), 0);
    // The golden files are those of the reference method.
    const run_result r = run_sc3d("--reference");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto names = golden_names();
    ASSERT_GE(names.size(), 30u);
    for (const auto& n : names)
        EXPECT_EQ(read_file("data/" + n), read_file(std::string(SC3D_FIXTURES) + "/output/golden/" + n))
            << "data/" << n;
}

// Only the z component of B enters Jc(B): the x and y components are cleared
// before the law is applied.
TEST(Golden, FieldDependentJcFollowsTheCellField) {
    input_file in;
    in.set("Bamax", "0.05").set("rel", "2").set("B0", "0.02").set("alpha", "1.5").set("step", "2");
    const run_result r = run_case(in);
    ASSERT_EQ(r.status, 0) << r.err;
    int checked = 0;
    double worst = 0;
    for (const auto& line : read_lines("data/output3Dz.txt")) {
        if (line.empty() || line[0] == '#') continue;
        const auto v = fields(line);
        ASSERT_EQ(v.size(), 44u);
        const double Bz = v[23], Jc = v[12];
        const double expect = 1e8 / std::pow(1 + std::fabs(Bz) / 0.02, 1.5);
        worst = std::max(worst, rel_diff(Jc, expect));
        ++checked;
    }
    EXPECT_EQ(checked, 2 * 4 * 3 * 2);
    // Both columns are printed with six significant digits.
    EXPECT_LT(worst, 2e-5) << "worst relative difference " << worst;
}

// A pulse run (Bamode 1) starts at step 1 + ns/4, not 1: its per-step files
// still open with the same header lines as those of a run from step 1, and
// then the block of its first step (loss.txt: its row, without the "0" row
// of the state before step 1).
TEST(Golden, RunFromALaterStepHeadsItsFiles) {
    // The 2 x 2 x 2 block of the golden run, with the observation box.
    input_file in;
    in.set("Lx", "0.002").set("Ly", "0.002").set("ncxs", "2").set("ncy", "2").set("step", "1").set("plane", "1");
    const run_result from1 = run_case(in);
    ASSERT_EQ(from1.status, 0) << from1.err;
    std::map<std::string, std::vector<std::string>> first;
    const char* const names[] = {"output_Jx.txt",      "output_Jy.txt",      "output_Jz.txt",
                                 "output_dTz.txt",     "output_dTx.txt",     "output_dTy.txt",
                                 "output3Dz.txt",      "output3Dx.txt",      "output3Dy.txt",
                                 "cross_sectionX.txt", "cross_sectionY.txt", "output_plane.txt",
                                 "cross_plane.txt",    "outputAV.txt",       "loss.txt"};
    for (const char* n : names) first[n] = read_lines(std::string("data/") + n);

    const run_result pulse = run_case(in.set("Bamode", "1").set("step", "6"));  // ns = 20: step 6 only
    ASSERT_EQ(pulse.status, 0) << pulse.err;
    for (const char* n : names) {
        const auto L = read_lines(std::string("data/") + n);
        ASSERT_GE(L.size(), 3u) << n;
        ASSERT_GE(first[n].size(), 2u) << n;
        EXPECT_EQ(L[0], first[n][0]) << n;
        EXPECT_EQ(L[1], first[n][1]) << n;
        EXPECT_EQ(L[0].substr(0, 2), "#1") << n;
        if (std::string(n) == "loss.txt")
            EXPECT_EQ(L[2].substr(0, 2), "6\t");
        else
            EXPECT_EQ(L[2], "#step: 5") << n;
    }
}
