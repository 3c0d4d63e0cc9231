// Exact text of the geometry files and the parameter summary, against golden
// files checked by hand. tests/fixtures/grid/regen.sh rewrites them (run it
// only after a deliberate format change, then read the diff).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "driver/class_cube.h"
#include "grid/grid_fixture.h"
#include "test_util.h"

using namespace sc3d_test;

namespace {

const char* const k_files[] = {"nodes.txt",      "edgesX.txt",     "edgesY.txt",
                               "edgesZ.txt",     "surfaces_X.txt", "surfaces_Y.txt",
                               "surfaces_Z.txt", "cells.txt"};

// Compares data/<name> with the golden copy, or rewrites the golden copy
// when SC3D_REGEN_GOLDEN names the fixture directory.
void compare_golden(const std::string& sub, const std::string& name) {
    const std::string got = read_file("data/" + name);
    const char* regen = std::getenv("SC3D_REGEN_GOLDEN");
    if (regen && *regen) {
        std::ofstream(std::string(regen) + "/" + sub + "/" + name, std::ios::binary) << got;
        return;
    }
    const std::string want = read_file(std::string(SC3D_FIXTURES) + "/grid/" + sub + "/" + name);
    ASSERT_FALSE(want.empty()) << "missing golden file " << sub << "/" << name;
    EXPECT_EQ(got, want) << sub << "/" << name;
}

}  // namespace

TEST(GeometryFiles, SingleCell) {
    enter_scratch_dir();
    class_cube c;
    hand_grid(c, 1, 1, 1, 0.001, 0.002, 0.003);
    c.clear_files();
    build_geometry(c);
    EXPECT_EQ(read_lines("data/nodes.txt").size(), 2u + 8u);
    EXPECT_EQ(read_lines("data/edgesY.txt").size(), 2u + 4u);
    EXPECT_EQ(read_lines("data/surfaces_Z.txt").size(), 2u + 2u);
    EXPECT_EQ(read_lines("data/cells.txt").size(), 2u + 1u);
    for (const char* f : k_files) compare_golden("g111", f);
}

TEST(GeometryFiles, SmallBlockAndParameters) {
    enter_scratch_dir();
    input_file in;
    in.set("Lx", "0.003").set("Ly", "0.002").set("Lz", "0.002");
    in.set("ncxs", "3").set("ncy", "2").set("ncz", "2");
    in.write("input.txt");
    auto c = std::make_unique<class_cube>();
    testing::internal::CaptureStdout();
    c->input();
    testing::internal::GetCapturedStdout();
    // Two runs in the same directory leave one copy of the appended edge
    // files: clear_files empties them first.
    for (int run = 0; run < 2; ++run) {
        c->clear_files();
        c->save_par();
        build_geometry(*c);
    }
    for (const char* f : k_files) compare_golden("g322", f);
    compare_golden("g322", "par_plot.plt");
    // Only the cell file ends its lines with a tab.
    EXPECT_EQ(read_lines("data/cells.txt").back().back(), '\t');
    EXPECT_NE(read_lines("data/nodes.txt").back().back(), '\t');
}
