// The time steps a run goes through, as the writers count them.
#pragma once

#include "output/output_model.h"

// The first time step of a run (output_model::first_step).
inline int run_first_step(const output_model& c) { return c.first_step(); }

// Steps of the whole run, first step to `step`.
inline int run_total_steps(const output_model& c) { return c.step - run_first_step(c) + 1; }

// Steps done once step c.it has converged.
inline int run_steps_done(const output_model& c) { return c.it - run_first_step(c) + 1; }

// Whether the field files (and the VTK grids) are written at step c.it: a
// multiple of the save interval (none for an interval of 0), or the last step.
inline bool is_saved_step(const output_model& c) {
    return c.it == c.step || (c.output.save_every > 0 && c.it % c.output.save_every == 0);
}
