#include "driver/run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <system_error>

#include "driver/case_report.h"
#include "driver/cores.h"
#include "driver/folder_lock.h"
#include "driver/memory_model.h"
#include "driver/time_estimate.h"
#include "driver/simulation.h"

namespace {

// Reads and checks the configuration of c.ctx; the command line's thread
// count and result-file options replace the configured ones (results do not
// depend on them).
void read_configuration(class_mcube& c, const config_source& source, bool make_arrays) {
    if (source.in_memory)
        c.input_text(source.name, source.text, make_arrays);
    else
        c.input(source.name, make_arrays);
    config& cfg = c;
    if (c.ctx.options.threads > 0) cfg.threads = c.ctx.options.threads;
    cfg.threads = usable_threads(cfg.threads, available_cores(), c.ctx.con);
    static_cast<config&>(c).output = c.ctx.options.output(c.output);
}

// Configured sector sizes beyond the chosen one, with the measured slow-down
// per step: on the cube with the FFT sums, against sectors of 3 cells,
// x1.6 at 4 cells, x2.9 at 6, x6.2 at 8 and x11 at 10 (s/3)^1.7 follows them
// to within a quarter.
void print_sector_advice(const class_mcube& c, std::ostream& o) {
    const config& cfg = c;
    const int given[3] = {cfg.nscx, cfg.nscy, cfg.nscz};
    const int used[3] = {c.nscx, c.nscy, c.nscz};
    const int cells[3] = {c.ncx, c.ncy, c.ncz};
    const char* const axis = "xyz";
    for (int a = 0; a < 3; ++a) {
        if (given[a] == 0 || cells[a] <= class_cube::kAutoSector) continue;
        if (a == 2 && c.sw.shape == sample_shape::tape_stack)
            continue;                                              // the stack's z is one sector
        if (a == 0 && c.sw.mesh == mesh_kind::graded_x) continue;  // the graded mesh fixes nscx
        if (used[a] <= class_cube::kAutoSector + 1) continue;
        const double factor = std::pow(used[a] / double(class_cube::kAutoSector), 1.7);
        o << std::defaultfloat << std::setprecision(2) << "sectors along " << axis[a] << ": "
          << used[a] << " cells; a size of 0 (" << class_cube::kAutoSector
          << " cells) runs about " << factor << " times faster per step\n";
    }
}

// The memory model's parts (nothing of the run is allocated for them), their
// sum as the estimate of the run's peak, and the memory the process may take.
void print_memory(const class_mcube& c, std::ostream& o) {
    const std::vector<memory_part> parts = memory_parts(c);
    o << "memory:";
    for (std::size_t q = 0; q < parts.size(); ++q)
        o << (q ? ", " : " ") << parts[q].name << " " << mib_text(parts[q].bytes);
    o << "\n  about " << mib_text(total_bytes(parts)) << " at the peak of the run";
    if (const int ranks = memory_ranks(c); ranks > 1) o << " on each of " << ranks << " ranks";
    const memory_limit lim = rank_memory_limit(process_memory_limit(), c.ctx.comm->node_size());
    if (lim.bytes >= 0) o << ", of " << mib_text(lim.bytes) << " available (" << lim.what << ")";
    o << "\n";
}

void print_check(const class_mcube& c, std::ostream& o) {
    o << c.ctx.config_path << ": configuration usable\n";
    print_case(c, o, -1);
    o << "cells " << c.ncells << " (" << c.ncx << " x " << c.ncy << " x " << c.ncz << "), nodes "
      << c.nnodes << "\n";
    o << "edges X " << c.nedgex << ", Y " << c.nedgey << ", Z " << c.nedgez << "\n";
    o << "surfaces X " << c.nsurx << ", Y " << c.nsury << ", Z " << c.nsurz << "\n";
    const int per_group[3] = {c.nsall1, c.nsall2, c.nsall3};
    o << "sectors";
    for (int g = 0; g < c.ngroups; ++g)
        o << (g ? ", " : " ") << "group " << g + 1 << " " << per_group[g];
    if (c.multipole == 1) o << "; exterior sectors " << c.nseall;
    o << "\n";
    print_memory(c, o);
    if (const int ranks = memory_ranks(c); ranks > 1)
        o << "ranks " << ranks << ": the memory above is per rank (the FFT transforms are cut among "
          << "the ranks, the rest every rank holds whole), " << std::fixed << std::setprecision(1)
          << ranks * setup_arrays_mib(c) << " MiB in all\n";
    const int steps = std::max(0, c.step - c.first_step() + 1);
    const time_estimate t = estimate_time(c, steps);
    o << std::defaultfloat << std::setprecision(2) << "time: about " << t.seconds << " s for "
      << steps << " steps on one thread, less on more threads (within a factor 2 for a\n"
      << "  block in a field: " << t.iterations_per_step << " iterations per step, "
      << t.seconds_per_cell_iteration * 1e6 << " us per cell and iteration with the "
      << sums_name(c) << ")\n";
    print_sector_advice(c, o);
    c.list_free_labels(o);
}

}  // namespace

// The run's memory [MiB]: the memory model's estimate of its peak.
double setup_arrays_mib(const class_mcube& c) { return total_bytes(memory_parts(c)) / (1024.0 * 1024.0); }

int sc3d_run(const run_context& ctx) {
    simulation_setup setup;
    setup.ctx = ctx;
    setup.catch_signals = true;
    simulation sim(config_source::file(ctx.config_path), setup);
    const std::time_t start = std::time(nullptr);
    const int status = sim.run();
    const double el = std::difftime(std::time(nullptr), start);
    ctx.con.info() << "Time: " << el << " sec(" << el / 3600 << " h)\n";
    ctx.con.info().flush();
    return status;
}

int sc3d_check(const run_context& ctx) {
    return sc3d_check(config_source::file(ctx.config_path), ctx);
}

int sc3d_check(const config_source& source, const run_context& ctx) {
    auto cube = std::make_unique<class_mcube>();
    class_mcube& c = *cube;
    c.ctx = ctx;
    c.ctx.config_path = source.name;
    // The set-up echo of input() belongs to a run; warnings still show.
    c.ctx.con = console(std::cout, ctx.con.warn(), verbosity::quiet);
    read_configuration(c, source, false);  // the sizes only: a check allocates nothing of the run
    c.ctx.con = ctx.con;
    c.warn_implausible();  // the warnings of a run's start: units, sizes, the loss window
    c.warn_unresolved_front();
    print_check(c, ctx.con.out());
    ctx.con.out().flush();
    return 0;
}
