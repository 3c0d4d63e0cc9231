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

std::unique_ptr<class_cube> configured(const input_file& in) { return geometry_state(in); }

struct pattern_case {
    const char* name;
    std::vector<std::pair<int, std::string>> set;
    // Whether cell (i, j, k) must be linear material.
    std::function<bool(int, int, int)> linear;
};

}  // namespace

TEST(Shapes, MaterialPatterns) {
    const pattern_case cases[] = {
        // Strip of two cells after the left half, bottom layer only.
        {"block with strip",
         {{6, "20"}, {7, "2"}, {9, "3"}, {1, "0.022"}, {4, "0.003"}},
         [](int i, int, int k) { return k == 0 && (i == 10 || i == 11); }},
        // Three stripes splitting 20 cells into filaments of 5.
        {"striated tape",
         {{57, "3"}, {6, "20"}, {7, "3"}, {9, "1"}, {1, "0.023"}, {4, "1e-6"}},
         [](int i, int, int k) { return k == 0 && (i == 5 || i == 11 || i == 17); }},
        // Three tapes of two cells: the gap layers 2 and 5.
        {"stack of tapes",
         {{57, "4"}, {10, "3"}, {11, "2"}, {9, "8"}},
         [](int, int, int k) { return k == 2 || k == 5; }},
        // Sphere inscribed in a 10^3 block of 1 mm cells.
        {"sphere",
         {{57, "1"}, {6, "10"}, {8, "10"}, {9, "10"}, {1, "0.01"}, {3, "0.01"}, {4, "0.01"}},
         [](int i, int j, int k) {
             const double x = i - 4.5, y = j - 4.5, z = k - 4.5;
             return x * x + y * y + z * z > 25;
         }},
        // Cylinder along z: the same in every layer.
        {"cylinder",
         {{57, "2"}, {6, "10"}, {8, "10"}, {9, "3"}, {1, "0.01"}, {3, "0.01"}},
         [](int i, int j, int) {
             const double x = i - 4.5, y = j - 4.5;
             return x * x + y * y > 25;
         }},
        {"plain block", {}, [](int, int, int) { return false; }},
    };
    for (const pattern_case& pc : cases) {
        input_file in;
        in.set(42, "123");  // a Jol distinct from Jc marks the linear cells
        for (const auto& s : pc.set) in.set(s.first, s.second);
        auto c = configured(in);
        int nlin = 0;
        for (const cell_rec& cl : c->cells) {
            const bool lin = cl.Jc == 123 && cl.N == 1;
            const bool sc = cl.Jc == 1e8 && cl.N == 30;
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
    in.set(1, "0.012").set(3, "0.012").set(4, "1e-6").set(6, "12").set(8, "12").set(9, "1");
    in.set(43, "1");
    auto c = configured(in);
    const double spot[4][2] = {{6, 2}, {2, 6}, {6, 10}, {10, 6}};
    for (const cell_rec& cl : c->cells) {
        bool in_spot = false;
        for (const auto& p : spot) {
            const double dx = cl.i + 0.5 - p[0], dy = cl.j + 0.5 - p[1];
            in_spot = in_spot || dx * dx + dy * dy < 4;
        }
        EXPECT_EQ(cl.Jc, in_spot ? 2e8 : 1e8) << cl.i << " " << cl.j;
        EXPECT_EQ(cl.N, in_spot ? 1.1 * 30 : 30.0);
    }
}

TEST(Shapes, ObservationCells) {
    input_file in;
    in.set(20, "1").set(28, "1").set(29, "2").set(30, "1");
    in.set(22, "0.002").set(23, "0.0015").set(24, "0.003");
    in.set(25, "0.004").set(26, "0.003").set(27, "0.001");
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
