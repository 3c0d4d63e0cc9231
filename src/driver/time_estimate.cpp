#include "driver/time_estimate.h"

#include <algorithm>
#include <cmath>

#include "driver/case_report.h"
#include "driver/class_cube.h"

namespace {

// Fitted to the cube case (a block in a field along z, tolJ 1e-3, 3-cell
// sectors, FFT sums, one thread) over a whole cycle of 50 steps:
//
//   cells   iterations per step   s per cell and iteration
//   16^3    12                    4.0e-6
//   32^3    28                    4.1e-6
//   48^3    46.5                  4.6e-6
//
// the iterations as the cells along an edge to the power 1.23, the cost of
// one as its power 0.12 (the FFT's n log n and the caches).
constexpr double k_iterations_16 = 12, k_iterations_power = 1.23;
constexpr double k_cost_16 = 4.0e-6, k_cost_power = 0.12;

// tolJ sets the levels of a step, each ten times finer: over the first 10
// steps of a 16 x 16 x 4 block the iterations were 75, 147 and 294 at
// tolJ 1e-2, 1e-3 and 1e-4, about a factor 2 a level.
double tolerance_factor(double tolJ) {
    const double levels = std::log10(1 / std::max(tolJ, 1e-12));
    return std::pow(2.0, levels - 3);
}

// Flat cells hand a change on more slowly: the same block with cells 10
// and 100 times wider than high took 2.06 and 1.6 times the iterations
// (303 and 235 against 147); 1.5 and 2 hold both within a factor 1.4.
double aspect_factor(double aspect) {
    return 1 + 0.5 * std::min(std::log10(std::max(aspect, 1.0)), 2.0);
}

// The direct sums cost per iteration what the rebuild and the field of every
// pair of surfaces cost: 225 ms at 16^3 (55 us per cell, against the FFT's
// 4), growing as the cells to the power 0.92 per cell.
double sums_factor(const class_cube& c) {
    if (std::string(sums_name(c)) != "direct sums") return 1;
    return 1 + 13.7 * std::pow(c.ncells / 4096.0, 0.92);
}

}  // namespace

time_estimate estimate_time(const class_cube& c, int steps) {
    const double edge = std::max({c.ncx, c.ncy, c.ncz}) / 16.0;
    time_estimate t;
    t.iterations_per_step = k_iterations_16 * std::pow(edge, k_iterations_power) *
                            tolerance_factor(c.tolJ) * aspect_factor(iteration_aspect(c));
    t.seconds_per_cell_iteration = k_cost_16 * std::pow(edge, k_cost_power) * sums_factor(c);
    t.seconds = t.iterations_per_step * t.seconds_per_cell_iteration * c.ncells * steps;
    return t;
}
