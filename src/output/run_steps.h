// The time steps a run goes through, as the writers count them.
#pragma once

#include "output/run_view.h"

// The first time step of a run.
inline int run_first_step(const run_view& c) { return c.first_step; }

// Steps of the whole run, first step to `step`.
inline int run_total_steps(const run_view& c) { return c.grid.step - run_first_step(c) + 1; }

// Steps done once step c.now.it has converged.
inline int run_steps_done(const run_view& c) { return c.now.it - run_first_step(c) + 1; }

// Whether the field files (and the VTK grids) are written at step c.now.it: a
// multiple of the save interval (none for an interval of 0), or the last step.
inline bool is_saved_step(const run_view& c) {
    const int every = c.grid.output.save_every;
    return c.now.it == c.grid.step || (every > 0 && c.now.it % every == 0);
}
