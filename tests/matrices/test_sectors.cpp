// Sector counts and cell ranges of the three groups, and their listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/class_cube.h"
#include "grid/grid_fixture.h"

using namespace sc3d_test;

namespace {

// Ranges [first, last] of group g along x, in sector order.
using ranges = std::vector<std::pair<int, int>>;

class_cube sectors_x(int ncx, int nscx, int symm, int shift1, int shift2) {
    class_cube c;
    hand_grid(c, ncx, 1, 1, ncx * 1e-3, 1e-3, 1e-3);
    c.nscx = nscx;
    c.nscy = c.nscz = 1;
    c.shiftx1 = shift1;
    c.shiftx2 = shift2;
    c.symm = symm;
    c.cal_sectors();
    for (auto* v : {&c.sec_i0, &c.sec_i1, &c.sec_j0, &c.sec_j1, &c.sec_k0, &c.sec_k1})
        v->assign(c.nsall, 0);
    return c;
}

ranges x_ranges(class_cube& c, int g) {
    c.nrange(g);
    const int n = g == 0 ? c.nsall1 : (g == 1 ? c.nsall2 : c.nsall3);
    ranges r;
    for (int s = 0; s < n; ++s) {
        r.emplace_back(c.sec_i0[s], c.sec_i1[s]);
        EXPECT_EQ(c.sec_j0[s], 0);  // single-cell axes: [0, 0]
        EXPECT_EQ(c.sec_k1[s], 0);
    }
    return r;
}

struct sector_case {
    const char* name;
    int ncx, nscx, symm, shift1, shift2;
    ranges g0, g1, g2;
};

}  // namespace

TEST(Sectors, RangesAlongAnAxis) {
    const sector_case cases[] = {
        {"whole grid, last block cut", 10, 4, 1, 2, 0,
         {{0, 3}, {4, 7}, {8, 9}}, {{0, 1}, {2, 5}, {6, 9}}, {{0, -1}, {0, 3}, {4, 7}, {8, 9}}},
        // Lower half plus one cell: 6 cells; the last block keeps its size.
        {"mirror half", 10, 4, 2, 2, 3,
         {{0, 3}, {4, 7}}, {{0, 1}, {2, 5}}, {{0, 2}, {3, 6}}},
        // Blocks larger than the grid are cut at its last cell.
        {"sector larger than grid", 5, 8, 1, 2, 7,
         {{0, 4}}, {{0, 1}, {2, 4}}, {{0, 4}}},
        {"mirror block past the grid", 5, 4, 2, 1, 2,
         {{0, 3}}, {{0, 0}, {1, 4}}, {{0, 1}, {2, 4}}},
    };
    for (const sector_case& sc : cases) {
        class_cube c = sectors_x(sc.ncx, sc.nscx, sc.symm, sc.shift1, sc.shift2);
        EXPECT_EQ(x_ranges(c, 0), sc.g0) << sc.name;
        EXPECT_EQ(x_ranges(c, 1), sc.g1) << sc.name;
        EXPECT_EQ(x_ranges(c, 2), sc.g2) << sc.name;
        EXPECT_EQ(c.nsall, c.nsall1 + c.nsall2 + c.nsall3) << sc.name;
    }
}

TEST(Sectors, OneSectorWithoutGroups) {
    class_cube c;
    hand_grid(c, 7, 5, 3, 7, 5, 3);
    c.nscx = 2;
    c.nscy = 2;
    c.nscz = 1;
    c.symm = 0;
    c.cal_sectors();
    EXPECT_EQ(c.nsall, 3);
    for (auto* v : {&c.sec_i0, &c.sec_i1, &c.sec_j0, &c.sec_j1, &c.sec_k0, &c.sec_k1})
        v->assign(c.nsall, 0);
    c.nrange(0);
    EXPECT_EQ(c.sec_i1[0], 6);
    EXPECT_EQ(c.sec_j1[0], 4);
    EXPECT_EQ(c.sec_k1[0], 2);
    EXPECT_EQ(c.sec_i0[0] + c.sec_j0[0] + c.sec_k0[0], 0);
}

TEST(Sectors, TapeStackHasOneSectorAlongZ) {
    class_cube c;
    hand_grid(c, 4, 4, 5, 4, 4, 5);
    c.shape = 4;
    c.nscx = c.nscy = 2;
    c.nscz = 2;
    c.shiftx1 = c.shifty1 = c.shiftz1 = 1;
    c.shiftx2 = c.shifty2 = c.shiftz2 = 1;
    c.symm = 1;
    c.cal_sectors();
    EXPECT_EQ(c.nsz1 + c.nsz2 + c.nsz3, 3);
    for (auto* v : {&c.sec_i0, &c.sec_i1, &c.sec_j0, &c.sec_j1, &c.sec_k0, &c.sec_k1})
        v->assign(c.nsall, 0);
    c.nrange(0);
    EXPECT_EQ(c.sec_k0[0], 0);
    EXPECT_EQ(c.sec_k1[0], 1);  // nscz - 1
    c.nrange(1);
    EXPECT_EQ(c.sec_k1[0], 4);  // widened to the last layer
}

TEST(Sectors, ExpansionSectorCountsAndListing) {
    class_cube c = sectors_x(10, 4, 1, 2, 0);
    c.nscxe = 3;
    c.nscye = c.nscze = 2;
    c.cal_e_sectors();
    EXPECT_EQ(c.nsxe, 4);  // ceil(10/3)
    EXPECT_EQ(c.nseall, 4);
    int ix, iy, iz;
    c.nsectortoijk(3, 3, ix, iy, iz);
    EXPECT_EQ(ix, 3);
    c.nrange(1);
    testing::internal::CaptureStdout();
    c.nrange_db(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "set 1 s 0 0 0 0 \t0 1 0 0 0 0\n"
              "set 1 s 1 1 0 0 \t2 5 0 0 0 0\n"
              "set 1 s 2 2 0 0 \t6 9 0 0 0 0\n\n");
}
