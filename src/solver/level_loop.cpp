// The refinement level of a step's minimisation (solver/level_loop.h).
#include "solver/level_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "matrices/potential_sums.h"
#include "solver/level_iteration.h"
#include "solver/rank_sectors.h"
#include "solver/solver_model.h"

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

double level_step(const mesh& g, const double* htp) {
    double h = 0;
    if (g.ncz != 1) h = std::min(std::min(htp[0], htp[1]), htp[2]);
    if (g.ncx == 1) h = htp[0];
    if (g.ncy == 1) h = htp[1];
    if (g.ncz == 1) h = htp[2];
    return h;
}

// The edges that carry T: Z-edges for a film in the xy plane, X-edges when
// ncx = 1, Y-edges when ncy = 1, all three for a bulk.
void keep_iteration_start(fields& f, const mesh& g, int threads) {
    auto copy = [threads](std::vector<edge_state>& edges) {
        const int ne = static_cast<int>(edges.size());
        edge_state* __restrict e = edges.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int n = 0; n < ne; ++n) e[n].dT0 = e[n].dT;
    };
    if (g.carries_T(2)) copy(f.edges[2]);
    if (g.carries_T(0)) copy(f.edges[0]);
    if (g.carries_T(1)) copy(f.edges[1]);
}

void damp_iteration(fields& f, const mesh& g, double l, int threads) {
    auto damp = [threads, l](std::vector<edge_state>& edges) {
        const int ne = static_cast<int>(edges.size());
        edge_state* __restrict e = edges.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int n = 0; n < ne; ++n) e[n].dT = e[n].dT0 + (e[n].dT - e[n].dT0) * l;
    };
    if (g.carries_T(2)) damp(f.edges[2]);
    if (g.carries_T(0)) damp(f.edges[0]);
    if (g.carries_T(1)) damp(f.edges[1]);
}

// The default method damps the move of each sector group once, against the
// dT before that group (damp_group leaves the damped dT as the next group's
// base). `damp_iteration` measures every group's move from the
// start of the iteration, so a move made in the first group is damped again
// after the second and the third (by l^3 in all): the iteration then
// creeps, the more so the more groups an edge's change must cross.
void keep_group_base(const fields& f, const mesh& g, std::vector<double>* base, int threads) {
    auto copy = [threads](const std::vector<edge_state>& edges, std::vector<double>& base) {
        const int ne = static_cast<int>(edges.size());
        base.resize(edges.size());
        const edge_state* __restrict e = edges.data();
        double* __restrict b = base.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int n = 0; n < ne; ++n) b[n] = e[n].dT;
    };
    if (g.carries_T(2)) copy(f.edges[2], base[2]);
    if (g.carries_T(0)) copy(f.edges[0], base[0]);
    if (g.carries_T(1)) copy(f.edges[1], base[1]);
}

void damp_group(fields& f, const mesh& g, std::vector<double>* base, double l, int threads) {
    auto damp = [threads, l](std::vector<edge_state>& edges, std::vector<double>& base) {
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
    if (g.carries_T(2)) damp(f.edges[2], base[2]);
    if (g.carries_T(0)) damp(f.edges[0], base[0]);
    if (g.carries_T(1)) damp(f.edges[1], base[1]);
}

void measure_change(const fields& f, const mesh& g, double l, double& max, int& changed,
                    int threads) {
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
    if (g.carries_T(2)) scan(f.edges[2]);
    if (g.carries_T(0)) scan(f.edges[0]);
    if (g.carries_T(1)) scan(f.edges[1]);
    max = m;
    changed = n;
}

level_loop::level_loop(solver_model& m, const rank_sectors& share)
    : m_(m), cfg_(m), sw_(m.sw), grid_(m), fld_(m.fld), boxes_(m.sector_boxes), law_(m.law), minimiser_(m.minimiser),
      step_(m), share_(share), ctx_(m.ctx) {}

level_loop::~level_loop() = default;

int level_loop::threads() const { return cfg_.threads; }

// The damping applies to a bulk and to every law but the constant-Jc power
// law on a film, where plain sector steps converge on their own.
bool level_loop::damped_run() const { return grid_.cube == 1 || !law_.constant_jc(); }

level_iteration& level_loop::level_it() {
    if (!level_it_) level_it_ = make_level_iteration(ctx_.options.level_iteration, m_);
    return *level_it_;
}

// Field-dependent quantities after a change of the current: the field in
// every cell, then Jc(B) and n(B) where the law depends on it.
void level_loop::refresh_field(double& field_ms) {
    if (law_.constant_jc()) return;
    auto t0 = wall::now();
    m_.magnetic_field();
    field_ms += ms_since(t0);
    if (law_.field_jc()) {
        m_.recal_theta();
        m_.critical_Jc();  // also drops the in-plane field of the superconducting cells
    }
    if (cfg_.nBdep == 1) m_.recal_nB();  // n(|B|) of that field: Bz alone after critical_Jc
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
double level_loop::first_relaxation() const { return ctx_.options.reference ? 0.9 : 1.0; }

void level_loop::run(double h, double ht0) {
    // The level's test is `max > h + h/50` (iterate).
    level_state& L = minimiser_.begin_level(first_relaxation());
    level_it().begin_level(m_);
    const auto level_start = wall::now();
    do {
        if (!iterate(L, h)) break;
    } while (!L.done);
    complete_surfaces();

    const double level_s = ms_since(level_start) / 1000;
    ++step_.iter;
    ctx_.con.info() << step_.iter << " " << L.count - 1 << " htpz " << step_.htp[2] << " htpx "
                    << step_.htp[0] << " htpy " << step_.htp[1] << " h " << h << " ht0*tolJ " << ht0 * cfg_.tolJ
                    << " ht0*tolJ- " << (ht0 * cfg_.tolJ + ht0 * cfg_.tolJ / 10) << "    time " << level_s
                    << "s\n";
}

// One iteration: a sweep of every sector group, the convergence measure, and
// the damping back of an iteration that grew the change. False when the
// level has run out of iterations.
bool level_loop::iterate(level_state& L, double h) {
    L.pmax = std::min(L.pmax, L.max);
    const int prev_changed = step_.edges_changed;
    keep_iteration_start(fld_, grid_, threads());
    int damped = 0;
    double a_ms = 0, b_ms = 0;
    ++L.count;
    ++step_.iterations;
    const auto iter_start = wall::now();
    a_ms = sweep_groups(L.l, b_ms);
    const double iter_s = ms_since(iter_start) / 1000;

    measure_change(fld_, grid_, 1, L.max, step_.edges_changed, threads());
    L.done = !(L.max > h + h / 50);
    L.since = L.max < L.pmax ? 0 : L.since + 1;
    if (step_.edges_changed == prev_changed) lower_relaxation(L.l);
    if (damped_run()) {
        L.maxl = L.max;
        if (L.max > L.pmax) {
            damp_back(L, b_ms);
            damped = 1;
        }
    }
    // The level's method may move dT between sweeps; the test above stays
    // that of the sweep.
    if (!L.done && level_it().between_sweeps(m_)) refresh_field(b_ms);

    ctx_.con.info() << " max " << L.max << " maxl " << L.maxl << " pmax " << L.pmax
                    << "   changed " << step_.edges_changed << " h " << h << " l " << L.l << " " << damped
                    << "   Minimi: " << iter_s << "s cal_dA: " << a_ms << "ms B " << b_ms
                    << " ms\n";
    return L.done || !level_stuck(L, h);
}

// A level that does not converge ends with one warning line: after
// max_iterations, or at once when it circles (stall_iterations without a
// new smallest change). The step then goes on with the next level.
bool level_loop::level_stuck(const level_state& L, double h) {
    if (L.since >= stall_iterations) {
        ctx_.con.warn() << "sc3d: warning: time step " << step_.it << ", level " << step_.iter + 1
                        << " ended after " << L.count - 1
                        << " iterations: the largest change of dT ("
                        << L.max << ") has not fallen below " << L.pmax << " in "
                        << stall_iterations << " iterations (h " << h
                        << "): the iteration circles; the step goes on with the next level\n";
        return true;
    }
    if (L.count - 1 >= max_iterations) {
        ctx_.con.warn() << "sc3d: warning: time step " << step_.it << ", level " << step_.iter + 1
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
double level_loop::sweep_groups(double l, double& field_ms) {
    double dA_ms = 0;
    // A factor of 1 keeps every move: there is nothing to damp.
    const bool damp_once = damped_run() && !ctx_.options.reference && l != 1;
    const bool damp_every = damped_run() && ctx_.options.reference;
    if (!readers_told_ && rebuilds_for_readers(m_, share_)) {
        tell_group_readers(m_, share_);
        own_dJ_surfaces(m_, share_, own_dJ_first_, own_dJ_last_);
        readers_told_ = true;
    }
    const bool own_dJ = remakes_dJ_for_readers(m_, share_);
    for (int g = 0; g < grid_.ngroups; ++g) {
        const auto u0 = wall::now();
        m_.refresh_trial_U();
        minimiser_.enter_group(boxes_, g);
        const int nsec = boxes_.sectors(g);
        if (damp_once && g == 0) keep_group_base(fld_, grid_, step_.dT_group, threads());
        step_.whole_grid_s += ms_since(u0) / 1000;
        minimise_group(g, nsec);
        const auto j0 = wall::now();
        if (sw_.symmetry == sector_symmetry::mirror) m_.mirror_dT();
        if (damp_once)
            damp_group(fld_, grid_, step_.dT_group, l, threads());
        else if (damp_every)
            damp_iteration(fld_, grid_, l, threads());
        // Each rank only where it reads dJ (the whole grid's is gathered at
        // the level's end: complete_surfaces).
        if (own_dJ)
            m_.remake_dJ_from_dT(own_dJ_first_, own_dJ_last_);
        else
            m_.remake_dJ_from_dT();
        if (sw_.symmetry == sector_symmetry::mirror) m_.mirror_dJ();
        step_.whole_grid_s += ms_since(j0) / 1000;
        const auto a0 = wall::now();
        // Inside the sweep each rank may receive only the dA its sectors
        // read; so after the last group too when it remade only its dJ
        // (the rest follows at the level's end), else that rebuild is whole.
        const bool last = g + 1 == grid_.ngroups;
        if ((!last || own_dJ) && rebuilds_for_readers(m_, share_))
            m_.sums().group_dA_for_readers(m_, g);
        else
            m_.sums().group_dA(m_, g);
        surfaces_partial_ = own_dJ;
        const double a_ms = ms_since(a0);
        dA_ms += a_ms;
        const double f0 = field_ms;
        refresh_field(field_ms);
        step_.rebuild_s += a_ms / 1000;
        step_.field_s += (field_ms - f0) / 1000;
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
// solver/rank_sectors.h), then the ranks exchange the dT of those sectors.
void level_loop::minimise_group(int g, int nsec) {
    const communicator& comm = *ctx_.comm;
    const bool shared = share_.shared(g);
    const std::vector<int>& mine = share_.of(g, comm.rank());
    const int count = static_cast<int>(mine.size());
    const int lx = g == 0 ? grid_.nsx1 : (g == 1 ? grid_.nsx2 : grid_.nsx3);
    // A rank's sectors are whole rows: a row lies in one slab.
    const int nt = threads();
    const bool rows = lx > 1 && nsec % lx == 0 && count / lx >= 4 * nt;
    const int unit = rows ? lx : 1;
    const int nunits = (count + unit - 1) / unit;
    const auto t0 = wall::now();
#pragma omp parallel for schedule(dynamic, 1) num_threads(nt)
    for (int q = 0; q < nunits; ++q)
        for (int u = q * unit; u < std::min(count, (q + 1) * unit); ++u)
            minimiser_.search_sector(m_, mine[static_cast<std::size_t>(u)]);
    step_.own_sectors_s += ms_since(t0) / 1000;
    if (!shared) return;
    // The wait for the slowest rank apart from the exchange itself.
    const auto t1 = wall::now();
    comm.barrier();
    step_.rank_wait_s += ms_since(t1) / 1000;
    const auto t2 = wall::now();
    exchange_sector_dT(m_, share_, g, comm);
    step_.exchange_s += ms_since(t2) / 1000;
}

// After the level's last sweep: the dJ and dA of the surfaces other ranks
// made, gathered, so that everything after the level reads the whole grid
// (a damping back remakes both whole itself).
void level_loop::complete_surfaces() {
    if (!surfaces_partial_) return;
    const auto t0 = wall::now();
    m_.sums().gather_sources(m_, &surface_state::dJ);
    m_.sums().gather_sources(m_, &surface_state::dA);
    surfaces_partial_ = false;
    step_.whole_grid_s += ms_since(t0) / 1000;
}

// The iteration made the change larger than the level's smallest yet: lower
// the relaxation factor until the damped change is back within it (or the
// factor reaches 0.02), and apply the damping to dT, dJ and dA.
void level_loop::damp_back(level_state& L, double& field_ms) {
    do {
        measure_change(fld_, grid_, L.l, L.maxl, step_.edges_changed, threads());
        if (L.maxl > L.pmax) lower_relaxation(L.l);
    } while (!(L.maxl <= L.pmax || L.l <= 0.02));
    damp_iteration(fld_, grid_, L.l, threads());
    m_.remake_dJ_from_dT();
    if (sw_.symmetry == sector_symmetry::mirror) m_.mirror_dJ();
    m_.rebuild_dA_for_group(2);  // the targets of group 0; the multipole scheme uses its direct sums here
    surfaces_partial_ = false;  // both made whole
    refresh_field(field_ms);
}

void level_loop::lower_relaxation(double& l) {
    // A negative factor would reverse the change it damps.
    if (l - 0.01 < 0) {
        l = 0;
        if (!step_.l_warned) {
            ctx_.con.warn() << "sc3d: warning: relaxation factor held at 0 in time step " << step_.it
                            << ", level " << step_.iter + 1 << "\n";
            step_.l_warned = true;
        }
    } else {
        l = l - 0.01;
    }
}

