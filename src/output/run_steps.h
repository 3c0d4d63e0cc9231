// The time steps a run goes through, as the writers count them.
#pragma once

#include "driver/class_cube.h"

// The first time step of a run: 1, or for the pulse waveform (Bamode 1) the
// start of its decay a quarter period in. The same rule as
// class_mcube::first_step(), for writers that see a class_cube.
inline int run_first_step(const class_cube& c) {
    return (c.Bamode == 0 || c.Bamode == 2) ? 1 : static_cast<int>(1 + c.ns / 4.0);
}

// Steps of the whole run, first step to `step`.
inline int run_total_steps(const class_cube& c) { return c.step - run_first_step(c) + 1; }

// Steps done once step c.it has converged.
inline int run_steps_done(const class_cube& c) { return c.it - run_first_step(c) + 1; }
