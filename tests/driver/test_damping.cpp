// The relaxation of the sector sweep: how much of each group's move stays.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "driver/class_cube.h"
#include "solver/level_loop.h"

namespace {

// A bulk whose three families have one edge each, all at dT = 0.
class_cube one_edge_bulk() {
    class_cube c;
    c.cube = 1;
    c.ncx = c.ncy = c.ncz = 2;
    c.threads = 1;
    for (int a = 0; a < 3; ++a) {
        c.edges[a].assign(1, edge_rec{});
        c.fld.edges[a].assign(1, edge_state{});
    }
    return c;
}

}  // namespace

// A group's move is damped by l once, whichever group makes it, so that the
// sweep keeps l of every move; the reference method's damping, measured from
// the start of the iteration after every group, keeps l^3 of a move made in
// the first group, l^2 in the second.
TEST(Damping, EachGroupsMoveIsDampedOnce) {
    const double l = 0.9, move = 8.0;
    for (int mover = 0; mover < 3; ++mover) {
        class_cube once = one_edge_bulk(), every = one_edge_bulk();
        keep_group_base(once.fld, once, once.dT_group, once.threads);
        for (int g = 0; g < 3; ++g) {
            if (g == mover) {
                once.fld.edges[0][0].dT += move;
                every.fld.edges[0][0].dT += move;
            }
            damp_group(once.fld, once, once.dT_group, l, once.threads);
            damp_iteration(every.fld, every, l, every.threads);
        }
        // Products of a few doubles: equal to rounding.
        EXPECT_DOUBLE_EQ(once.fld.edges[0][0].dT, l * move) << "group " << mover;
        EXPECT_DOUBLE_EQ(every.fld.edges[0][0].dT, std::pow(l, 3 - mover) * move) << "group " << mover;
    }
}
