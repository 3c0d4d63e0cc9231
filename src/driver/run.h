// The whole run: configuration, geometry, matrices, set-up, time loop.
#pragma once

#include "driver/class_cube.h"

// Runs the program in the current directory with the results in the data
// folder of `ctx`; returns the exit status. Throws config_error for an
// unusable configuration and io_error when a result file cannot be written.
int sc3d_run(const run_context& ctx = run_context{});
