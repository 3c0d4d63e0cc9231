// What the files of one converged step read: the step and where it stands in
// the run, its time, the excitation, the converged figures, the run's
// context (the data folder, the console), and the parts of the state whose
// records and cells the per-cell files and the checkpoint write (run_view,
// each part read-only). A writer that needs no array (the inductive loss
// file, the progress line, a timer) reads the view's own fields only.
#pragma once

#include "grid/run_context.h"
#include "output/run_view.h"
#include "solver/step_state.h"

struct step_view {
    int it;                      // the step
    int first_step, last_step;   // of the run
    double t;                    // the step's time [s]
    int levels, iterations;      // refinement levels and sector iterations it took
    const excitation_state& excitation;  // applied field, transport current
    const loss_state& losses;    // powers, energies, moments so far
    const step_report& report;   // column averages, total current, flux pump
    const run_context& ctx;
    const run_view& run;         // the records and cells the files write, read-only

    // Steps of the run, and those done with this one.
    int total_steps() const { return last_step - first_step + 1; }
    int steps_done() const { return it - first_step + 1; }
};

// The view of the converged step of the run `v`.
step_view view_of(const run_view& v);
