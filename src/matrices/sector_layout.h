// The cell boxes of the sectors of the three groups, fixed once the sector
// sizes and shifts are: every sector of a group is one box of cells, the
// boxes of a group disjoint. Built by operator_model::cal_sectors and read,
// never changed, by the minimisation, the dA rebuild and the listing.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// Cells i0..i1 x j0..j1 x k0..k1, bounds included (the sector code's
// convention; grid/mesh.h's `box` is half-open). It may be empty along an
// axis (last = first - 1): the leading block of a shifted group whose shift
// is 0.
struct cell_range {
    int i0 = 0, i1 = 0, j0 = 0, j1 = 0, k0 = 0, k1 = 0;
};

class sector_layout {
public:
    sector_layout() = default;
    // The boxes of groups 0, 1 and 2 in sector order.
    explicit sector_layout(std::vector<std::vector<cell_range>> groups)
        : groups_(std::move(groups)) {}

    int groups() const { return static_cast<int>(groups_.size()); }
    int sectors(int g) const { return static_cast<int>(groups_[static_cast<std::size_t>(g)].size()); }
    const cell_range& box(int g, int s) const {
        return groups_[static_cast<std::size_t>(g)][static_cast<std::size_t>(s)];
    }
    const std::vector<cell_range>& group(int g) const {
        return groups_[static_cast<std::size_t>(g)];
    }

private:
    std::vector<std::vector<cell_range>> groups_;
};
