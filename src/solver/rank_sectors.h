// The sectors of a group shared among the ranks of a run. The grid is cut
// into slabs of cell layers, one per rank; each sector of a group belongs to
// the rank whose slab holds its first cell layer, and runs there; after the
// group the ranks exchange the dT of the edges their sectors vary, so that
// every rank holds the state one rank would have, to the bit (the sectors of
// a group are independent: each reads and writes only its own box, and dJ
// and dA are made again from dT after the group). A rank keeps the trial
// cache of its own sectors only: the cells, edges and surfaces of its slab
// and of the layers its last sectors reach beyond it.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/communicator.h"
#include "solver/trial_cache.h"

class solver_model;
struct cell_range;

// The cut of the cell layers along `axis` into one slab per rank: rank r
// holds the layers [first[r], first[r + 1]) (empty when equal).
struct rank_slabs {
    int axis = 2;
    std::vector<int> first{0, 1};
    int ranks() const { return static_cast<int>(first.size()) - 1; }
    int owner(int layer) const;
};

// The slabs of `ranks` ranks: along z, or along y when the sectors start on
// more layers of y than of z (a tape, one cell thick; a stack, whose z is
// one sector), or along x when only x is cut into sectors. Balanced by the
// cells of the shared groups' sectors that start on each layer.
rank_slabs cut_slabs(const solver_model& c, int ranks);

// Which rank runs which sector of each group.
class rank_sectors {
public:
    rank_sectors() = default;
    rank_sectors(const solver_model& c, const communicator& comm);
    // Whether group g's sectors are shared out: more than one rank and one
    // sector, and a group whose result dT alone carries. A group that is not
    // runs every sector on every rank.
    bool shared(int g) const { return shared_[g]; }
    // The sectors of group g that rank r runs, in sector order.
    const std::vector<int>& of(int g, int r) const {
        return by_rank_[g][static_cast<std::size_t>(shared_[g] ? r : 0)];
    }
    const rank_slabs& slabs() const { return slabs_; }
    int rank() const { return rank_; }
    int ranks() const { return ranks_; }

private:
    rank_slabs slabs_;
    bool shared_[3] = {false, false, false};
    std::vector<std::vector<int>> by_rank_[3];
    int rank_ = 0, ranks_ = 1;
};

// The window of the trial cache that rank `rank`'s sectors read (this
// rank's by default): the whole grid on one rank.
trial_window trial_window_of(const solver_model& c, const rank_sectors& share, int rank = -1);

// Whether the dA rebuilds inside a sweep may give each rank only the dA its
// sectors read: several ranks, shifted groups (every surface is a target),
// the plain sweeps (the accelerated methods read the whole grid's dA after
// a group). The rebuild after a sweep's last group is whole.
bool rebuilds_for_readers(const solver_model& c, const rank_sectors& share);

// Tells the whole-grid sums the surfaces every rank's sectors read.
void tell_group_readers(solver_model& c, const rank_sectors& share);

// Whether inside a sweep each rank may remake dJ only where it reads it
// (own_dJ_surfaces): as rebuilds_for_readers, and a Jc that needs no field
// (the field of the cells, between groups, would read every surface's dJ).
bool remakes_dJ_for_readers(const solver_model& c, const rank_sectors& share);

// The surfaces [first[d], last[d]) of each family whose dJ this rank reads
// inside a sweep: those of its sectors and the planes of its sums.
void own_dJ_surfaces(solver_model& c, const rank_sectors& share, std::int64_t* first,
                     std::int64_t* last);

// After this rank ran its sectors of group g: every rank's dT of its
// sectors' edges to every other rank.
void exchange_sector_dT(solver_model& c, const rank_sectors& share, int g,
                        const communicator& comm);
