// The state object of the solver.
//
// One class_cube holds the whole model. It is built in layers, each in the
// folder whose code defines its operations: grid_model (grid/: the
// configuration, grid sizes, records, geometry, run context) <-
// operator_model (matrices/) <- solver_model (solver/: step and loss state,
// the trial cache) <- output_model (output/) <- class_cube (driver/: reading
// the configuration, the excitation). class_mcube adds the time loop's
// phases; the refinement levels of a step are a level_loop (solver/) on it.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "solver/rank_sectors.h"
#include "output/output_model.h"
#include "solver/level_loop.h"

class class_cube : public output_model {
public:
    // =====================================================================
    // driver/: configuration, files, excitation
    // =====================================================================
    // Reads, checks and derives the configuration from `path` (by key when it
    // ends in ".toml", by position otherwise), allocates the arrays. Throws
    // config_error for an unusable configuration; nothing is written to disk
    // before the whole file has been checked. Without `make_arrays` (a
    // check of the configuration) only the sizes are derived: no array of
    // the run is made.
    void input(const std::string& path = "input.txt", bool make_arrays = true);
    // The same for the bytes of a configuration held in memory; `name` chooses
    // the format (".toml": by key) and names the configuration in messages.
    void input_text(const std::string& name, const std::string& bytes, bool make_arrays = true);
    // One line per label of the file read that names no entry (free_labels),
    // e.g. for a check of the file; nothing when every label is a name.
    void list_free_labels(std::ostream& out) const;
    // Warnings (ctx.con.warn(), one line each) for entries that are valid but
    // unlikely to be meant: a field above 5 T, a frequency above 1 MHz, a
    // transport current in a closed sample, a run that stops inside the
    // cycle the loss integrates over, two cells across a sample dimension.
    // Never an error; called once by the run (class_mcube::init).
    void warn_implausible() const;
    // The current front of the excitation's peak shallower than two cells.
    void warn_unresolved_front() const;
    void echo_input() const;  // console echo, part one and the derived lines
    // Every entry as read, with its unit, one line each (verbose console only).
    void echo_entries() const;
    // Empties the result files of a run, but those named in `keep` (a
    // resumed run keeps its per-step files); every file is opened before any
    // is emptied.
    void clear_files(const std::vector<std::string>& keep = {});
    void save_par();
    void set_Ba(int it);
    // The change of the applied-field potential still to be applied at the
    // centre of surface n of family `axis`.
    double applied_dA(int axis, int n) const;
    void set_Is(int it);
    void time_variable();
    void set_Jc(int it);

    // Which rank runs which sector of each group (solver/rank_sectors.h),
    // made with the sectors by allocate().
    rank_sectors rank_share;

private:
    // Phases of input() after the checks (driver/input.cpp): the checks
    // that need the reference switch, sizes, arrays and start state.
    void set_up_read(const std::string& path, const std::vector<std::string>& text,
                     bool make_arrays);
    void derive_sizes();  // constants, grid and sector sizes, observation box
    void allocate();      // every array, zero-filled
    void start_state();   // period and dt, effective Jol, applied-field direction
};

class result_writer;
struct checkpoint_head;
class time_integrator;
class level_tolerance;
class level_loop;

class class_mcube : public class_cube {
public:
    void init();
    // The time loop (driver/time_loop.h), writing through the text, summary,
    // progress and checkpoint writers, or through `out`. With `resume` (a
    // checkpoint checked by check_checkpoint) the loop takes the state of the
    // checkpoint, cuts the appended result files back to its step and goes on
    // after it. Returns the exit status: 0, or 128 + the signal that stopped
    // the run after a written step.
    int cycle_dt(const checkpoint_head* resume = nullptr);
    int cycle_dt(result_writer& out, const checkpoint_head* resume = nullptr);

    // ---- phases of a time step, as time_loop calls them (driver/time_loop.cpp) ----
    void excite_step();      // applied field, current, commit, magnet, Jc, T steps
    void converge_step();    // refinement levels of sector iterations
    void finish_step();      // fields, cell values and loss of the converged step
    void print_loss_summary() const;

    // The run's time rule and end-of-step tolerance, made on first use
    // (driver/time_integrator.h, driver/level_tolerance.h).
    time_integrator& integrator();
    const level_tolerance& tolerance();

private:
    std::shared_ptr<time_integrator> integrator_;
    std::shared_ptr<level_tolerance> tolerance_;
    void converge_levels();
    // The refinement levels' loop (solver/level_loop.h) on this state, made
    // at the first level.
    std::unique_ptr<level_loop> loop_;
    level_loop& loop();
};
