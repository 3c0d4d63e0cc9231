#include "driver/level_tolerance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "driver/class_cube.h"
#include "driver/grid_error.h"

namespace {

// The last step is tolJ of the first, which moves a face's J by about Jc:
// a fixed resolution of J, coarse wherever the step changes J by little
// (a small amplitude, a short time step).
class of_first_step final : public level_tolerance {
public:
    explicit of_first_step(double tol) : tol_(tol) {}
    bool refine(const class_cube&, double h, double ht0) const override {
        return h > ht0 * tol_ + ht0 * tol_ / 10;
    }
    double ratio() const override { return 10; }
    double value() const override { return tol_; }
    bool follows_change() const override { return false; }
    // It depends on the grid and the time step as much as on tolJ.
    double loss_error() const override { return -1; }

private:
    double tol_;
};

// Largest |dT| of the carrying edges: the step's change of T so far.
double largest_change(const class_cube& c) {
    double m = 0;
    auto scan = [&](const std::vector<edge_state>& edges) {
        const int ne = static_cast<int>(edges.size());
        const edge_state* __restrict e = edges.data();
#pragma omp parallel for schedule(static) num_threads(c.threads) reduction(max : m)
        for (int q = 0; q < ne; ++q) m = std::max(m, std::fabs(e[q].dT));
    };
    if (c.carries_T(2)) scan(c.fld.edges[2]);
    if (c.carries_T(0)) scan(c.fld.edges[0]);
    if (c.carries_T(1)) scan(c.fld.edges[1]);
    return m;
}

// The loss per cycle moves by at most this times the tolerance from its
// limit as the tolerance goes to zero (README, "How accurate is the loss").
constexpr double tol_error_per_tol = 0.5;

// Below this share of the first step a step's change is nothing to
// resolve: a step without excitation ends after its first levels. It also
// keeps the last level's step at 1e-8 of the first or more whatever tolJ
// is set (the stop comes at a step between a hundredth and a tenth of the
// target): finer steps fall under the rounding of the potentials and the
// level never meets its test.
constexpr double floor_share = 1e-6;

// How the levels' steps fall and where the last one lands: a level's step
// over the next's, and the share of the target the last step stays within.
struct level_ladder {
    double ratio, landing;
};

// Tenfold levels ended at the target: the last step lands anywhere from
// 0.11 to 1.1 of it (0.35 in the logarithmic mean).
constexpr level_ladder tenfold{10, 1};

// On a film, threefold levels ended at 0.55 of the target, so that the last
// step lands from 0.2 to 0.6 of it: the same mean, never coarser. A level
// begins where the coarser one came to rest, on its lattice, and its sweeps
// move the state on by single steps of its lattice until no edge moves by
// more than one: its work grows with the ratio of its step to the last
// one's, the number of levels with one over its logarithm. On the
// benchmark tape (12 mm, n = 25, 60 steps, one thread, pinned, side by
// side) 0.2, 0.5 and 0.9 Ic took 5.2, 7.2 and 12.6 s of CPU with the
// tenfold levels and 3.8, 5.7 and 10.9 s with these, the loss -0.24,
// -0.51, -0.21 % and -0.18, -0.44, -0.41 % from the strip's integral
// equation. Ended at the target (landing from 0.37 to 1.1 of it) they were
// faster still (3.4, 4.9, 9.3 s) but coarser. A bulk keeps the tenfold
// levels: the tape of two cells through its thickness of
// Run.ThinBulkTapeFinishesAndLosesWhatTheFilmDoes (tolJ 1e-3, coinciding
// sector groups along z, levels that circle) lost 6 % less than its film
// with these, 1.3 % with the tenfold ones.
constexpr level_ladder threefold{3, 0.55};

// The last step is tol of the step's largest change of T, measured after
// every level (it is known to within that level's step): a step that
// changes the current by little is resolved as finely, relative to its
// change, as one that changes it by much, and a shorter time step gets a
// finer lattice with its smaller change.
class of_change final : public level_tolerance {
public:
    of_change(double tol, level_ladder ladder) : tol_(tol), ladder_(ladder) {}
    bool refine(const class_cube& c, double h, double ht0) const override {
        const double target = std::max(tol_ * largest_change(c), floor_share * ht0);
        return ladder_.ratio * h > ladder_.landing * (target + target / 10);
    }
    double ratio() const override { return ladder_.ratio; }
    double value() const override { return tol_; }
    bool follows_change() const override { return true; }
    double loss_error() const override { return tol_error_per_tol * tol_; }

private:
    double tol_;
    level_ladder ladder_;
};

// The smallest cell's size over the mean along the axis of most contrast:
// 1 on a uniform grid. The step of T resolves J to about step / width, so
// on a grid graded toward a film's edges a step that resolves the middle
// cells leaves the narrow edge cells, where the front lies, as many times
// coarser. On the periodic-tape template (81 cells, edge cell then 0.25 of
// the mean) a tape at half its characteristic field read 7.6 % low with the
// chosen 3e-3 and 0.03 % from the strip's integral equation at 1e-5; its
// edge cell is now 0.126 of the mean (grid/edge_grading.h).
double narrowest_cell_share(const class_cube& c) {
    if (c.sw.mesh == mesh_kind::uniform) return 1;
    double share = 1;
    for (int a = 0; a < 3; ++a) {
        const int n = c.cells_along(a);
        if (n < 2) continue;
        double lo = 0, smallest = 0;
        for (int i = 1; i <= n; ++i) {
            const int ijk[3] = {a == 0 ? i : 0, a == 1 ? i : 0, a == 2 ? i : 0};
            const double x = c.xnode_rc(ijk[0], ijk[1], ijk[2], a);
            if (i == 1 || x - lo < smallest) smallest = x - lo;
            lo = x;
        }
        const double mean = (lo - c.xnode_rc(0, 0, 0, a)) / n;
        if (mean > 0) share = std::min(share, smallest / mean);
    }
    return share;
}

// A film in a field normal to it needs a tenth of the tolerance: the
// periodic-tape template (101 graded cells) at half the characteristic
// field read the strip's integral equation +1.16 % high at the scaled 3.7e-4,
// +0.33 % at 1e-4, 0.00 % at 3.7e-5 and -0.09 % at 1e-5 (120 steps instead
// of 60 at 3.7e-4: +1.30 %), where a transport current's loss moved by 0.1 %
// from 3.7e-4 to 3.7e-5 (0.15 and 0.2 Ic). The run takes 1.5 times as long.
double film_in_field_share(const class_cube& c) {
    return film_in_normal_field(c) ? 0.1 : 1;
}

}  // namespace

double auto_tolerance() { return 3e-3; }

std::unique_ptr<level_tolerance> make_level_tolerance(const class_cube& c) {
    // tolJ = 0 under --reference: the table's former default, 1e-3.
    if (c.ctx.options.reference) return std::make_unique<of_first_step>(c.tolJ > 0 ? c.tolJ : 1e-3);
    const level_ladder ladder = c.ncz == 1 ? threefold : tenfold;  // a film: one cell thick
    if (c.tolJ > 0) return std::make_unique<of_change>(c.tolJ, ladder);
    return std::make_unique<of_change>(
        auto_tolerance() * narrowest_cell_share(c) * film_in_field_share(c), ladder);
}
