// The sectors of a group shared among the ranks of a run. Every rank holds
// the whole state; each sector of a group belongs to one rank, which runs
// it; after the group the ranks exchange the dT of the edges their sectors
// vary, so that every rank holds the state one rank would have, to the bit
// (the sectors of a group are independent: each reads and writes only its
// own box, and dJ and dA are made again from dT after the group).
#pragma once

#include "kernels/communicator.h"

class solver_model;

// Sectors [first, last) of a group, in whole units (a row of sectors along
// x, or one sector) so that a rank's threads keep the units they would have.
struct sector_share {
    int first = 0, last = 0;
};

// The share of rank `rank` of `ranks` among `nsec` sectors taken `unit` at
// a time: contiguous, the units split as evenly as they go.
sector_share share_of(int nsec, int unit, int ranks, int rank);

// Whether the sectors of the present group are shared out: more than one
// rank and one sector, and a group whose result dT alone carries.
bool shares_sectors(const solver_model& c, int nsec, const communicator& comm);

// After rank `comm.rank()` ran its share of the `nsec` sectors: every rank's
// dT of its sectors' edges to every other rank.
void exchange_sector_dT(solver_model& c, int nsec, int unit, const communicator& comm);
