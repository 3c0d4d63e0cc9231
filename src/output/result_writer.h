// The seam of the result files: a writer is told when a run begins, after
// every converged time step, and when the run ends. The text files of the
// data folder are one writer (text_writer); others (VTK, checkpoints) sit
// beside it and see the same calls.
#pragma once

#include <string>

#include "output/step_view.h"

struct run_view;

class result_writer {
public:
    virtual ~result_writer() = default;
    // Before the first step. A fresh run starts its files (the headers); a
    // resumed run appends to the files it finds.
    virtual void begin_run(const run_view& c, bool resumed) = 0;
    // After step s.it has converged and its fields, cell values and losses
    // have been computed: the step as its files see it (output/step_view.h).
    virtual void write_step(const step_view& s) = 0;
    // After the last step.
    virtual void end_run(const run_view& c) = 0;
    // Instead of end_run, when the run stops early. `step_written`: step
    // c.now.it was written whole and the run may go on after it (a stop signal);
    // otherwise step c.now.it failed and none of it is kept (an error), the steps
    // before it stand. `why` says which for the summary ("interrupted at
    // step 4", "failed: ..."). Writers without a use for it ignore it.
    virtual void stop_run(const run_view& c, bool step_written, const std::string& why) {
        (void)c, (void)step_written, (void)why;
    }
};
