// The dissipation changes of the trial steps, kept from one sector visit to
// the next.
//
// The dissipation change of a +h or -h step on an edge reads the step (h,
// the edge's length and face areas) and four cells: their current J + dJ,
// stored U, Jc, n and field. Late in a level most cells no longer change
// from one iteration to the next, and recomputing those values (eight pow()
// per edge) at every visit of a sector was most of the minimisation's time.
//
// Every cell carries a version, raised whenever what a trial reads from it
// changes: at the start of a sector visit, by comparing the cell bit for bit
// with what was seen last, and at every accepted step, for the step's four
// cells. An edge's entry holds its two values, the steps they were made for
// and the sum of its cells' versions at the time. Versions only grow, so an
// equal sum means that no cell has changed since, and the cached value is
// the very bits a recomputation would give: the choices of the minimisation
// are those of recomputing every value.
//
// Race-free under the sector loop: a sector touches the entries of the edges
// it varies and the versions of its own cells, and the sectors of a group
// are disjoint cell boxes holding every cell of the edges they vary.
#pragma once

#include <cstdint>
#include <vector>

// What a trial step reads from one cell.
struct trial_inputs {
    double J[3];
    double U, Jc, N;
    double B[3];
};

// The cached dissipation changes of one edge's +h and -h steps.
struct trial_entry {
    double up, un;        // dissipation changes of the steps hp and hn
    double hp, hn;        // the steps they belong to
    std::uint64_t stamp;  // sum of the cell versions they were made with
};

struct trial_cache {
    // The stamp of an entry never made: no sum of versions reaches it.
    static constexpr std::uint64_t never = UINT64_MAX;

    std::vector<trial_entry> x, y, z;    // one entry per edge of each family
    std::vector<std::uint64_t> version;  // per cell
    std::vector<trial_inputs> seen;      // per cell, at its present version

    void allocate(std::int64_t nedgex, std::int64_t nedgey, std::int64_t nedgez,
                  std::int64_t ncells) {
        const trial_entry blank{0, 0, 0, 0, never};
        x.assign(static_cast<std::size_t>(nedgex), blank);
        y.assign(static_cast<std::size_t>(nedgey), blank);
        z.assign(static_cast<std::size_t>(nedgez), blank);
        version.assign(static_cast<std::size_t>(ncells), 0);
        seen.assign(static_cast<std::size_t>(ncells), trial_inputs{});
    }
    // Bytes per edge and per cell, for the memory estimate of a run.
    static constexpr std::int64_t edge_bytes = sizeof(trial_entry);
    static constexpr std::int64_t cell_bytes = sizeof(trial_inputs) + sizeof(std::uint64_t);
};
