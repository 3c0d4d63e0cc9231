// The library entry point: one case, from its configuration to its results,
// run whole or step by step. The command line (driver/run.cpp) and the
// Python module go through it; several simulations may live in one process,
// each with its own state, console and result folder.
//
//     simulation sim(config_source::file("input.toml"), simulation_setup{});
//     while (!sim.done()) sim.step();
//     sim.summary();   // the fields of summary.json
//
// With write_files false in the setup's context no file is written at all:
// the summary, the per-step losses and the cell fields are answered from
// memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "grid/config.h"
#include "grid/run_context.h"

class class_mcube;
class result_writer;
class result_writers;
class summary_writer;
struct checkpoint_head;
class folder_lock;

// Where a configuration comes from: a file, or its bytes held in memory
// under a name (".toml" at its end: by key; otherwise by position) that the
// messages give as the file's.
struct config_source {
    std::string name;
    std::string text;
    bool in_memory = false;

    static config_source file(const std::string& path) { return {path, "", false}; }
    static config_source memory(const std::string& name, const std::string& text) {
        return {name, text, true};
    }
    // A parsed configuration, by its TOML form (which reads back bit for bit).
    static config_source parsed(const config& c, const std::string& name = "config.toml");
};

class simulation;
class time_loop;

// Told of the run's progress; every call comes from the thread that steps.
class simulation_observer {
public:
    virtual ~simulation_observer() = default;
    // After the set-up, before the first step.
    virtual void on_start(const simulation&) {}
    // After every converged and written step.
    virtual void on_step(const simulation&) {}
    // After the last step.
    virtual void on_finish(const simulation&) {}
};

struct simulation_setup {
    // Console, result folder (ctx.data_dir; ctx.write_files false: none),
    // the command line's options (threads, reference method, resume,
    // checkpoints, result-file settings). ctx.config_path is ignored: the
    // source names the configuration.
    run_context ctx;
    // Stop after the step in progress on SIGINT / SIGTERM during run(), as
    // the command line does (a process-wide handler while run() goes on).
    bool catch_signals = false;
    simulation_observer* observer = nullptr;
};

// One cell value per cell, each array in (i, j, k) order with k fastest
// (a C array of shape ncx x ncy x ncz), vectors with 3 components last.
struct cell_fields {
    int ncx = 0, ncy = 0, ncz = 0;
    std::vector<double> x, y, z;   // cell centre [m]
    std::vector<double> J, E, B;   // current density [A/m²], field [V/m], flux density [T]
    std::vector<double> Jc, n;     // critical current density [A/m²], exponent
    std::vector<double> loss;      // loss density of the step, E.J [W/m³]
};

class simulation {
public:
    // Reads and checks the configuration (config_error), builds the grid,
    // the matrices and the start state; with files, makes the result folder
    // and writes the set-up files (io_error). Nothing is written before the
    // configuration has been checked.
    simulation(const config_source& source, simulation_setup setup);
    ~simulation();
    simulation(const simulation&) = delete;
    simulation& operator=(const simulation&) = delete;

    // One time step: converged, its results computed and written; after the
    // last step the run is closed (summary "finished"). Throws logic_error
    // when done(), nonfinite_error for a step that is not finite, io_error
    // when a file cannot be written; after an exception the run is over.
    void step();
    bool done() const;
    // The steps left; returns the command line's exit status: 0, or 128 + the
    // signal that stopped the run after a step (catch_signals).
    int run();

    // The step last done (0 before the first), the run's first and last.
    int current_step() const;
    int first_step() const;
    int last_step() const;
    // "starting", "running", "finished", "interrupted at step k" or
    // "failed: ..." as the summary says.
    const std::string& status() const { return status_; }

    // Ends a run stopped from outside after the step last done: the
    // summary says "interrupted at step k" and, with files, the checkpoint
    // of that step is written, so that the run can be resumed.
    void interrupt();

    // The summary.json fields: key and JSON value, in the file's order.
    std::vector<std::pair<std::string, std::string>> summary() const;
    // The same as one JSON object, the text of summary.json.
    std::string summary_json() const;
    // The rows of loss.txt so far, every digit (output/loss_table.h).
    const std::vector<std::vector<double>>& losses() const { return losses_; }
    // The cell values of the step last done.
    cell_fields fields() const;
    // The state itself, for a caller that needs more than the above.
    const class_mcube& state() const { return *cube_; }

private:
    class memory_writer;
    void set_up(const config_source& source);
    void make_writers();
    void finish();
    void fail(const std::exception& e);

    std::unique_ptr<class_mcube> cube_;
    simulation_setup setup_;
    std::unique_ptr<result_writers> out_;
    std::unique_ptr<time_loop> loop_;  // the phases of a step, on cube_ and out_
    std::unique_ptr<summary_writer> summary_;
    std::unique_ptr<checkpoint_head> resume_;
    std::unique_ptr<folder_lock> lock_;  // the data folder's, while files are written
    std::vector<std::vector<double>> losses_;
    std::string status_ = "starting";
    bool over_ = false;
    int last_done_ = 0;
};
