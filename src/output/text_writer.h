// The tab-separated result files of the data folder.
//
// begin_run of a fresh run writes the header lines of every per-step file
// the configuration writes; write_step appends the step's block to each file
// (and rewrites the files that hold the present step only: sector.txt,
// Flux_Pump_Accu.txt at the last step). Writing reads the state only: every
// value written was computed by finish_step.
#pragma once

#include <string>
#include <vector>

#include "output/result_writer.h"

class text_writer : public result_writer {
public:
    void begin_run(const run_view& c, bool resumed) override;
    void write_step(const step_view& s) override;
    void end_run(const run_view& c) override;
};

// The files of the data folder to which write_step appends a block per step
// for this configuration (not those it rewrites whole): a resumed run cuts
// them back to their lengths at the checkpoint.
std::vector<std::string> appended_result_files(const run_view& c);
