// The time loop of a run: the phases of every time step in order, each a
// named call on the parts the loop holds by reference (the phases of a step
// on the state, the step state, the losses, the run context, the parts of
// the state the writers read, and the writers). The command line
// (class_mcube::cycle_dt) runs it whole; a `simulation` steps it.
#pragma once

#include <ctime>
#include <string>

#include "output/run_view.h"

class class_mcube;
class result_writer;
struct checkpoint_head;
struct step_state;
struct loss_state;
struct run_context;

class time_loop {
public:
    // The loop of `state`, writing through `out`; both outlive it.
    time_loop(class_mcube& state, result_writer& out);

    // Before the first step: the run starts without applied field or
    // current; with `resume` (a checkpoint checked by check_checkpoint) it
    // takes the state of the checkpoint and cuts the appended files back to
    // its step. Then the writers begin the run.
    void begin(const checkpoint_head* resume);
    // One time step, state.it: its excitation, the convergence of its
    // levels, its results, the check that they are finite, its files.
    void step();
    // After the last step: the writers end the run, the loss summary and
    // the results block go to the console.
    void end();
    // The run stops early: step state.it is written whole (`step_written`,
    // a stop signal) or failed (an error), and `why` says which.
    void stop(bool step_written, const std::string& why);
    // A stop signal came during step state.it, which is written: the
    // checkpoint of it, the summary's status and the command that continues
    // the run. Returns the exit status, 128 + sig.
    int stop_after_step(int sig);

    // The run from begin to end, or to a stop signal after a written step.
    // Returns the exit status: 0, or 128 + the signal.
    int run(const checkpoint_head* resume);

private:
    // ---- the parts it drives (references, nothing copied) ----
    class_mcube& phases_;      // excite_step, converge_step, finish_step, checks, estimators
    step_state& step_;         // the step index, the phases' wall times, the start excitation
    loss_state& losses_;       // the peak magnetisation, the estimated loss error
    const run_context& ctx_;   // the console, the ranks
    const run_view files_;     // the parts of the state the writers read
    result_writer& out_;
    std::time_t save_start_ = 0;  // when the step's results began (the console's "Time:")

    void estimate_loss_error();  // Q_err_tol, Q_err_dt, Q_err_grid of the run

    // ---- the phases of a step ----
    void excite();    // applied field, current, commit of the last step, magnet, Jc, T steps
    void converge();  // refinement levels of sector sweeps until dT is within the tolerance
    void finish();    // field, cell values, losses and magnetisation of the converged step
    void check();     // every value of the step finite, else the run stops unwritten
    void write();     // the step's files, all or none
};
