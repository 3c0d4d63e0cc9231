// The parts of a run's state that the result files read, each by a const
// reference: the grid (the configuration as read, the mesh and its records,
// the step's fields, the observation box, the constants and the run
// context), the step (its index, excitation, the results only the files
// report, the phases' wall times), the losses, the operators (expansion
// sectors, the Jc table, the source matrices, the scheme of the sums) and
// the sector layout. No writer sees the matrices' builders, the minimiser,
// the E-J law or the excitation's laws.
#pragma once

#include "grid/grid_model.h"
#include "matrices/operator_state.h"
#include "matrices/sector_layout.h"
#include "solver/step_state.h"

class output_model;

struct run_view {
    const grid_model& grid;
    const step_state& now;
    const loss_state& losses;
    const operators& ops;
    const sector_layout& sectors;
    int first_step;  // the run's first time step (1, or a quarter period in for the pulse)
};

// The same parts, writable: what a resumed run reads back from its
// checkpoint (output/checkpoint.h).
struct run_parts {
    grid_model& grid;
    step_state& now;
    loss_state& losses;
    operators& ops;
    const sector_layout& sectors;
    int first_step;
};

// The same parts read-only.
inline const run_view& as_view(const run_view& v) { return v; }
inline run_view as_view(const run_parts& p) {
    return run_view{p.grid, p.now, p.losses, p.ops, p.sectors, p.first_step};
}

// The parts of `c`.
run_view run_view_of(const output_model& c);
run_parts run_parts_of(output_model& c);
