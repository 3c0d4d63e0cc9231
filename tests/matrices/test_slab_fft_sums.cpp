// The FFT sums cut into slabs give the bits of the whole transforms: the
// same plans see the same values, only the z lines are read with another
// stride. On one rank the slab path runs every exchange (to itself); the
// runs over 2 and 3 ranks (Ranks.SameFilesAsOneRank) check the cuts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/class_cube.h"
#include "matrices/fft_sums.h"
#include "matrices/matrix_state.h"
#include "matrices/slab_fft_sums.h"
#include "test_util.h"

namespace {

using sc3d_matrix_test::dA_of;
using sc3d_matrix_test::entries;
using sc3d_matrix_test::family;

std::unique_ptr<class_mcube> matrices_state(const entries& set) {
    auto c = sc3d_matrix_test::make_state(set);
    testing::internal::CaptureStdout();
    c->save_matrix();
    testing::internal::GetCapturedStdout();
    return c;
}

// The rebuild of every family and the six field sums of the cells.
struct sums_result {
    std::vector<double> dA[3], field;
};
sums_result run_sums(const entries& set, std::shared_ptr<potential_sums> scheme) {
    auto c = matrices_state(set);
    c->sums_ = std::move(scheme);
    sc3d_matrix_test::random_currents(*c, 7, false);
    c->cal_av_dA(1);
    sums_result r;
    for (int d = 0; d < 3; ++d) r.dA[d] = dA_of(*c, d);
    for (int d = 0; d < 3; ++d)
        for (surface_rec& s : family(*c, d)) s.Jn = s.dJ;
    c->sums_->field_sums(*c, false, r.field);
    return r;
}

}  // namespace

TEST(SlabFftSums, SameBitsAsTheWholeTransforms) {
    const struct {
        const char* name;
        entries set;
    } cases[] = {
        {"odd 5x3x3, 2 threads", {{"Lx", "0.005"}, {"ncxs", "5"}, {"ncz", "3"}, {"Lz", "0.003"}, {"threads", "2"}}},
        {"film 6x5x1", {{"Lx", "0.006"}, {"ncxs", "6"}, {"ncy", "5"}, {"Ly", "0.005"}, {"ncz", "1"}, {"Lz", "1e-6"}}},
        {"stack of 2 tapes", {{"ncz", "3"}, {"ntapes", "2"}, {"nczt", "1"}, {"dtape", "1e-6"}, {"dgap", "1e-6"},
                              {"Lz", "3e-6"}, {"shape", "4"}, {"nscz", "3"}, {"Jol", "1e4"}}},
        {"mirror 5x5x3", {{"Lx", "0.005"}, {"ncxs", "5"}, {"Ly", "0.005"}, {"ncy", "5"}, {"ncz", "3"},
                          {"Lz", "0.003"}, {"symm", "2"}}},
        {"periodic tape 5x4x1", {{"shape", "5"}, {"Lx", "0.005"}, {"ncxs", "5"}, {"ncy", "4"}, {"Ly", "0.004"},
                                 {"ncz", "1"}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const sums_result whole = run_sums(k.set, std::make_shared<fft_sums>());
        const sums_result slab = run_sums(k.set, std::make_shared<slab_fft_sums>());
        for (int d = 0; d < 3; ++d) EXPECT_EQ(slab.dA[d], whole.dA[d]) << "family " << d;  // bitwise
        EXPECT_EQ(slab.field, whole.field);                                               // bitwise
    }
}

TEST(SlabFftSums, BlocksCoverInOrder) {
    // n things in parts: consecutive, the first n % parts one longer, empty
    // parts when there are fewer things than parts.
    const int cases[][2] = {{10, 1}, {10, 3}, {7, 4}, {2, 4}, {97, 4}};
    for (const auto& k : cases) {
        int at = 0;
        for (int r = 0; r < k[1]; ++r) {
            const block_range b = block_of(k[0], k[1], r);
            EXPECT_EQ(b.first, at);
            EXPECT_EQ(b.size(), k[0] / k[1] + (r < k[0] % k[1] ? 1 : 0));
            at = b.last;
        }
        EXPECT_EQ(at, k[0]);
    }
}

TEST(SlabFftSums, MemoryPerRankDividesByTheRanks) {
    // A 40^3 block: the transforms' part (all but the field sums of every
    // cell, which every rank holds) on 4 ranks is within 5 % of a quarter of
    // 1 rank's (the blocks of 80-point axes split evenly; the 41 source
    // planes add one).
    auto c = sc3d_matrix_test::make_state({{"ncxs", "40"}, {"ncy", "40"}, {"ncz", "40"}});
    const double held = 6.0 * c->ncells * 8;
    const double one = static_cast<double>(slab_fft_sums::memory_bytes(*c, 1)) - held;
    const double four = static_cast<double>(slab_fft_sums::memory_bytes(*c, 4)) - held;
    EXPECT_LT(four, 1.05 * one / 4);
    EXPECT_GT(four, one / 4);
}
