// The shares of a group's sectors among ranks: every sector to exactly one
// rank, whatever the counts (a lost sector would never be minimised, a
// doubled one run twice from different states).
#include <gtest/gtest.h>

#include <vector>

#include "driver/rank_sectors.h"

TEST(SectorShare, EverySectorBelongsToExactlyOneRank) {
    struct counts {
        int nsec, unit, ranks;
    };
    // Rows of 11 sectors, single sectors, more ranks than units, one rank.
    const counts cases[] = {{1331, 11, 4}, {1331, 11, 3}, {64, 1, 3}, {5, 1, 8},
                            {27, 3, 2},    {27, 3, 1},    {1, 1, 2}};
    for (const counts& c : cases) {
        std::vector<int> owner(static_cast<std::size_t>(c.nsec), 0);
        for (int r = 0; r < c.ranks; ++r) {
            const sector_share share{c.nsec, c.unit, c.ranks, r};
            for (int q = 0; q < share.count(); ++q)
                for (int s = share.first(q); s < share.last(q); ++s) {
                    ASSERT_GE(s, 0);
                    ASSERT_LT(s, c.nsec);
                    ++owner[static_cast<std::size_t>(s)];
                }
        }
        for (int s = 0; s < c.nsec; ++s)
            EXPECT_EQ(owner[static_cast<std::size_t>(s)], 1)
                << "sector " << s << " of " << c.nsec << ", units of " << c.unit << ", "
                << c.ranks << " ranks";
    }
}
