// The closing results block of the console: the figure to quote first (the
// AC loss per cycle from the inductive field, per length for a periodic
// tape, per volume, and the mean power at the frequency), then the other
// estimators of the same cycle, each labelled.
#pragma once

#include <optional>
#include <ostream>

struct run_view;

struct quoted_loss {
    double per_cycle = 0;    // J
    bool per_metre = false;  // a periodic tape (shape 5): also per length
    double per_length = 0;   // J/m
    double per_volume = 0;   // J/m^3
    double frequency = 0;    // Hz
    double mean_power = 0;   // W (W/m for per_length: mean_power / length)
    // The estimated relative error of per_cycle, when the run estimates one.
    std::optional<double> relative_error;
    // Where the last step stands against the loss window: "yes", "partly", "no".
    const char* window = "no";
    int window_end_step = 0;  // the first step that completes the window
};

// The figures of the run `c` once step `last_it` is written.
quoted_loss quote_loss(const run_view& c, int last_it);

// Where step `it` stands against the loss window [T/4, 5T/4], by the
// fraction of the period that the loss integration uses.
const char* loss_window_covered(const run_view& c, int it);

// The block after the last step.
void print_results_block(const run_view& c, std::ostream& o);
