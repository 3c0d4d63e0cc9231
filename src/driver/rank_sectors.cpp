/*
 * Passes the dT that each rank computed for its own sectors to all the others. Packing and
 * unpacking walk units and sectors in the same order, so the values travel without any index. The
 * exchange is collective: every rank of the communicator must enter it.
 */
#include "driver/rank_sectors.h"

#include <string>
#include <vector>

#include "kernels/assert.h"
#include "solver/solver_model.h"

bool shares_sectors(const solver_model& c, int nsec, const communicator& comm) {
    return comm.size() > 1 && nsec > 1 && c.group_rebuilt_from_dT();
}

void exchange_sector_dT(solver_model& c, const sector_share& mine, const communicator& comm) {
    std::vector<double> out;
    for (int q = 0; q < mine.count(); ++q)
        for (int s = mine.first(q); s < mine.last(q); ++s) c.pack_sector_dT(s, out);
    std::vector<double> all;
    std::vector<int> counts;
    comm.allgatherv(out, all, counts);
    const double* in = all.data();
    for (int r = 0; r < comm.size(); ++r) {
        const double* const end = in + counts[static_cast<std::size_t>(r)];
        if (r == comm.rank()) {
            in = end;
            continue;
        }
        // The sender's share follows from its rank alone: with 7 sectors, units of 2 and 2 ranks,
        // rank 0 sent sectors 0, 1, 4, 5, 6 and rank 1 sent 2, 3.
        const sector_share theirs{mine.nsec, mine.unit, mine.ranks, r};
        for (int q = 0; q < theirs.count(); ++q)
            for (int s = theirs.first(q); s < theirs.last(q); ++s) in = c.unpack_sector_dT(s, in);
        SC3D_ASSERT(in == end, "rank " + std::to_string(r) + " sent " +
                                   std::to_string(counts[static_cast<std::size_t>(r)]) +
                                   " values of dT, its sectors vary another number of edges");
    }
}
