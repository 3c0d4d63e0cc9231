// The time steps a run goes through, as the writers count them.
#pragma once

#include "driver/class_cube.h"

// The first time step of a run (class_cube::first_step).
inline int run_first_step(const class_cube& c) { return c.first_step(); }

// Steps of the whole run, first step to `step`.
inline int run_total_steps(const class_cube& c) { return c.step - run_first_step(c) + 1; }

// Steps done once step c.it has converged.
inline int run_steps_done(const class_cube& c) { return c.it - run_first_step(c) + 1; }
