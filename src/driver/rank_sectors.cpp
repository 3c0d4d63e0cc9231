#include "driver/rank_sectors.h"

#include <cstdint>
#include <string>
#include <vector>

#include "kernels/assert.h"
#include "solver/solver_model.h"

sector_share share_of(int nsec, int unit, int ranks, int rank) {
    const std::int64_t units = nsec / unit;
    const int first = static_cast<int>(units * rank / ranks) * unit;
    const int last = static_cast<int>(units * (rank + 1) / ranks) * unit;
    return {first, rank + 1 == ranks ? nsec : last};
}

bool shares_sectors(const solver_model& c, int nsec, const communicator& comm) {
    return comm.size() > 1 && nsec > 1 && c.group_rebuilt_from_dT();
}

void exchange_sector_dT(solver_model& c, int nsec, int unit, const communicator& comm) {
    const sector_share mine = share_of(nsec, unit, comm.size(), comm.rank());
    std::vector<double> out;
    for (int s = mine.first; s < mine.last; ++s) c.pack_sector_dT(s, out);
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
        const sector_share theirs = share_of(nsec, unit, comm.size(), r);
        for (int s = theirs.first; s < theirs.last; ++s) in = c.unpack_sector_dT(s, in);
        SC3D_ASSERT(in == end, "rank " + std::to_string(r) + " sent " +
                                   std::to_string(counts[static_cast<std::size_t>(r)]) +
                                   " values of dT, its sectors vary another number of edges");
    }
}
