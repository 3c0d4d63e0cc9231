// Sector counts and cell ranges of the three groups, and their listing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/class_cube.h"
#include "grid/grid_fixture.h"
#include "state_util.h"
#include "test_util.h"

using namespace sc3d_test;

namespace {

// Ranges [first, last] of group g along x, in sector order.
using ranges = std::vector<std::pair<int, int>>;

// Builds a row of ncx cells, one cell wide in y and z, so the sectors are divided along x alone.
// The counts from cal_sectors come first, then the boxes are laid out from the same state.
class_cube sectors_x(int ncx, int nscx, int symm, int shift1, int shift2) {
    class_cube c;
    hand_grid(c, ncx, 1, 1, ncx * 1e-3, 1e-3, 1e-3);
    c.nscx = nscx;
    c.nscy = c.nscz = 1;
    c.shiftx1 = shift1;
    c.shiftx2 = shift2;
    c.symm = symm;
    // The symmetry is held twice, as a number and as an enum, and both must agree before the
    // sectors are counted.
    c.sw.symmetry = static_cast<sector_symmetry>(symm);
    c.cal_sectors();
    c.sector_boxes = sector_layout_of(c);
    return c;
}

// Reads group g, counted from 0, back as inclusive x ranges. With one sector each in y and z, the
// sector number s is also the index along x, so the list comes out in x order.
ranges x_ranges(const class_cube& c, int g) {
    const int n = g == 0 ? c.nsall1 : (g == 1 ? c.nsall2 : c.nsall3);
    // The layout is built separately from the counts, so the two are compared before n bounds the
    // loop.
    EXPECT_EQ(c.sector_boxes.sectors(g), n);
    ranges r;
    for (int s = 0; s < n; ++s) {
        const cell_range& b = c.sector_boxes.box(g, s);
        r.emplace_back(b.i0, b.i1);
        EXPECT_EQ(b.j0, 0);  // single-cell axes: [0, 0]
        EXPECT_EQ(b.k1, 0);
    }
    return r;
}

// One line of cells with the ranges expected of each group. A last cell below the first marks an
// empty sector.
struct sector_case {
    const char* name;
    int ncx, nscx, symm, shift1, shift2;
    ranges g0, g1, g2;
};

}  // namespace

TEST(Sectors, RangesAlongAnAxis) {
    // With 10 cells, size 4 and shift 2, the second group holds the 2 cells before its shift, then
    // 2 to 5 and 6 to 9. A shift of 0 leaves that leading block empty, {0, -1}, but it still
    // counts, so the third group has 4 sectors. For the mirrored 5 cells, 5 / 2 + 1 = 3 must be
    // covered: size 4 with shift 2 gives 0 to 1 and 2 to 5, the latter cut at cell 4.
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
        // The end of a block, shift + size - 1, is past INT_MAX.
        {"size near INT_MAX", 5, 2147483647, 1, 2, 5, {{0, 4}}, {{0, 1}, {2, 4}}, {{0, 4}}},
    };
    for (const sector_case& sc : cases) {
        class_cube c = sectors_x(sc.ncx, sc.nscx, sc.symm, sc.shift1, sc.shift2);
        EXPECT_EQ(x_ranges(c, 0), sc.g0) << sc.name;
        EXPECT_EQ(x_ranges(c, 1), sc.g1) << sc.name;
        EXPECT_EQ(x_ranges(c, 2), sc.g2) << sc.name;
        // For the first case this is 3 + 3 + 4 = 10; the empty sector is included.
        EXPECT_EQ(c.nsall, c.nsall1 + c.nsall2 + c.nsall3) << sc.name;
    }
}

TEST(Sectors, OneSectorWithoutGroups) {
    class_cube c;
    hand_grid(c, 7, 5, 3, 7, 5, 3);
    // These sizes would split the 7 x 5 grid in x and y; the expectations below show that
    // one_sector overrides them.
    c.nscx = 2;
    c.nscy = 2;
    c.nscz = 1;
    c.symm = 0;
    c.sw.symmetry = sector_symmetry::one_sector;
    c.cal_sectors();
    c.sector_boxes = sector_layout_of(c);
    // Each of the three groups still has its one sector, hence 3 and not 1.
    EXPECT_EQ(c.nsall, 3);
    const cell_range& b = c.sector_boxes.box(0, 0);
    EXPECT_EQ(b.i1, 6);
    EXPECT_EQ(b.j1, 4);
    EXPECT_EQ(b.k1, 2);
    EXPECT_EQ(b.i0 + b.j0 + b.k0, 0);
}

TEST(Sectors, TapeStackHasOneSectorAlongZ) {
    class_cube c;
    hand_grid(c, 4, 4, 5, 4, 4, 5);
    c.shape = 4;
    c.sw.shape = sample_shape::tape_stack;
    c.nscx = c.nscy = 2;
    c.nscz = 2;
    c.shiftx1 = c.shifty1 = c.shiftz1 = 1;
    c.shiftx2 = c.shifty2 = c.shiftz2 = 1;
    c.symm = 1;
    c.sw.symmetry = sector_symmetry::shifted_groups;
    c.cal_sectors();
    c.sector_boxes = sector_layout_of(c);
    // One sector along z per group, although size 2 on 5 layers would otherwise give several.
    EXPECT_EQ(c.nsz1 + c.nsz2 + c.nsz3, 3);
    EXPECT_EQ(c.sector_boxes.box(0, 0).k0, 0);
    EXPECT_EQ(c.sector_boxes.box(0, 0).k1, 1);  // nscz - 1
    EXPECT_EQ(c.sector_boxes.box(1, 0).k1, 4);  // widened to the last layer
}

TEST(Sectors, ExpansionSectorCountsAndListing) {
    class_cube c = sectors_x(10, 4, 1, 2, 0);
    // The expansion sectors have sizes of their own, so the groups laid out by sectors_x stay as
    // they are for the listing below.
    c.nscxe = 3;
    c.nscye = c.nscze = 2;
    c.cal_e_sectors();
    EXPECT_EQ(c.nsxe, 4);  // ceil(10/3)
    // Size 2 on the single cell of y and z still gives one sector there, so the total is 4 * 1 *
    // 1.
    EXPECT_EQ(c.nseall, 4);
    int ix, iy, iz;
    c.nsectortoijk(3, 3, ix, iy, iz);
    EXPECT_EQ(ix, 3);
    // The report must be printed between the start of the capture and its reading. Each line holds
    // the set, the sector number, its x, y, z indices and then the first and last cell per axis:
    // sector 1 of set 1 has indices 1 0 0 and x cells 2 to 5. Sets count from 0, so set 1 is the
    // group with shift 2.
    testing::internal::CaptureStdout();
    print_report(c.ctx.con, c.sector_group_report(1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "set 1 s 0 0 0 0 \t0 1 0 0 0 0\n"
              "set 1 s 1 1 0 0 \t2 5 0 0 0 0\n"
              "set 1 s 2 2 0 0 \t6 9 0 0 0 0\n\n");
}

// A configured size of 0 chooses the size and shifts; any other size keeps
// the configured ones.
TEST(Sectors, SizeZeroIsChosen) {
    // The arrays are in the order x, y, z; s1 and s2 are the shifts of the second and third group.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> set;
        int size[3], s1[3], s2[3];
    };
    // Six cells give size 3 with shifts 1 and 2, which spaces the faces of the three groups
    // evenly. Each axis is decided alone: in the second case only y is chosen. An axis taken as
    // one sector gets shifts of 0, as z does in the film and the tape stack.
    const Case cases[] = {
        {"cube 6^3, all chosen",
         {{"ncxs", "6"}, {"ncy", "6"}, {"ncz", "6"}, {"nscx", "0"}, {"nscy", "0"}, {"nscz", "0"}},
         {3, 3, 3}, {1, 1, 1}, {2, 2, 2}},
        {"y chosen, x and z as given",
         {{"ncxs", "6"}, {"ncy", "6"}, {"ncz", "6"}, {"nscx", "4"}, {"shiftx1", "1"},
          {"shiftx2", "3"}, {"nscy", "0"}, {"nscz", "5"}, {"shiftz1", "2"}, {"shiftz2", "4"}},
         {4, 3, 5}, {1, 1, 2}, {3, 2, 4}},
        {"film: the single-cell z is one sector",
         {{"ncz", "1"}, {"Lz", "1e-6"}, {"nscx", "0"}, {"nscz", "0"}},
         {3, 2, 1}, {1, 1, 0}, {2, 1, 0}},
        {"tape stack: the whole stack in z",
         {{"shape", "4"}, {"ntapes", "2"}, {"nczt", "2"}, {"ncz", "5"}, {"Jol", "1e4"},
          {"nscz", "0"}},
         {2, 2, 5}, {1, 1, 0}, {1, 1, 0}},
        {"graded mesh: ncxs along x",
         {{"mesh", "2"}, {"nscx", "0"}, {"shiftx1", "1"}, {"shiftx2", "3"}},
         {4, 2, 2}, {1, 1, 1}, {3, 1, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        input_file in;
        for (const auto& e : k.set) in.set(e.first, e.second);
        auto c = geometry_state(in);
        const int size[3] = {c->nscx, c->nscy, c->nscz};
        const int s1[3] = {c->shiftx1, c->shifty1, c->shiftz1};
        const int s2[3] = {c->shiftx2, c->shifty2, c->shiftz2};
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(size[a], k.size[a]) << "axis " << a;
            EXPECT_EQ(s1[a], k.s1[a]) << "axis " << a;
            EXPECT_EQ(s2[a], k.s2[a]) << "axis " << a;
        }
        // The qualified name reaches the member of the config base, which the working nscx of the
        // state hides. It remains 0 where the size was chosen.
        EXPECT_EQ(c->config::nscx, std::stoi(in.get("nscx")));  // the entry as read stays
    }
}

// Groups 2 and 3 on the same faces freeze the edges where those faces cross
// the faces of group 1: said once per axis, and not for distinct shifts.
TEST(Sectors, CoincidingGroupsAreWarned) {
    struct Case {
        int size, s1, s2;
        bool warned;
    };
    // Faces coincide when two shifts are equal or when a shift equals the size. For size 3 and
    // shift 3 the second group has its faces at multiples of 3, just where the first group has
    // them, so this case warns although its two shifts differ.
    const Case cases[] = {{3, 1, 2, false}, {4, 2, 2, true}, {3, 3, 1, true}, {2, 1, 1, true}};
    for (const Case& k : cases) {
        input_file in;
        in.set("ncxs", "6").set("nscx", std::to_string(k.size));
        in.set("shiftx1", std::to_string(k.s1)).set("shiftx2", std::to_string(k.s2));
        // y and z keep distinct shifts within their size, so a warning that names y would come
        // from the wrong axis.
        in.set("nscy", "3").set("shifty1", "1").set("shifty2", "2");
        in.set("nscz", "3").set("shiftz1", "1").set("shiftz2", "2");
        auto c = geometry_state(in);
        std::ostringstream out, err;
        // The console is replaced after the set-up, so err holds the text of this report alone.
        c->ctx.con = console(out, err, verbosity::normal);
        print_report(c->ctx.con, c->coinciding_groups_report());
        EXPECT_EQ(err.str().find("along x two sector groups coincide") != std::string::npos,
                  k.warned)
            << k.size << " " << k.s1 << " " << k.s2 << ": " << err.str();
        EXPECT_EQ(err.str().find("along y"), std::string::npos);
    }
}
