// The whole run: configuration, geometry, matrices, set-up, time loop.
#pragma once

#include "driver/class_cube.h"
#include "driver/simulation.h"

// Runs the case of `ctx` through a `simulation` (driver/simulation.h): reads ctx.config_path, applies the thread count of
// the options, writes the results into ctx.data_dir (created with its
// parents when missing); returns the exit status: 0, or 130 / 143 when
// SIGINT / SIGTERM stopped the run after a step (its checkpoint written).
// With ctx.options.resume the run continues from data/checkpoint.bin, which
// is checked against the configuration before any file is touched. Throws
// config_error for an unusable configuration or checkpoint, and io_error
// when the data folder cannot be made or a result file cannot be written.
int sc3d_run(const run_context& ctx = run_context{});

// Reads and checks ctx.config_path and prints the derived sizes and a rough
// memory and time estimate on ctx.con.info(); writes no file and creates no
// folder. Returns 0; throws config_error for an unusable configuration.
int sc3d_check(const run_context& ctx);

// The MiB of the arrays of the set-up of `c` (records, trial cache,
// matrices), for the header of the case.
double setup_arrays_mib(const class_mcube& c);
// The same for the configuration of `source` (ctx.config_path is ignored).
int sc3d_check(const config_source& source, const run_context& ctx);
