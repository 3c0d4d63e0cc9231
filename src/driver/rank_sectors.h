// The sectors of a group shared among the ranks of a run. Every rank holds
// the whole state; each sector of a group belongs to one rank, which runs
// it; after the group the ranks exchange the dT of the edges their sectors
// vary, so that every rank holds the state one rank would have, to the bit
// (the sectors of a group are independent: each reads and writes only its
// own box, and dJ and dA are made again from dT after the group).
#pragma once

#include "kernels/communicator.h"

class solver_model;

// The units of a group (a row of sectors along x, or one sector: the units
// of a rank's threads) dealt out in turn: unit u to rank u % ranks. Dealt,
// not cut into blocks: the work of a sector depends on where it lies (a
// block in a field works first at its faces), and rows from every part of
// the grid even out the ranks' shares.
struct sector_share {
    int nsec, unit, ranks, rank;
    int units() const { return nsec / unit; }
    // The units of this rank: rank, rank + ranks, ...
    int count() const { return units() > rank ? (units() - rank + ranks - 1) / ranks : 0; }
    int unit_at(int q) const { return rank + q * ranks; }
    // Sectors [first, last) of the q-th unit of this rank; the last unit
    // takes what is left of nsec.
    int first(int q) const { return unit_at(q) * unit; }
    int last(int q) const { return unit_at(q) + 1 == units() ? nsec : first(q) + unit; }
};

// Whether the sectors of the present group are shared out: more than one
// rank and one sector, and a group whose result dT alone carries.
bool shares_sectors(const solver_model& c, int nsec, const communicator& comm);

// After this rank ran its share: every rank's dT of its sectors' edges to
// every other rank.
void exchange_sector_dT(solver_model& c, const sector_share& mine, const communicator& comm);
