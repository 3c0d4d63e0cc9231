/*
 * Reports the run's progress, one line of text per time step. begin_run must come first: it starts
 * the clock and notes the steps a resumed run already has, and write_step hands both to line() for
 * the estimate. In place, last_width_ links one step to the next and tells end_run whether a line
 * is still open.
 */
#include "output/progress_writer.h"

#include <unistd.h>

#include <cstdio>
#include <ostream>

#include "output/run_steps.h"

progress_writer::progress_writer() : in_place_(isatty(STDERR_FILENO) != 0) {}

void progress_writer::begin_run(const run_view& c, bool resumed) {
    start_ = std::chrono::steady_clock::now();
    last_width_ = 0;
    done_before_ = resumed ? run_steps_done(c) : 0;
}

std::string progress_writer::line(const step_view& s, double elapsed_s, int done_before) {
    const int done = s.steps_done();
    const int total = s.total_steps();
    // The rate of this process's steps: a resumed run did not time the others.
    const int timed = done - done_before;
    // With 10 of 30 steps done, 4 of them before this process, and 12 s elapsed: 12 / 6 * 20 = 40
    // s. No timed step gives 0 instead of a division by zero.
    const double left_s = timed > 0 ? elapsed_s / timed * (total - done) : 0;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "step %d/%d  t = %g s  levels %d  iterations %d  loss so far %g J  "
                  "elapsed %.1f s  left \u2248 %.1f s",
                  done, total, s.t, s.levels, s.iterations, s.losses.Qi, elapsed_s, left_s);
    return buf;
}

void progress_writer::write_step(const step_view& s) {
    const double elapsed_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::string text = line(s, elapsed_s, done_before_);
    std::ostream& o = s.ctx.con.progress();
    if (in_place_) {
        // Blank the rest of a longer previous line.
        o << '\r' << text;
        if (text.size() < last_width_) o << std::string(last_width_ - text.size(), ' ');
        last_width_ = text.size();
    } else {
        o << text << '\n';
    }
    // The in-place line has no newline, so it is flushed to show at once.
    o.flush();
}

void progress_writer::end_run(const run_view& c) {
    if (in_place_ && last_width_ > 0) c.grid.ctx.con.progress() << '\n' << std::flush;
}
