// The run summary: data/summary.txt ("key: value" lines) and
// data/summary.json (one object with the same keys), rewritten whole at the
// start of the run, after every converged step and at its end. Each file is
// written to a temporary name and renamed into place, so a reader (a script
// watching the run) sees either the previous or the new summary, never half.
//
// Keys: the status, a digest of the configuration, the grid, threads and
// whole-grid sums, the steps done, the loss integration window and whether
// the run has covered it, every loss figure per cycle (per metre for shape 5,
// per unit volume; the inductive loss Qi first, the figure to quote, and
// its estimated relative error where the run has one), the peak
// magnetisation, the wall time from the start of the process with phases
// that add up to it (and that of the whole run after a resume), peak memory
// and the number of warnings given.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "output/result_writer.h"

class summary_writer : public result_writer {
public:
    void begin_run(const run_view& c, bool resumed) override;
    void write_step(const step_view& s) override;
    void end_run(const run_view& c) override;
    // The status becomes `why`; after a failed step the steps done are those
    // before it.
    void stop_run(const run_view& c, bool step_written, const std::string& why) override;

    // One key with its value as summary.txt and as summary.json write it.
    struct field {
        std::string key, text, json;
    };
    // The fields of the summary of `c` with the run's `status`.
    std::vector<field> fields(const run_view& c, const std::string& status) const;
    // The same when step `last_it` is the last one written (c.now.it - 1 after
    // a failed step).
    std::vector<field> fields(const run_view& c, const std::string& status, int last_it) const;

private:
    void write(const run_view& c, const std::string& status, int last_it) const;

    double before_s_ = 0;  // wall time of the runs a resumed one continues
};

// FNV-1a 64-bit digest of the configuration entries in file order but
// `threads` (which changes no result), each value written with 17
// significant digits and a newline: the same digest means the same
// configuration, as 16 hexadecimal digits.
std::string config_digest(const config& c);
// The digest a checkpoint carries: the same entries, the same digest.
std::string results_digest(const config& c);

// `s` as a JSON string literal, quotes included.
std::string json_string(const std::string& s);
