// One line per converged time step on the console's progress stream
// (stderr): the step, its time, the refinement levels and sector iterations
// it took, the loss so far, the wall time since the run began and an
// estimate of the time left (elapsed / steps done in this process * steps left).
//
// On a terminal the line is rewritten in place ("\r", ended by a newline at
// the end of the run); otherwise every step gets a line of its own, which
// suits a log file.
#pragma once

#include <chrono>
#include <string>

#include "output/result_writer.h"

class progress_writer : public result_writer {
public:
    // `in_place`: rewrite one line; by default when stderr is a terminal.
    progress_writer();
    explicit progress_writer(bool in_place) : in_place_(in_place) {}

    void begin_run(const run_view& c, bool resumed) override;
    void write_step(const step_view& s) override;
    void end_run(const run_view& c) override;

    // The line of step s.it after `elapsed_s` seconds of the run, of which
    // `done_before` steps were done before it began (a resumed run).
    static std::string line(const step_view& s, double elapsed_s, int done_before = 0);

private:
    bool in_place_;
    std::size_t last_width_ = 0;  // of the line on screen, to blank a longer one
    int done_before_ = 0;         // steps done before a resumed run began
    std::chrono::steady_clock::time_point start_;
};
