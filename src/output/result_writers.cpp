/*
 * Passes each call on to the writers in the order they were added, and builds the two sets a run
 * uses. If a writer throws, the ones after it don't get that call.
 */
#include "output/result_writers.h"

#include "output/run_view.h"
#include "output/inductive_loss_writer.h"
#include "output/progress_writer.h"
#include "output/summary_writer.h"
#include "output/text_writer.h"
#include "output/vtk_writer.h"

void result_writers::begin_run(const run_view& c, bool resumed) {
    for (auto& w : writers_) w->begin_run(c, resumed);
}

void result_writers::write_step(const step_view& s) {
    for (auto& w : writers_) w->write_step(s);
}

void result_writers::end_run(const run_view& c) {
    for (auto& w : writers_) w->end_run(c);
}

void result_writers::stop_run(const run_view& c, bool step_written, const std::string& why) {
    for (auto& w : writers_) w->stop_run(c, step_written, why);
}

// The order matters: the summary follows the result files it may read, and the progress line comes
// last.
result_writers run_writers(const run_view& c) {
    result_writers out;
    out.add(std::make_unique<text_writer>());
    out.add(std::make_unique<inductive_loss_writer>());
    if (c.grid.output.vtk) out.add(std::make_unique<vtk_writer>());
    out.add(std::make_unique<summary_writer>());
    out.add(std::make_unique<progress_writer>());
    return out;
}

// Without VTK output or file writing the set is empty, and calls to it do nothing.
result_writers rank_writers(const run_view& c) {
    result_writers out;
    if (c.grid.ctx.write_files && c.grid.output.vtk) out.add(std::make_unique<vtk_writer>());
    return out;
}
