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
#include "driver/rank_sectors.h"
#include "driver/bulk_grid_error.h"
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
#include "output/step_rollback.h"
#include "solver/magnet_source.h"
#include "solver/cell_values.h"

namespace {

using wall = std::chrono::steady_clock;

double ms_since(wall::time_point a) {
    return std::chrono::duration<double, std::milli>(wall::now() - a).count();
}

// A level that has not met its convergence test after this many iterations
// is ended with a warning instead of running forever.
constexpr int max_iterations = 100000;

// A level whose largest change has not fallen below its smallest yet for
// this many iterations circles (the same few edges stepping to and fro)
// and is ended with a warning. The five examples never go more than 2
// iterations without a new smallest change; runs that converge with cells
// 200 to 570 times wider than high at most 22.
constexpr int stall_iterations = 1000;

}  // namespace

// The edges that carry T: Z-edges for a film in the xy plane, X-edges when
// ncx = 1, Y-edges when ncy = 1, all three for a bulk.
void class_cube::save_temp() {
    auto copy = [this](std::vector<edge_state>& edges) {
        const int ne = static_cast<int>(edges.size());
        edge_state* __restrict e = edges.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int n = 0; n < ne; ++n) e[n].dT0 = e[n].dT;
    };
    if (carries_T(2)) copy(fld.edges[2]);
    if (carries_T(0)) copy(fld.edges[0]);
    if (carries_T(1)) copy(fld.edges[1]);
}

void class_cube::damping(double l) {
    auto damp = [this, l](std::vector<edge_state>& edges) {
        const int ne = static_cast<int>(edges.size());
        edge_state* __restrict e = edges.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int n = 0; n < ne; ++n) e[n].dT = e[n].dT0 + (e[n].dT - e[n].dT0) * l;
    };
    if (carries_T(2)) damp(fld.edges[2]);
    if (carries_T(0)) damp(fld.edges[0]);
    if (carries_T(1)) damp(fld.edges[1]);
}

// The default method damps the move of each sector group once, against the
// dT before that group (damp_group leaves the damped dT as the next group's
// base). `damping` measures every group's move from the
// start of the iteration, so a move made in the first group is damped again
// after the second and the third (by l^3 in all): the iteration then
// creeps, the more so the more groups an edge's change must cross.
void class_cube::save_group_base() {
    auto copy = [this](std::vector<edge_state>& edges, std::vector<double>& base) {
        const int ne = static_cast<int>(edges.size());
        base.resize(edges.size());
        const edge_state* __restrict e = edges.data();
        double* __restrict b = base.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int n = 0; n < ne; ++n) b[n] = e[n].dT;
    };
    if (carries_T(2)) copy(fld.edges[2], dT_group[2]);
    if (carries_T(0)) copy(fld.edges[0], dT_group[0]);
    if (carries_T(1)) copy(fld.edges[1], dT_group[1]);
}

void class_cube::damp_group(double l) {
    auto damp = [this, l](std::vector<edge_state>& edges, std::vector<double>& base) {
        const int ne = static_cast<int>(edges.size());
        edge_state* __restrict e = edges.data();
        double* __restrict b = base.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int n = 0; n < ne; ++n) {
            const double v = b[n] + (e[n].dT - b[n]) * l;
            e[n].dT = v;
            b[n] = v;  // nothing moves dT before the next group's sectors
        }
    };
    if (carries_T(2)) damp(fld.edges[2], dT_group[2]);
    if (carries_T(0)) damp(fld.edges[0], dT_group[0]);
    if (carries_T(1)) damp(fld.edges[1], dT_group[1]);
}

void class_cube::dif(double& max, double l, int& changed) {
    // A maximum and a count: exact in any order, so the same for any thread
    // count.
    double m = 0;
    int n = 0;
    auto scan = [&](const std::vector<edge_state>& edges) {
        const int ne = static_cast<int>(edges.size());
        const edge_state* __restrict e = edges.data();
#pragma omp parallel for schedule(static) num_threads(threads) reduction(max : m) reduction(+ : n)
        for (int q = 0; q < ne; ++q) {
            const double d = std::fabs(l * (e[q].dT - e[q].dT0));
            if (d > m) m = d;
            if (e[q].dT != e[q].dT0) ++n;
        }
    };
    if (carries_T(2)) scan(fld.edges[2]);
    if (carries_T(0)) scan(fld.edges[0]);
    if (carries_T(1)) scan(fld.edges[1]);
    max = m;
    changed = n;
}

namespace {

// Step size of the convergence test: the smallest T step of the carrying
// edges; for a film or wire the step of its one carrying family.
double select_h(const class_cube& c) {
    double h = 0;
    if (c.ncz != 1) h = std::min(std::min(c.htp[0], c.htp[1]), c.htp[2]);
    if (c.ncx == 1) h = c.htp[0];
    if (c.ncy == 1) h = c.htp[1];
    if (c.ncz == 1) h = c.htp[2];
    return h;
}

// Field-dependent quantities after a change of the current: the field in
// every cell, then Jc(B) and n(B) where the law depends on it.
void refresh_field(class_cube& c, double& field_ms) {
    if (c.law.constant_jc()) return;
    auto t0 = wall::now();
    c.magnetic_field();
    field_ms += ms_since(t0);
    if (c.law.field_jc()) {
        c.recal_theta();
        c.critical_Jc();  // also drops the in-plane field of the superconducting cells
    }
    if (c.nBdep == 1) c.recal_nB();  // n(|B|) of that field: Bz alone after critical_Jc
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
    if (ctx.writes_files()) {
        out = run_writers(*this);
        out.add(std::make_unique<checkpoint_writer>(ctx.options.checkpoint_every,
                                                     ctx.options.checkpoint_seconds));
    } else {
        out = rank_writers(*this);
    }
    return cycle_dt(out, resume);
}

int class_mcube::cycle_dt(result_writer& out, const checkpoint_head* resume) {
    return time_loop(*this, out).run(resume);
}

time_loop::time_loop(class_mcube& state, result_writer& out) : state_(state), out_(out) {}

int time_loop::run(const checkpoint_head* resume) {
    class_mcube& c = state_;
    begin(resume);
    const stop_signals stops;  // SIGINT, SIGTERM: stop after the step in progress
    try {
        for (c.it = resume ? c.it + 1 : c.first_step(); c.it <= c.step; ++c.it) {
            step();
            raise_test_signal(c.it);
            // A signal reaches the ranks at different moments: they stop
            // together after the step that any of them saw it in.
            if (const int sig = static_cast<int>(c.ctx.comm->max(stop_signals::requested())))
                if (c.it < c.step) return stop_after_step(sig);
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

// The run starts without applied field or current; a resumed one takes the
// state of its checkpoint and cuts the appended files back to its step.
void time_loop::begin(const checkpoint_head* resume) {
    class_mcube& c = state_;
    c.Bat = 0;
    c.Is = 0;
    for (int q = 0; q < 3; ++q) c.Bap[q] = c.Ba[q] = 0;
    c.Ba_on = c.Bamax != 0;
    c.edges_changed = 0;
    c.Q_err_tol = c.tolerance().loss_error();
    c.Q_err_dt = c.Q_err_tol < 0 ? -1 : c.integrator().loss_error(c);
    const double bulk = bulk_grid_loss_error(c);
    c.Q_err_grid = c.Q_err_tol < 0 ? -1 : bulk >= 0 ? bulk : grid_loss_error(c);
    if (resume) {
        load_checkpoint(c);
        if (c.ctx.writes_files()) cut_files(resume->files);
        c.ctx.con.info() << "Resumed after time step " << c.it << "\n";
    }
    out_.begin_run(c, resume != nullptr);
}

void time_loop::end() {
    out_.end_run(state_);
    state_.print_loss_summary();
    print_results_block(state_, state_.ctx.con.results());
}

void time_loop::stop(bool step_written, const std::string& why) {
    out_.stop_run(state_, step_written, why);
}

void time_loop::step() {
    excite();
    converge();
    finish();
    check();
    write();
}

void time_loop::excite() { state_.excite_step(); }

void time_loop::converge() {
    class_mcube& c = state_;
    const std::time_t step_start = std::time(nullptr);
    const auto sweeps = wall::now();
    c.converge_step();
    c.converge_s += ms_since(sweeps) / 1000;
    const double step_s = std::difftime(std::time(nullptr), step_start);
    c.ctx.con.info() << "Time: " << step_s << " sec " << step_s / 3600 << " h \n\n";
}

// The results of the converged step; the console's "Time:" line after the
// files counts them too.
void time_loop::finish() {
    class_mcube& c = state_;
    c.ctx.con.info() << "Saving results... \n";
    save_start_ = std::time(nullptr);
    const auto results = wall::now();
    c.finish_step();
    c.results_s += ms_since(results) / 1000;  // before the writers, which report it
}

// A step that is not finite stops the run before any of it is written.
void time_loop::check() { state_.check_finite_state(); }

// A step that cannot be written whole is taken out of every file.
void time_loop::write() {
    class_mcube& c = state_;
    // hypot: |M| of components near the largest double does not overflow.
    c.Mpeak = std::max(c.Mpeak, std::hypot(std::hypot(c.Mv[0], c.Mv[1]), c.Mv[2]));
    const step_mark mark(c);
    const auto files = wall::now();
    try {
        out_.write_step(view_of(c));
    } catch (...) {
        mark.roll_back();
        throw;
    }
    c.files_s += ms_since(files) / 1000;  // the summary, written within, has the steps before
    c.ctx.con.info() << "Time: " << std::difftime(std::time(nullptr), save_start_) << " sec\n\n";
    c.ctx.con.info().flush();
}

int time_loop::stop_after_step(int sig) {
    class_mcube& c = state_;
    const char* name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "a signal";
    stop(true, "interrupted at step " + std::to_string(c.it));
    c.ctx.con.info().flush();
    c.ctx.con.note() << "sc3d: stopped by " << name << " after time step " << c.it << " of "
                     << c.step << "; to continue: " << resume_command(c.ctx) << "\n";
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

// The damping applies to a bulk and to every law but the constant-Jc power
// law on a film, where plain sector steps converge on their own.
bool class_mcube::damped_run() const { return cube == 1 || !law.constant_jc(); }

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

void class_mcube::converge_levels() {
    double h = select_h(*this);
    const double ht0 = h;
    do {
        run_level(h, ht0);
        const double r = tolerance().ratio();
        htp[0] /= r;
        htn[0] /= r;
        htp[1] /= r;
        htn[1] /= r;
        htp[2] /= r;
        htn[2] /= r;
        h = select_h(*this);
    } while (tolerance().refine(*this, h, ht0));
}

// The relaxation factor a level starts with. The reference method damps
// every group's move to 0.9 from the first iteration on. The default method
// keeps the whole move and lowers the factor only once a sweep has grown the
// change (damp_back, lower_relaxation): each group's sectors meet their
// local minimum, and a move cut to 0.9 of it leaves the edges off the step
// lattice, to be moved again. On the cube of bench_steps (first 3 steps,
// 3-cell sectors) the iterations fall from 32/61/91 to 31/55/79 at
// 16^3/32^3/48^3, the more the finer the grid; a factor above 1
// overshoots (1.1: 182/106/100). Over a cycle of the 48^3 cube the three
// loss figures at tolJ 1e-3 come nearer those at tolJ 1e-4 (inductive -1.8 %
// instead of -2.0 %, E.J -3.6 % instead of -5.0 %).
double class_mcube::first_relaxation() const { return ctx.options.reference ? 0.9 : 1.0; }

level_iteration& class_mcube::level_it() {
    if (!level_it_) level_it_ = make_level_iteration(ctx.options.level_iteration, *this);
    return *level_it_;
}

void class_mcube::run_level(double h, double ht0) {
    // The level's test is `max > h + h/50` (iterate).
    level_state& L = minimiser.begin_level(first_relaxation());
    level_it().begin_level(*this);
    const auto level_start = wall::now();
    do {
        if (!iterate(L, h)) break;
    } while (!L.done);

    const double level_s = ms_since(level_start) / 1000;
    ++iter;
    ctx.con.info() << iter << " " << L.count - 1 << " htpz " << htp[2] << " htpx " << htp[0]
                   << " htpy " << htp[1] << " h " << h << " ht0*tolJ " << ht0 * tolJ
                   << " ht0*tolJ- " << (ht0 * tolJ + ht0 * tolJ / 10) << "    time " << level_s
                   << "s\n";
}

// One iteration: a sweep of every sector group, the convergence measure, and
// the damping back of an iteration that grew the change. False when the
// level has run out of iterations.
bool class_mcube::iterate(level_state& L, double h) {
    L.pmax = std::min(L.pmax, L.max);
    const int prev_changed = edges_changed;
    save_temp();
    int damped = 0;
    double a_ms = 0, b_ms = 0;
    ++L.count;
    ++iterations;
    const auto iter_start = wall::now();
    a_ms = sweep_groups(L.l, b_ms);
    const double iter_s = ms_since(iter_start) / 1000;

    dif(L.max, 1, edges_changed);
    L.done = !(L.max > h + h / 50);
    L.since = L.max < L.pmax ? 0 : L.since + 1;
    if (edges_changed == prev_changed) lower_relaxation(L.l);
    if (damped_run()) {
        L.maxl = L.max;
        if (L.max > L.pmax) {
            damp_back(L, b_ms);
            damped = 1;
        }
    }
    // The level's method may move dT between sweeps; the test above stays
    // that of the sweep.
    if (!L.done && level_it().between_sweeps(*this)) refresh_field(*this, b_ms);

    ctx.con.info() << " max " << L.max << " maxl " << L.maxl << " pmax " << L.pmax
                   << "   changed " << edges_changed << " h " << h << " l " << L.l << " " << damped
                   << "   Minimi: " << iter_s << "s cal_dA: " << a_ms << "ms B " << b_ms
                   << " ms\n";
    return L.done || !level_stuck(L, h);
}

// A level that does not converge ends with one warning line: after
// max_iterations, or at once when it circles (stall_iterations without a
// new smallest change). The step then goes on with the next level.
bool class_mcube::level_stuck(const level_state& L, double h) {
    if (L.since >= stall_iterations) {
        ctx.con.warn() << "sc3d: warning: time step " << it << ", level " << iter + 1
                       << " ended after " << L.count - 1
                       << " iterations: the largest change of dT ("
                       << L.max << ") has not fallen below " << L.pmax << " in "
                       << stall_iterations << " iterations (h " << h
                       << "): the iteration circles; the step goes on with the next level\n";
        return true;
    }
    if (L.count - 1 >= max_iterations) {
        ctx.con.warn() << "sc3d: warning: time step " << it << ", level " << iter + 1
                       << " ended after " << max_iterations
                       << " iterations without convergence (max " << L.max << ", h " << h
                       << ")\n";
        return true;
    }
    return false;
}

// Every sector group in turn: the sectors of the group in parallel, then the
// current and potential changes they imply. Returns the time of the dA
// rebuilds in ms; adds that of the field updates to `field_ms`.
double class_mcube::sweep_groups(double l, double& field_ms) {
    double dA_ms = 0;
    // A factor of 1 keeps every move: there is nothing to damp.
    const bool damp_once = damped_run() && !ctx.options.reference && l != 1;
    const bool damp_every = damped_run() && ctx.options.reference;
    if (!readers_told_ && rebuilds_for_readers(*this, rank_share)) {
        tell_group_readers(*this, rank_share);
        own_dJ_surfaces(*this, rank_share, own_dJ_first_, own_dJ_last_);
        readers_told_ = true;
    }
    const bool own_dJ = remakes_dJ_for_readers(*this, rank_share);
    for (int g = 0; g < ngroups; ++g) {
        const auto u0 = wall::now();
        refresh_trial_U();
        minimiser.enter_group(sector_boxes, g);
        const int nsec = sector_boxes.sectors(g);
        if (damp_once && g == 0) save_group_base();
        whole_grid_s += ms_since(u0) / 1000;
        minimise_group(g, nsec);
        const auto j0 = wall::now();
        if (sw.symmetry == sector_symmetry::mirror) mirror_dT();
        if (damp_once)
            damp_group(l);
        else if (damp_every)
            damping(l);
        // Inside the sweep each rank only where it reads dJ; after the last
        // group the whole grid.
        if (own_dJ && g + 1 < ngroups)
            remake_dJ_from_dT(own_dJ_first_, own_dJ_last_);
        else
            remake_dJ_from_dT();
        if (sw.symmetry == sector_symmetry::mirror) mirror_dJ();
        whole_grid_s += ms_since(j0) / 1000;
        const auto a0 = wall::now();
        // Inside the sweep each rank may receive only the dA its sectors
        // read; the last group's rebuild is whole.
        if (g + 1 < ngroups && rebuilds_for_readers(*this, rank_share))
            sums().group_dA_for_readers(*this, g);
        else
            sums().group_dA(*this, g);
        const double a_ms = ms_since(a0);
        dA_ms += a_ms;
        const double f0 = field_ms;
        refresh_field(*this, field_ms);
        rebuild_s += a_ms / 1000;
        field_s += (field_ms - f0) / 1000;
    }
    return dA_ms;
}

// The sectors of group g in parallel. Race-free: the sectors of one group
// are disjoint cell boxes, and search_sector(s) writes only the dT of edges
// inside its box and dJ, dA and U of the faces and cells of that box; its
// caches of the dissipation changes are thread_local and reset for every
// sector. So the sectors may run in any order on any thread, with the same
// bits. Dynamic scheduling keeps every thread busy to the end of the group
// (the sectors' work differs by the steps they accept). The unit of work is
// a whole row of sectors along x when there are rows enough for that: the
// records of a row of cells are contiguous, neighbours along x share the
// cache lines of their common face, and two threads on neighbours at once
// pass those lines to and fro (at 32^3 with 3-cell sectors, 4 threads spent
// 30 to 60 % more time in the sectors than one row at a time).
//
// On several ranks each rank runs its share of the group's sectors (see
// driver/rank_sectors.h), then the ranks exchange the dT of those sectors.
void class_mcube::minimise_group(int g, int nsec) {
    const communicator& comm = *ctx.comm;
    const bool shared = rank_share.shared(g);
    const std::vector<int>& mine = rank_share.of(g, comm.rank());
    const int count = static_cast<int>(mine.size());
    const int lx = g == 0 ? nsx1 : (g == 1 ? nsx2 : nsx3);
    // A rank's sectors are whole rows: a row lies in one slab.
    const bool rows = lx > 1 && nsec % lx == 0 && count / lx >= 4 * threads;
    const int unit = rows ? lx : 1;
    const int nunits = (count + unit - 1) / unit;
    const auto t0 = wall::now();
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int q = 0; q < nunits; ++q)
        for (int u = q * unit; u < std::min(count, (q + 1) * unit); ++u)
            minimiser.search_sector(*this, mine[static_cast<std::size_t>(u)]);
    own_sectors_s += ms_since(t0) / 1000;
    if (!shared) return;
    // The wait for the slowest rank apart from the exchange itself.
    const auto t1 = wall::now();
    comm.barrier();
    rank_wait_s += ms_since(t1) / 1000;
    const auto t2 = wall::now();
    exchange_sector_dT(*this, rank_share, g, comm);
    exchange_s += ms_since(t2) / 1000;
}

// The iteration made the change larger than the level's smallest yet: lower
// the relaxation factor until the damped change is back within it (or the
// factor reaches 0.02), and apply the damping to dT, dJ and dA.
void class_mcube::damp_back(level_state& L, double& field_ms) {
    do {
        dif(L.maxl, L.l, edges_changed);
        if (L.maxl > L.pmax) lower_relaxation(L.l);
    } while (!(L.maxl <= L.pmax || L.l <= 0.02));
    damping(L.l);
    remake_dJ_from_dT();
    if (sw.symmetry == sector_symmetry::mirror) mirror_dJ();
    cal_av_dA(2);  // the targets of group 0; the multipole scheme uses its direct sums here
    refresh_field(*this, field_ms);
}

void class_mcube::lower_relaxation(double& l) {
    // A negative factor would reverse the change it damps.
    if (l - 0.01 < 0) {
        l = 0;
        if (!l_warned) {
            ctx.con.warn() << "sc3d: warning: relaxation factor held at 0 in time step " << it
                           << ", level " << iter + 1 << "\n";
            l_warned = true;
        }
    } else {
        l = l - 0.01;
    }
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
    loss();  // prints the moment and the observation cell
    inductive_loss();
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
