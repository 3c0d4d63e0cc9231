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
// cells. An edge's entry holds its two values, the steps they were made for,
// each cell's term of them and the version of each cell at the time.
// Versions only grow, so an equal version means that the cell has not
// changed since, and its terms are the very bits a recomputation would
// give; a changed cell's terms are made again and the value summed anew in
// the same order: the choices of the minimisation are those of recomputing
// every value. An accepted step changes four cells, and the edges around
// them share one or two of those: remaking only the changed cells' terms
// takes about a third of the pow() calls of remaking every edge's four.
//
// Race-free under the sector loop: a sector touches the entries of the edges
// it varies, the versions of its own cells, its memo and the dA_seen of its
// edges' surfaces; the sectors of a group are disjoint cell boxes holding
// every cell of the edges they vary, and those edges' surfaces lie strictly
// inside the box along their normal (or on a grid face).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernels/assert.h"

#include "solver/ej_law.h"

// What a trial step reads from one cell: the inputs of the E-J law (all
// that a law can read, solver/ej_law.h) and the cell's stored U, from which
// the trial's change is taken. Compared bit for bit.
struct trial_inputs {
    law_inputs law;
    double U;
};
static_assert(sizeof(trial_inputs) == 9 * sizeof(double), "compared as bytes: no padding");

// The cached dissipation changes of one edge's +h and -h steps, and the
// terms of each of its four cells (slots, in the order of the sum): after an
// accepted step only the slots whose cell has changed are made again.
struct trial_entry {
    double up, un;         // dissipation changes of the steps hp and hn
    double hp, hn;         // the steps they belong to
    double lp[4], ln[4];   // each slot's term of up and un
    std::uint64_t ver[4];  // version of each slot's cell when its terms were made
    unsigned used;         // the slots whose cell lies in the grid (bit q: slot q)
};

// The parts of an edge's magnetic trial value that hold while the step, dt
// and the applied potentials do (the time step `it`): the surface changes d
// of the +h step, the self terms M(s,s) V d / 2, the applied and source
// potential terms and the two mutual terms of the edge's own surfaces. Only
// the dA terms are formed afresh at each trial. The -h step is the +h step
// negated (the steps are exactly opposite): its d, self and potential terms
// are the negated values and its mutual terms the same, to the bit.
struct mag_entry {
    double d[4];
    double self[4];
    double pot[4];
    double mutual[2];
    double h = 0, dt = 0;  // the +h step and dt they were made for
    int it = -1;
    bool regular = false;  // false on the open faces of shape 5: not tabled
};

// A sector's last visit, for telling whether another would change anything.
// Its final pass applied nothing: every trial value was at least `gap`.
// Between visits a trial value moves with the sector's cells (the sum of
// their versions), with the steps, dt and the applied potentials (the time step
// `it`), and otherwise only linearly with the dA of the edge's surfaces,
// which dA_seen holds as they were. While the cells and the key are the same
// and the dA moves cannot lower any trial value by the gap, the next visit's
// single pass would apply nothing either, and is skipped: the state is the
// same, bit for bit. `scale` bounds the terms of a trial value, so that the
// gap stands far above their rounding.
struct sector_memo {
    bool valid = false;
    int box[6] = {0, 0, 0, 0, 0, 0};
    std::uint64_t versions = 0;  // sum of the box's cell versions
    int it = 0;
    double dt = 0;
    double h[6] = {0, 0, 0, 0, 0, 0};
    double gap = 0;
    double scale = 0;
};

// The index range [first, first + count) of one array of the grid (cells,
// an edge or a surface family) that a rank's sectors read: on several MPI
// ranks each rank keeps the trial cache of its own sectors only.
struct index_window {
    std::int64_t first = 0, count = 0;
    bool holds(std::int64_t i) const { return i >= first && i < first + count; }
};

// The windows of every array the trial cache is indexed by.
struct trial_window {
    index_window edges[3];     // X, Y and Z edges
    index_window surfaces[3];  // X, Y and Z surfaces
    index_window cells;
    // Every entry of a grid of these counts.
    static trial_window whole(std::int64_t nedgex, std::int64_t nedgey, std::int64_t nedgez,
                              std::int64_t nsurx, std::int64_t nsury, std::int64_t nsurz,
                              std::int64_t ncells) {
        trial_window w;
        const std::int64_t e[3] = {nedgex, nedgey, nedgez}, s[3] = {nsurx, nsury, nsurz};
        for (int a = 0; a < 3; ++a) w.edges[a] = {0, e[a]}, w.surfaces[a] = {0, s[a]};
        w.cells = {0, ncells};
        return w;
    }
    std::int64_t edge_count() const { return edges[0].count + edges[1].count + edges[2].count; }
    std::int64_t surface_count() const {
        return surfaces[0].count + surfaces[1].count + surfaces[2].count;
    }
};

// A plain pointer and the window's first index, for the hot loops: element
// i of the grid's numbering is base[i - first]. Copied into a loop's
// registers; the window itself is checked in Debug builds.
template <class T>
struct window_view {
    T* base;
    std::int64_t first, count;
    T& operator[](std::int64_t i) const {
        SC3D_DEBUG_ASSERT(i >= first && i < first + count,
                          "trial cache entry " + std::to_string(i) + " outside this rank's window [" +
                              std::to_string(first) + ", " + std::to_string(first + count) + ")");
        return base[i - first];
    }
};

// An array over one window of a grid's numbering, indexed by the grid's
// numbers.
template <class T>
class window_array {
public:
    void assign(const index_window& w, const T& value) {
        window_ = w;
        v_.assign(static_cast<std::size_t>(w.count), value);
    }
    T& operator[](std::int64_t i) { return view()[i]; }
    const T& operator[](std::int64_t i) const { return view()[i]; }
    window_view<T> view() { return {v_.data(), window_.first, window_.count}; }
    window_view<const T> view() const { return {v_.data(), window_.first, window_.count}; }
    const index_window& window() const { return window_; }
    bool holds(std::int64_t i) const { return window_.holds(i); }

private:
    std::vector<T> v_;
    index_window window_;
};

struct trial_cache {
    // The stamp of an entry never made: no sum of versions reaches it.
    static constexpr std::uint64_t never = UINT64_MAX;

    // Over the window of the run's sectors (the whole grid on one rank),
    // indexed by the grid's numbers.
    window_array<trial_entry> x, y, z;    // one entry per edge of each family
    window_array<mag_entry> mag[3];       // per edge of the X, Y and Z family
    window_array<std::uint64_t> version;  // per cell
    window_array<trial_inputs> seen;      // per cell, at its present version

    // Sector visits, per group (the boxes of sector_boxes.group(group)): the
    // memo of each sector, and the dA of each family's surfaces at the last
    // visit of the sector that varies their edges.
    int group = 0;
    std::vector<sector_memo> memo[3];
    window_array<double> dA_seen[3][3];

    void allocate(const trial_window& w) {
        const trial_entry blank{0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, {never, never, never, never}, 0};
        x.assign(w.edges[0], blank);
        y.assign(w.edges[1], blank);
        z.assign(w.edges[2], blank);
        for (int a = 0; a < 3; ++a) mag[a].assign(w.edges[a], mag_entry{});
        version.assign(w.cells, 0);
        seen.assign(w.cells, trial_inputs{});
        for (auto& g : dA_seen)
            for (int a = 0; a < 3; ++a) g[a].assign(w.surfaces[a], 0.0);
    }
    // Before the sectors of group g run: their memos, sized for nsec sectors.
    void enter_group(int g, int nsec) {
        group = g;
        if (memo[g].size() < static_cast<std::size_t>(nsec))
            memo[g].resize(static_cast<std::size_t>(nsec));
    }
    // Bytes per edge, surface and cell, for the memory estimate of a run.
    static constexpr std::int64_t edge_bytes = sizeof(trial_entry) + sizeof(mag_entry);
    static constexpr std::int64_t surface_bytes = 3 * sizeof(double);
    static constexpr std::int64_t cell_bytes = sizeof(trial_inputs) + sizeof(std::uint64_t);
};
