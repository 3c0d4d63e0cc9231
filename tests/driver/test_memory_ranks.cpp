// The memory guard per rank: a run refused on its ranks names the rank
// count whose ranks fit, and that count is the smallest that does; a run
// whose whole-held parts alone exceed the limit is told that more ranks do
// not help.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "driver/memory_model.h"
#include "state_util.h"

namespace {

std::int64_t need(const class_cube& c, int ranks) { return total_bytes(memory_parts(c, ranks)); }

}  // namespace

TEST(MemoryRanks, RefusalNamesTheSmallestRankCountThatFits) {
    // A 32^3 block: its FFT transforms divide among the ranks, the records
    // and caches do not.
    sc3d_test::input_file in;
    in.set("ncxs", "32").set("ncy", "32").set("ncz", "32");
    auto c = sc3d_test::geometry_state(in);
    const std::int64_t one = need(*c, 1), many = need(*c, 1 << 20);
    ASSERT_LT(many, one);
    memory_limit lim;
    lim.what = "the machine's available memory";
    lim.bytes = (one + many) / 2;
    const memory_verdict v = check_memory(*c, lim);
    ASSERT_TRUE(v.entry);
    const std::size_t at = v.expected.find("run on ");
    ASSERT_NE(at, std::string::npos) << v.expected;
    const int ranks = std::atoi(v.expected.c_str() + at + 7);
    EXPECT_GT(ranks, 1) << v.expected;
    EXPECT_LE(need(*c, ranks), lim.bytes);
    EXPECT_GT(need(*c, ranks - 1), lim.bytes);

    lim.bytes = many - 1;
    const memory_verdict none = check_memory(*c, lim);
    ASSERT_TRUE(none.entry);
    EXPECT_NE(none.expected.find("more MPI ranks do not bring it under"), std::string::npos)
        << none.expected;
}
