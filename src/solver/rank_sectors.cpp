#include "solver/rank_sectors.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "kernels/assert.h"
#include "matrices/potential_sums.h"
#include "solver/solver_model.h"

namespace {

using i64 = std::int64_t;

int first_of(const cell_range& b, int axis) { return axis == 0 ? b.i0 : (axis == 1 ? b.j0 : b.k0); }

i64 cells_of(const cell_range& b) {
    return std::max(0, b.i1 - b.i0 + 1) * static_cast<i64>(std::max(0, b.j1 - b.j0 + 1)) *
           std::max(0, b.k1 - b.k0 + 1);
}

bool group_shared(const solver_model& c, int g, int ranks) {
    return ranks > 1 && c.sector_boxes.sectors(g) > 1 && c.group_rebuilt_from_dT();
}

// The layers along `axis` on which a sector of a shared group starts.
int start_layers(const solver_model& c, int axis, int ranks) {
    std::vector<char> starts(static_cast<std::size_t>(c.cells_along(axis)), 0);
    for (int g = 0; g < c.sector_boxes.groups(); ++g)
        if (group_shared(c, g, ranks))
            for (const cell_range& b : c.sector_boxes.group(g))
                if (cells_of(b) > 0) starts[static_cast<std::size_t>(first_of(b, axis))] = 1;
    return static_cast<int>(std::count(starts.begin(), starts.end(), 1));
}

}  // namespace

int rank_slabs::owner(int layer) const {
    // The last rank whose slab starts at or before the layer (later ranks
    // with empty slabs start there too).
    const auto at = std::upper_bound(first.begin(), first.end() - 1, layer);
    return static_cast<int>(at - first.begin()) - 1;
}

rank_slabs cut_slabs(const solver_model& c, int ranks) {
    rank_slabs s;
    s.axis = 2;
    for (int a : {1, 0})
        if (start_layers(c, a, ranks) > start_layers(c, s.axis, ranks)) s.axis = a;
    const int layers = c.cells_along(s.axis);
    std::vector<i64> weight(static_cast<std::size_t>(layers), 0);
    for (int g = 0; g < c.sector_boxes.groups(); ++g)
        if (group_shared(c, g, ranks))
            for (const cell_range& b : c.sector_boxes.group(g))
                weight[static_cast<std::size_t>(first_of(b, s.axis))] += cells_of(b);
    i64 total = 0;
    for (i64 w : weight) total += w;
    // Rank r starts at the first layer with r / ranks of the weight before it.
    s.first.assign(static_cast<std::size_t>(ranks) + 1, layers);
    s.first[0] = 0;
    i64 before = 0;
    int r = 1;
    for (int l = 0; l < layers && r < ranks; ++l) {
        while (r < ranks && before * ranks >= static_cast<i64>(r) * total) s.first[static_cast<std::size_t>(r++)] = l;
        before += weight[static_cast<std::size_t>(l)];
    }
    return s;
}

rank_sectors::rank_sectors(const solver_model& c, const communicator& comm)
    : rank_(comm.rank()), ranks_(comm.size()) {
    slabs_ = cut_slabs(c, ranks_);
    for (int g = 0; g < c.sector_boxes.groups(); ++g) {
        shared_[g] = group_shared(c, g, ranks_);
        const std::vector<cell_range>& boxes = c.sector_boxes.group(g);
        by_rank_[g].assign(static_cast<std::size_t>(shared_[g] ? ranks_ : 1), {});
        for (int s = 0; s < static_cast<int>(boxes.size()); ++s) {
            const int r = shared_[g] ? slabs_.owner(first_of(boxes[static_cast<std::size_t>(s)], slabs_.axis)) : 0;
            by_rank_[g][static_cast<std::size_t>(r)].push_back(s);
        }
    }
}

namespace {

// Widens `w` to the index range of the box lo..hi (bounds included, each
// clamped to the array's extent `dim`) in a numbering i + A (j + B k).
void widen(index_window& w, bool& any, const int* lo, const int* hi, const int* dim) {
    int a[3], b[3];
    for (int d = 0; d < 3; ++d) {
        a[d] = std::clamp(lo[d], 0, dim[d] - 1);
        b[d] = std::clamp(hi[d], 0, dim[d] - 1);
    }
    auto index = [dim](const int* p) {
        return p[0] + static_cast<i64>(dim[0]) * (p[1] + static_cast<i64>(dim[1]) * p[2]);
    };
    const i64 first = index(a), last = index(b);
    if (!any) {
        w = {first, last - first + 1};
        return;
    }
    const i64 end = std::max(w.first + w.count, last + 1);
    w.first = std::min(w.first, first);
    w.count = end - w.first;
}

}  // namespace

// What a sector of box b reads of the cache: the cells of the box, the edges
// it varies and their surfaces, all within the nodes b.i0 .. b.i1 + 1 (and
// so along j and k; the surfaces beyond an open face of shape 5 are never
// read).
trial_window trial_window_of(const solver_model& c, const rank_sectors& share, int rank) {
    trial_window w = trial_window::whole(c.nedgex, c.nedgey, c.nedgez, c.nsurx, c.nsury,
                                         c.nsurz, c.ncells);
    if (share.ranks() == 1) return w;
    if (rank < 0) rank = share.rank();
    bool any = false;
    for (int g = 0; g < c.sector_boxes.groups(); ++g)
        for (int s : share.of(g, rank)) {
            const cell_range& b = c.sector_boxes.box(g, s);
            if (cells_of(b) == 0) continue;
            const int lo[3] = {b.i0, b.j0, b.k0};
            const int cell_hi[3] = {b.i1, b.j1, b.k1};
            const int node_hi[3] = {b.i1 + 1, b.j1 + 1, b.k1 + 1};
            const int cells[3] = {c.ncx, c.ncy, c.ncz};
            widen(w.cells, any, lo, cell_hi, cells);
            for (int f = 0; f < 3; ++f) {
                const int ed[3] = {c.edge_dim(f, 0), c.edge_dim(f, 1), c.edge_dim(f, 2)};
                const int sd[3] = {c.surface_dim(f, 0), c.surface_dim(f, 1), c.surface_dim(f, 2)};
                widen(w.edges[f], any, lo, node_hi, ed);
                widen(w.surfaces[f], any, lo, node_hi, sd);
            }
            any = true;
        }
    if (!any) return trial_window{};  // no sector on this rank
    // A family whose edges carry no T is never varied, and a surface family
    // is read only through the edges around it (a Z-edge reads X- and
    // Y-surfaces): a film's in-plane edges and its Z-surfaces, whose node
    // layers k = 0 and 1 would otherwise span the whole numbering.
    for (int f = 0; f < 3; ++f) {
        if (!c.carries_T(f)) w.edges[f] = {};
        const bool read = c.carries_T((f + 1) % 3) || c.carries_T((f + 2) % 3);
        if (!read) w.surfaces[f] = {};
    }
    return w;
}

bool rebuilds_for_readers(const solver_model& c, const rank_sectors& share) {
    return share.ranks() > 1 && c.sw.symmetry == sector_symmetry::shifted_groups &&
           c.ctx.options.level_iteration == "sweeps" && !c.ctx.options.reference;
}

void tell_group_readers(solver_model& c, const rank_sectors& share) {
    std::vector<trial_window> w;
    for (int r = 0; r < share.ranks(); ++r) w.push_back(trial_window_of(c, share, r));
    for (int d = 0; d < 3; ++d) {
        std::vector<i64> first, last;
        for (const trial_window& x : w) {
            first.push_back(x.surfaces[d].first);
            last.push_back(x.surfaces[d].first + x.surfaces[d].count);
        }
        c.sums().set_group_readers(d, std::move(first), std::move(last));
    }
}

bool remakes_dJ_for_readers(const solver_model& c, const rank_sectors& share) {
    return rebuilds_for_readers(c, share) && c.law.constant_jc();
}

void own_dJ_surfaces(solver_model& c, const rank_sectors& share, i64* first, i64* last) {
    const trial_window w = trial_window_of(c, share);
    for (int d = 0; d < 3; ++d) {
        i64 lo = 0, hi = 0;
        c.sums().source_surfaces(c, d, lo, hi);
        const index_window& s = w.surfaces[d];
        if (s.count > 0 && hi > lo) {
            first[d] = std::min(lo, s.first);
            last[d] = std::max(hi, s.first + s.count);
        } else {
            first[d] = s.count > 0 ? s.first : lo;
            last[d] = s.count > 0 ? s.first + s.count : hi;
        }
    }
}

namespace {

// The sectors of group g that rank r runs and where each one's dT begins
// in that rank's part (the last place: the part's length).
void sector_offsets(const solver_model& c, const rank_sectors& share, int g, int r,
                    std::vector<i64>& at) {
    const std::vector<int>& mine = share.of(g, r);
    at.assign(mine.size() + 1, 0);
    for (std::size_t q = 0; q < mine.size(); ++q)
        at[q + 1] = at[q] + c.minimiser.sector_dT_count(c, mine[q]);
}

}  // namespace

// Packed and unpacked sector by sector in parallel (the sectors' edges are
// disjoint): each copies the same values into the same places.
void exchange_sector_dT(solver_model& c, const rank_sectors& share, int g,
                        const communicator& comm) {
    std::vector<i64> at;
    const std::vector<int>& own = share.of(g, comm.rank());
    sector_offsets(c, share, g, comm.rank(), at);
    std::vector<double> out(static_cast<std::size_t>(at.back()));
    const int n_own = static_cast<int>(own.size());
#pragma omp parallel for schedule(static) num_threads(std::max(1, c.threads))
    for (int q = 0; q < n_own; ++q)
        c.minimiser.pack_sector_dT(c, own[static_cast<std::size_t>(q)], out.data() + at[static_cast<std::size_t>(q)]);
    std::vector<double> all;
    std::vector<int> counts;
    comm.allgatherv(out, all, counts);
    i64 from = 0;
    for (int r = 0; r < comm.size(); ++r) {
        const i64 part = counts[static_cast<std::size_t>(r)];
        if (r != comm.rank()) {
            sector_offsets(c, share, g, r, at);
            SC3D_ASSERT(at.back() == part, "rank " + std::to_string(r) + " sent " +
                                               std::to_string(part) +
                                               " values of dT, its sectors vary another number of edges");
            const std::vector<int>& theirs = share.of(g, r);
            const int n = static_cast<int>(theirs.size());
            const double* in = all.data() + from;
#pragma omp parallel for schedule(static) num_threads(std::max(1, c.threads))
            for (int q = 0; q < n; ++q)
                c.minimiser.unpack_sector_dT(c, theirs[static_cast<std::size_t>(q)], in + at[static_cast<std::size_t>(q)]);
        }
        from += part;
    }
}
