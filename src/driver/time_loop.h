// The time loop of a run: the phases of every time step in order, each a
// named call on the parts the loop holds (the state, whose excitation
// answers the step's sources, and the result writers). The command line (class_mcube::cycle_dt) runs it whole;
// a `simulation` steps it.
#pragma once

#include <ctime>
#include <string>

class class_mcube;
class result_writer;
struct checkpoint_head;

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
    class_mcube& state_;
    result_writer& out_;
    std::time_t save_start_ = 0;  // when the step's results began (the console's "Time:")

    // ---- the phases of a step ----
    void excite();    // applied field, current, commit of the last step, magnet, Jc, T steps
    void converge();  // refinement levels of sector sweeps until dT is within the tolerance
    void finish();    // field, cell values, losses and magnetisation of the converged step
    void check();     // every value of the step finite, else the run stops unwritten
    void write();     // the step's files, all or none
};
