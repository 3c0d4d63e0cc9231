// Expansion sectors: every source surface is taken exactly once (near list or
// far expansion), the scheme equals the direct rebuild when everything is
// near, the expansion converges as the near range grows, and the sector file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/class_cube.h"
#include "output/run_view.h"
#include "output/text_blocks.h"
#include "matrices/matrix_state.h"
#include "test_util.h"

namespace {

using sc3d_matrix_test::dA_of;
using sc3d_matrix_test::entries;
using sc3d_matrix_test::family;
using sc3d_matrix_test::values;
using sc3d_test::worst_rel;

// A state after the whole set-up of the far field, built in a scratch
// directory. Entries: 6 ncxs, 8 ncy, 9 ncz, 68 multipole, 69-71 block size,
// 72 nnear.
std::unique_ptr<class_mcube> build(const entries& set) {
    sc3d_test::input_file f;
    f.set("multipole", "1");
    for (const auto& e : set) f.set(e.first, e.second);
    auto c = sc3d_test::geometry_state(f);
    testing::internal::CaptureStdout();
    print_report(c->ctx.con, c->build_matrices());
    c->ne_range();
    c->save_sectors();
    print_report(c->ctx.con, c->multipole_emA());
    print_report(c->ctx.con, c->ne_range_db());
    c->vs_sadr();
    c->vs_rijk1();
    c->s_dis();
    testing::internal::GetCapturedStdout();
    return c;
}

const std::vector<std::vector<int>>& lists(const class_cube& c, int d) {
    return c.rijk[d];
}
int cells_along(const class_cube& c, int d) { return d == 0 ? c.ncx : (d == 1 ? c.ncy : c.ncz); }

// A smooth, sign-changing current change on every surface.
void fill_dJ(class_cube& c) {
    for (int d = 0; d < 3; ++d)
        for (std::size_t q = 0; q < family(c, d).size(); ++q) {
            const surface_rec& s = family(c, d)[q];
            values(c, d)[q].dJ =
                1e6 * (std::sin(1.3 * s.i + 0.7 * s.j + d) + 0.5 * std::cos(0.9 * s.k - s.j));
        }
}


}  // namespace

// Grids whose block sizes do not divide the cell counts, a block larger than
// the grid, and a film. Every surface lies in exactly one block range, and
// for every target surface every source surface is either in the near list
// of the target's block or in a far block, never both and never neither
// (the closing planes of the axes included).
TEST(Multipole, NearAndFarPartitionTheSources) {
    struct Case {
        const char* name;
        entries set;
    };
    const Case cases[] = {
        {"5x4x3 blocks 2x3x2 nnear 0",
         {{"ncxs", "5"}, {"ncy", "4"}, {"ncz", "3"}, {"nscxe", "2"}, {"nscye", "3"},
          {"nscze", "2"}, {"nnear", "0"}}},
        {"5x4x3 blocks 2x2x2 nnear 1",
         {{"ncxs", "5"}, {"ncy", "4"}, {"ncz", "3"}, {"nscxe", "2"}, {"nscye", "2"},
          {"nscze", "2"}, {"nnear", "1"}}},
        {"4x3x2 blocks larger than the grid",
         {{"nscxe", "10"}, {"nscye", "1"}, {"nscze", "5"}, {"nnear", "0"}}},
        {"film 5x4x1",
         {{"ncxs", "5"}, {"ncy", "4"}, {"ncz", "1"}, {"Lz", "0.001"}, {"nscxe", "2"},
          {"nnear", "0"}}},
        // Sizes and reach near INT_MAX: block counts and the near box are
        // computed without overflow (two blocks along y, all near).
        {"4x3x2 sizes and reach near INT_MAX",
         {{"nscxe", "2147483647"}, {"nscye", "2"}, {"nscze", "2147483647"},
          {"nnear", "2147483647"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = build(k.set);
        for (int n = 0; n < c->nseall; ++n) {
            EXPECT_LE(c->esc_i1[n], c->ncx - 1);
            EXPECT_LE(c->esc_j1[n], c->ncy - 1);
            EXPECT_LE(c->esc_k1[n], c->ncz - 1);
        }
        for (int d = 0; d < 3; ++d) {
            if (cells_along(*c, d) == 1) continue;
            std::vector<surface_rec>& sur = family(*c, d);
            const int ns = static_cast<int>(sur.size());
            const std::vector<int>& sector = c->surface_sector[d];
            ASSERT_EQ(static_cast<int>(sector.size()), ns);
            for (int i = 0; i < ns; ++i) {
                ASSERT_GE(sector[i], 0);
                ASSERT_LT(sector[i], c->nseall);
            }
            // The position of the sector of surface i.
            auto position = [&](int i, int* p) { c->inv_ijk(sector[i], c->nsxe, c->nsye, p[0], p[1], p[2]); };
            // Membership masks of the near lists.
            std::vector<std::vector<char>> in(static_cast<size_t>(c->nseall),
                                              std::vector<char>(static_cast<size_t>(ns), 0));
            for (int n = 0; n < c->nseall; ++n) {
                for (int j : lists(*c, d)[n]) {
                    ASSERT_GE(j, 0);
                    ASSERT_LT(j, ns);
                    EXPECT_EQ(in[n][j], 0) << "surface listed twice";
                    in[n][j] = 1;
                }
            }
            int wrong = 0;
            for (int i = 0; i < ns; ++i) {
                int a[3];
                position(i, a);
                const int n = sector[i];
                EXPECT_EQ(in[n][i], 1) << "a surface is near to itself";
                for (int j = 0; j < ns; ++j) {
                    int b[3];
                    position(j, b);
                    const bool far = std::abs(b[0] - a[0]) > c->nnear ||
                                     std::abs(b[1] - a[1]) > c->nnear ||
                                     std::abs(b[2] - a[2]) > c->nnear;
                    if ((in[n][j] != 0) == far) ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0) << "family " << d;
        }
    }
}

// Surface counts per block: summed over blocks they give every surface of a
// family once, so no surface is left without a block (closing planes).
TEST(Multipole, BlockRangesCoverEachSurfaceOnce) {
    auto c = build({{"ncxs", "5"}, {"ncy", "4"}, {"ncz", "3"}, {"nscxe", "2"}, {"nscye", "3"},
                    {"nscze", "2"}});
    const std::vector<int>* r[3][6] = {
        {&c->esf_i0[0], &c->esf_i1[0], &c->esf_j0[0], &c->esf_j1[0], &c->esf_k0[0], &c->esf_k1[0]},
        {&c->esf_i0[1], &c->esf_i1[1], &c->esf_j0[1], &c->esf_j1[1], &c->esf_k0[1], &c->esf_k1[1]},
        {&c->esf_i0[2], &c->esf_i1[2], &c->esf_j0[2], &c->esf_j1[2], &c->esf_k0[2], &c->esf_k1[2]}};
    for (int d = 0; d < 3; ++d) {
        std::vector<surface_rec>& sur = family(*c, d);
        std::vector<int> hits(sur.size(), 0);
        for (int n = 0; n < c->nseall; ++n)
            for (int k = (*r[d][4])[n]; k <= (*r[d][5])[n]; ++k)
                for (int j = (*r[d][2])[n]; j <= (*r[d][3])[n]; ++j)
                    for (int i = (*r[d][0])[n]; i <= (*r[d][1])[n]; ++i) {
                        const int s = c->surface_index(d, i, j, k);
                        ++hits[s];
                    }
        for (size_t s = 0; s < hits.size(); ++s) EXPECT_EQ(hits[s], 1) << "family " << d << " surface " << s;
    }
}

// With a near range covering the grid the far part adds nothing and the
// scheme is the direct sum in another order: 1e-12 relative allows the
// reordered additions (a few hundred terms of mixed sign). Any thread count
// gives the same bits.
TEST(Multipole, WholeGridNearEqualsDirectRebuild) {
    struct Case {
        const char* name;
        entries set;
    };
    const Case cases[] = {
        {"block 5x4x3, compressed",
         {{"ncxs", "5"}, {"ncy", "4"}, {"ncz", "3"}, {"nscxe", "2"}, {"nscye", "3"},
          {"nscze", "2"}, {"nnear", "3"}}},
        {"film 5x4x1, full layout",
         {{"ncxs", "5"}, {"ncy", "4"}, {"ncz", "1"}, {"Lz", "0.001"}, {"matrix_mode", "1"},
          {"nscxe", "2"}, {"nscye", "2"}, {"nnear", "2"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = build(k.set);
        fill_dJ(*c);
        std::vector<double> mp[3], mp3[3], direct[3];
        c->threads = 1;
        c->recal_e_sec();
        c->multipole_expansion_av_dA();
        for (int d = 0; d < 3; ++d) mp[d] = dA_of(*c, d);
        c->threads = 3;
        c->recal_e_sec();
        c->multipole_expansion_av_dA();
        for (int d = 0; d < 3; ++d) mp3[d] = dA_of(*c, d);
        c->threads = 1;
        c->symm = 1;
        c->sw.symmetry = sector_symmetry::shifted_groups;
        c->rebuild_dA_for_group(0);
        for (int d = 0; d < 3; ++d) direct[d] = dA_of(*c, d);
        for (int d = 0; d < 3; ++d) {
            if (cells_along(*c, d) == 1) continue;
            EXPECT_EQ(mp[d], mp3[d]) << "family " << d;
            EXPECT_LT(worst_rel(mp[d], direct[d]), 1e-12) << "family " << d;
        }
    }
}

// The far expansion approaches the direct sum as the near range grows: the
// first neglected term (quadrupole) falls off with the distance to the far
// blocks. On a 12-cell bar of 2-cell blocks with nnear = 1 the nearest far
// block is 1.5 block widths from a target's block edge, so the quadrupole is
// about (0.5/1.5)^2 ~ 0.1 of that block's share of dA, itself a minor part:
// 2 % of the largest dA bounds it. Each step of nnear must cut the error by
// at least 3 (a wrong dipole term would stall it at the dipole's size).
TEST(Multipole, FarExpansionConvergesWithNearRange) {
    double err[3];
    for (int nn = 0; nn < 3; ++nn) {
        auto c = build({{"Lx", "0.012"}, {"ncxs", "12"}, {"ncy", "3"}, {"ncz", "2"},
                        {"nscxe", "2"}, {"nscye", "3"}, {"nscze", "2"},
                        {"nnear", std::to_string(nn)}});
        fill_dJ(*c);
        c->recal_e_sec();
        c->multipole_expansion_av_dA();
        std::vector<double> mp[3], direct[3];
        for (int d = 0; d < 3; ++d) mp[d] = dA_of(*c, d);
        c->symm = 1;
        c->sw.symmetry = sector_symmetry::shifted_groups;
        c->rebuild_dA_for_group(0);
        err[nn] = 0;
        for (int d = 0; d < 3; ++d) {
            direct[d] = dA_of(*c, d);
            err[nn] = std::max(err[nn], worst_rel(mp[d], direct[d]));
        }
    }
    EXPECT_LT(err[1], 0.02);
    EXPECT_LT(3 * err[1], err[0]);
    EXPECT_LT(3 * err[2], err[1]);
}

// data/sector.txt: two header lines and one line of 13 fields per block; a
// uniform current change gives a mean of exactly that value. The sector
// groups only update the blocks; the file is written once per step.
TEST(Multipole, SectorFile) {
    auto c = build({{"ncxs", "5"}, {"ncy", "4"}, {"ncz", "3"}, {"nscxe", "2"}, {"nscye", "3"},
                    {"nscze", "2"}});
    for (surface_state& s : c->fld.surfaces[0]) s.dJ = 2.5;
    c->recal_e_sec();
    EXPECT_TRUE(sc3d_test::read_lines("data/sector.txt").empty()) << "written by a sector group";
    save_sector_table(run_view_of(*c));
    const auto lines = sc3d_test::read_lines("data/sector.txt");
    ASSERT_EQ(static_cast<int>(lines.size()), c->nseall + 2);
    EXPECT_EQ(lines[0], "#1  2  3  4  5    6    7     8  9  10 11 12 13");
    EXPECT_EQ(lines[1], "#n  i  j  k  X[0] X[1] X[2]  Jx Jy Jz Px Py Pz");
    for (int n = 0; n < c->nseall; ++n) {
        std::vector<std::string> f;
        std::string cur;
        for (char ch : lines[n + 2] + "\t") {
            if (ch == '\t') {
                f.push_back(cur);
                cur.clear();
            } else {
                cur += ch;
            }
        }
        ASSERT_EQ(f.size(), 13u) << lines[n + 2];
        EXPECT_EQ(f[0], std::to_string(n));
        EXPECT_EQ(f[7], "2.5");
        EXPECT_EQ(f[8], "0");
    }
    // Rewritten, not appended, at the next step.
    c->recal_e_sec();
    save_sector_table(run_view_of(*c));
    EXPECT_EQ(static_cast<int>(sc3d_test::read_lines("data/sector.txt").size()), c->nseall + 2);
}

// The console listing of the block ranges, for two blocks along x.
TEST(Multipole, RangeListing) {
    auto c = build({{"nscxe", "2"}, {"nscye", "3"}, {"nscze", "2"}});
    testing::internal::CaptureStdout();
    print_report(c->ctx.con, c->ne_range_db());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Range of expansion sectors:\nsec i  j  k \nCells: \n"
              "0 0 0 0    0 1 0 2 0 1\n1 1 0 0    2 3 0 2 0 1\n\n"
              "Surface X: \n0 0 0 0    0 1 0 2 0 1\n1 1 0 0    2 4 0 2 0 1\n\n"
              "Surface Y: \n0 0 0 0    0 1 0 3 0 1\n1 1 0 0    2 3 0 3 0 1\n\n"
              "Surface Z: \n0 0 0 0    0 1 0 2 0 2\n1 1 0 0    2 3 0 2 0 2\n");
}
