// Material patterns (which cells become linear material) and the
// observation-cell placement.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "driver/class_cube.h"
#include "grid/grid_fixture.h"
#include "test_util.h"

using namespace sc3d_test;

namespace {

std::unique_ptr<class_mcube> configured(const input_file& in) { return geometry_state(in); }

struct pattern_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> set;
    // Whether cell (i, j, k) must be linear material.
    std::function<bool(int, int, int)> linear;
};

}  // namespace

TEST(Shapes, MaterialPatterns) {
    const pattern_case cases[] = {
        // Strip of two cells after the left half, bottom layer only.
        {"block with strip",
         {{"ncxs", "20"}, {"ncxl", "2"}, {"ncz", "3"}, {"Lx", "0.022"}, {"Lz", "0.003"}},
         [](int i, int, int k) { return k == 0 && (i == 10 || i == 11); }},
        // Three stripes splitting 20 cells into filaments of 5.
        {"striated tape",
         {{"shape", "3"}, {"ncxs", "20"}, {"ncxl", "3"}, {"ncz", "1"}, {"Lx", "0.023"},
          {"Lz", "1e-6"}},
         [](int i, int, int k) { return k == 0 && (i == 5 || i == 11 || i == 17); }},
        // Three tapes of two cells: the gap layers 2 and 5.
        {"stack of tapes",
         {{"shape", "4"}, {"ntapes", "3"}, {"nczt", "2"}, {"ncz", "8"}},
         [](int, int, int k) { return k == 2 || k == 5; }},
        // Sphere inscribed in a 10^3 block of 1 mm cells.
        {"sphere",
         {{"shape", "1"}, {"ncxs", "10"}, {"ncy", "10"}, {"ncz", "10"}, {"Lx", "0.01"},
          {"Ly", "0.01"}, {"Lz", "0.01"}},
         [](int i, int j, int k) {
             const double x = i - 4.5, y = j - 4.5, z = k - 4.5;
             return x * x + y * y + z * z > 25;
         }},
        // Cylinder along z: the same in every layer.
        {"cylinder",
         {{"shape", "2"}, {"ncxs", "10"}, {"ncy", "10"}, {"ncz", "3"}, {"Lx", "0.01"},
          {"Ly", "0.01"}},
         [](int i, int j, int) {
             const double x = i - 4.5, y = j - 4.5;
             return x * x + y * y > 25;
         }},
        {"plain block", {}, [](int, int, int) { return false; }},
    };
    for (const pattern_case& pc : cases) {
        input_file in;
        in.set("Jol", "123");  // a Jol distinct from Jc marks the linear cells
        for (const auto& s : pc.set) in.set(s.first, s.second);
        auto c = configured(in);
        int nlin = 0;
        for (std::size_t n = 0; n < c->cells.size(); ++n) {
            const cell_rec& cl = c->cells[n];
            const cell_state& v = c->fld.cells[n];
            const bool lin = v.Jc == 123 && v.N == 1;
            const bool sc = v.Jc == 1e8 && v.N == 30;
            ASSERT_TRUE(lin || sc) << pc.name;
            EXPECT_EQ(lin, pc.linear(cl.i, cl.j, cl.k))
                << pc.name << " cell " << cl.i << " " << cl.j << " " << cl.k;
            nlin += lin;
        }
        if (std::string(pc.name) != "plain block") EXPECT_GT(nlin, 0) << pc.name;
    }
}

TEST(Shapes, LocalVariationSpots) {
    // 12 x 12 film of 1 mm cells: the four discs of radius 2 mm around
    // (6, 2), (2, 6), (6, 10), (10, 6) mm get 2 Jc and 1.1 N.
    input_file in;
    in.set("Lx", "0.012").set("Ly", "0.012").set("Lz", "1e-6");
    in.set("ncxs", "12").set("ncy", "12").set("ncz", "1");
    in.set("cellvar", "1");
    auto c = configured(in);
    const double spot[4][2] = {{6, 2}, {2, 6}, {6, 10}, {10, 6}};
    for (std::size_t n = 0; n < c->cells.size(); ++n) {
        const cell_rec& cl = c->cells[n];
        const cell_state& v = c->fld.cells[n];
        bool in_spot = false;
        for (const auto& p : spot) {
            const double dx = cl.i + 0.5 - p[0], dy = cl.j + 0.5 - p[1];
            in_spot = in_spot || dx * dx + dy * dy < 4;
        }
        EXPECT_EQ(v.Jc, in_spot ? 2e8 : 1e8) << cl.i << " " << cl.j;
        EXPECT_EQ(v.N, in_spot ? 1.1 * 30 : 30.0);
    }
}

TEST(Shapes, ObservationCells) {
    input_file in;
    in.set("plane", "1").set("ncxp", "1").set("ncyp", "2").set("nczp", "1");
    in.set("xplane", "0.002").set("yplane", "0.0015").set("zplane", "0.003");
    in.set("Lxp", "0.004").set("Lyp", "0.003").set("Lzp", "0.001");
    auto c = configured(in);
    ASSERT_EQ(c->ncp, 2);
    // One cell along x: placed at x = Lxp; one layer: centred at zplane.
    // y cells of 1.5 mm starting at yplane - Lyp/2 = 0.
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(c->rcp[3 * n], 0.004);
        EXPECT_NEAR(c->rcp[3 * n + 1], (n + 0.5) * 0.0015, 1e-18);  // ulps of a mm length
        EXPECT_NEAR(c->rcp[3 * n + 2], 0.003, 1e-18);
        EXPECT_EQ(c->B_Jp[3 * n + 2], 0.0);
    }
}
