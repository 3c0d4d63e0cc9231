// Several result writers seen as one: every call goes to each writer in the
// order they were added, so a later writer may read what an earlier one has
// written (the summary after the text files, the progress line last).
#pragma once

#include <memory>
#include <vector>

#include "output/result_writer.h"

class result_writers : public result_writer {
public:
    void add(std::unique_ptr<result_writer> w) { writers_.push_back(std::move(w)); }
    int size() const { return static_cast<int>(writers_.size()); }

    void begin_run(const run_view& c, bool resumed) override;
    void write_step(const step_view& s) override;
    void end_run(const run_view& c) override;
    void stop_run(const run_view& c, bool step_written, const std::string& why) override;

private:
    std::vector<std::unique_ptr<result_writer>> writers_;
};

struct run_view;

// The writers of a run of `c`, in order: the text files of the data folder,
// the VTK files when c.grid.output asks for them, the run summary and the
// progress line.
result_writers run_writers(const run_view& c);
// The writers of a rank other than 0 of a run that writes files: its piece
// of the VTK grids when they are asked for (vtk_writer), nothing else.
result_writers rank_writers(const run_view& c);
