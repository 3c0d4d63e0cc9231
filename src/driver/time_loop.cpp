// The time loop: for every step the excitation, then refinement levels of
// sector iterations until the largest change of dT is within one step size,
// then the results.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>

#include "driver/class_cube.h"
#include "driver/command_line.h"
#include "solver/rank_sectors.h"
#include "driver/grid_error.h"
#include "driver/level_tolerance.h"
#include "grid/files.h"
#include "driver/stop_signal.h"
#include "driver/time_integrator.h"
#include "driver/time_loop.h"
#include "matrices/potential_sums.h"
#include "output/checkpoint.h"
#include "output/console_results.h"
#include "output/result_writers.h"
#include "output/run_view.h"
#include "output/step_rollback.h"
#include "solver/level_loop.h"
#include "solver/magnet_source.h"
#include "solver/cell_values.h"

namespace {

using wall = std::chrono::steady_clock;

double ms_since(wall::time_point a) {
    return std::chrono::duration<double, std::milli>(wall::now() - a).count();
}

}  // namespace

// The run, through the writers of run_writers (the text result files and
// loss_inductive.txt, the VTK files when asked for, the run summary and the
// progress line), then the
// checkpoint: a checkpoint comes after the files it records.
// Rank 0 writes the files; the other ranks of a run write only their pieces
// of the VTK grids.
int class_mcube::cycle_dt(const checkpoint_head* resume) {
    result_writers out;
    const run_view files = run_view_of(*this);
    if (ctx.writes_files()) {
        out = run_writers(files);
        out.add(std::make_unique<checkpoint_writer>(ctx.options.checkpoint_every,
                                                     ctx.options.checkpoint_seconds));
    } else {
        out = rank_writers(files);
    }
    return cycle_dt(out, resume);
}

int class_mcube::cycle_dt(result_writer& out, const checkpoint_head* resume) {
    return time_loop(*this, out).run(resume);
}

time_loop::time_loop(class_mcube& state, result_writer& out)
    : phases_(state),
      step_(state),
      losses_(state),
      ctx_(state.ctx),
      files_(run_view_of(state)),
      out_(out) {}

int time_loop::run(const checkpoint_head* resume) {
    begin(resume);
    const stop_signals stops;  // SIGINT, SIGTERM: stop after the step in progress
    const int last = files_.grid.step;
    try {
        for (step_.it = resume ? step_.it + 1 : files_.first_step; step_.it <= last; ++step_.it) {
            step();
            raise_test_signal(step_.it);
            // A signal reaches the ranks at different moments: they stop
            // together after the step that any of them saw it in.
            if (const int sig = static_cast<int>(ctx_.comm->max(stop_signals::requested())))
                if (step_.it < last) return stop_after_step(sig);
        }
    } catch (const std::exception& e) {
        // The summary must not go on saying "running"; the first error is
        // the one reported, whatever the writers meet now.
        try {
            stop(false, std::string("failed: ") + e.what());
        } catch (const std::exception&) {
        }
        throw;
    }
    end();
    return 0;
}

// The run starts without applied field or current, with the estimates of
// its loss error; a resumed one takes the state of its checkpoint and cuts
// the appended files back to its step.
void time_loop::begin(const checkpoint_head* resume) {
    excitation_state& e = step_;
    e.Bat = 0;
    e.Is = 0;
    for (int q = 0; q < 3; ++q) e.Bap[q] = e.Ba[q] = 0;
    e.Ba_on = e.Bamax != 0;
    step_.edges_changed = 0;
    estimate_loss_error();
    if (resume) {
        load_checkpoint(run_parts_of(phases_));
        if (ctx_.writes_files()) cut_files(resume->files);
        ctx_.con.info() << "Resumed after time step " << step_.it << "\n";
    }
    out_.begin_run(files_, resume != nullptr);
}

// The relative error of the loss from the tolerance, the time step and the
// grid (none with --reference: a negative tolerance part).
void time_loop::estimate_loss_error() {
    class_mcube& c = phases_;
    losses_.Q_err_tol = c.tolerance().loss_error();
    losses_.Q_err_dt = losses_.Q_err_tol < 0 ? -1 : c.integrator().loss_error(c);
    losses_.Q_err_grid = losses_.Q_err_tol < 0 ? -1 : grid_loss_error(c);
}

void time_loop::end() {
    out_.end_run(files_);
    phases_.print_loss_summary();
    print_results_block(files_, ctx_.con.results());
}

void time_loop::stop(bool step_written, const std::string& why) {
    out_.stop_run(files_, step_written, why);
}

void time_loop::step() {
    excite();
    converge();
    finish();
    check();
    write();
}

void time_loop::excite() { phases_.excite_step(); }

void time_loop::converge() {
    const std::time_t step_start = std::time(nullptr);
    const auto sweeps = wall::now();
    phases_.converge_step();
    step_.converge_s += ms_since(sweeps) / 1000;
    const double step_s = std::difftime(std::time(nullptr), step_start);
    ctx_.con.info() << "Time: " << step_s << " sec " << step_s / 3600 << " h \n\n";
}

// The results of the converged step; the console's "Time:" line after the
// files counts them too.
void time_loop::finish() {
    ctx_.con.info() << "Saving results... \n";
    save_start_ = std::time(nullptr);
    const auto results = wall::now();
    phases_.finish_step();
    step_.results_s += ms_since(results) / 1000;  // before the writers, which report it
}

// A step that is not finite stops the run before any of it is written.
void time_loop::check() { phases_.check_finite_state(); }

// A step that cannot be written whole is taken out of every file.
void time_loop::write() {
    // hypot: |M| of components near the largest double does not overflow.
    const double* M = losses_.Mv;
    losses_.Mpeak = std::max(losses_.Mpeak, std::hypot(std::hypot(M[0], M[1]), M[2]));
    const step_mark mark(files_);
    const auto files = wall::now();
    try {
        out_.write_step(view_of(files_));
    } catch (...) {
        mark.roll_back();
        throw;
    }
    step_.files_s += ms_since(files) / 1000;  // the summary, written within, has the steps before
    ctx_.con.info() << "Time: " << std::difftime(std::time(nullptr), save_start_) << " sec\n\n";
    ctx_.con.info().flush();
}

int time_loop::stop_after_step(int sig) {
    const char* name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "a signal";
    stop(true, "interrupted at step " + std::to_string(step_.it));
    ctx_.con.info().flush();
    ctx_.con.note() << "sc3d: stopped by " << name << " after time step " << step_.it << " of "
                    << files_.grid.step << "; to continue: " << resume_command(ctx_) << "\n";
    return 128 + sig;
}

void class_mcube::excite_step() {
    iter = 0;
    iterations = 0;
    // Both set `it` and the times t, tp of the step; set_Ba also rewrites
    // dt, thetaBa and Bamax once the pulse's second field begins.
    if (Bamax != 0) set_Ba(it);
    if (Ismax != 0) set_Is(it);
    ctx.con.info() << "Time step: " << it << "\n";
    time_variable();  // commits the previous step's increments
    if (magnet != 0) update_magnet_source(*this);
    set_Jc(it);
    if (ncz == 1) htp[0] = htp[1] = htn[0] = htn[1] = 0;
}

time_integrator& class_mcube::integrator() {
    if (!integrator_) integrator_ = make_time_integrator(*this);
    return *integrator_;
}

const level_tolerance& class_mcube::tolerance() {
    if (!tolerance_) tolerance_ = make_level_tolerance(*this);
    return *tolerance_;
}

// Levels of decreasing T step: each level iterates until the largest change
// of dT is within its step, then the steps shrink by the tolerance's ratio
// (tenfold under --reference) until the tolerance is met
// (level_tolerance). The run's time rule (time_integrator)
// runs one such minimisation per step, or several over parts of the step,
// each from the step's first T steps.
void class_mcube::converge_step() {
    const double h0[6] = {htp[0], htn[0], htp[1], htn[1], htp[2], htn[2]};
    integrator().step(*this, [&] {
        htp[0] = h0[0], htn[0] = h0[1], htp[1] = h0[2], htn[1] = h0[3], htp[2] = h0[4], htn[2] = h0[5];
        converge_levels();
    });
}

level_loop& class_mcube::loop() {
    if (!loop_) loop_ = std::make_unique<level_loop>(*this, rank_share);
    return *loop_;
}

void class_mcube::converge_levels() {
    double h = level_step(*this, htp);
    const double ht0 = h;
    do {
        loop().run(h, ht0);
        const double r = tolerance().ratio();
        htp[0] /= r;
        htn[0] /= r;
        htp[1] /= r;
        htn[1] /= r;
        htp[2] /= r;
        htn[2] /= r;
        h = level_step(*this, htp);
    } while (tolerance().refine(*this, h, ht0));
}

void class_mcube::finish_step() {
    magnetic_field();
    if (plane == 1) external_magnetic_field();
    interpolate_cells(*this);
    refresh_U();
    // Side effect: sets t = it * dt in a magnet run, after the magnet's
    // field and position of the step were taken; the loss below and the
    // files (loss.txt, cross_plane, Flux_Pump) see that t.
    if (magnet == 1) flux_pump_step();
    cross_section_current();
    ctx.con.info() << "Total current " << Itotal << " A \n";
    if (source_by_supply()) {
        // The source's share of the cells' loss needs the supply's voltage.
        inductive_loss();
        loss();  // prints the moment and the observation cell
    } else {
        loss();
        inductive_loss();
    }
    if (ncz != 1) cal_AV();
}

void class_mcube::print_loss_summary() const {
    std::ostream& o = ctx.con.result();
    o << "Total Loss: " << Qt << " J\n";
    o << "Linear Loss: " << Ql << " J\n";
    o << "Superconducting Loss: " << Qs << " J\n";
    o << "Total loss from first half of magnetization loop: " << Qm2 << " J\n";
    o << "Total Loss from entire magnetization loop: " << Qm << " J\n";
    // The loss to quote: from the inductive field, over exactly one period.
    o << "Total Loss from the inductive field: " << Qi << " J\n";
    if (Ismax != 0) o << "Work of the current supply, integral of I V dt: " << Qv << " J\n";
    if (Q_err_tol >= 0)
    {
        o << "Estimated relative error of the loss: " << 100 * loss_error() << " % (tolerance "
          << 100 * Q_err_tol << " %, time step " << 100 * Q_err_dt;
        if (Q_err_grid >= 0)
            o << " %, grid " << 100 * Q_err_grid << " %)\n";
        else
            o << " %; the grid not included)\n";
    }
}
