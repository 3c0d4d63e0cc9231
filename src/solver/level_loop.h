// The refinement level of a step's minimisation: sweeps of the sector groups
// until the largest change of dT over a sweep is within the level's step.
//
// A level_loop holds references to the parts it reads and changes: the
// configuration and switches, the mesh and sector sizes, the step's fields, the sector layout, the E-J law, the sector
// minimiser, the step state (step sizes, counters, timers), the share of
// the sectors among the ranks and the run context, and the state of which
// these are parts for the operations still defined on it (dJ from dT, the
// mirror images, U of the cells, the field, Jc, the whole-grid sums). It
// owns the level iteration (solver/level_iteration.h, chosen at its first
// level) and what it learnt of the ranks' readers. A second state, a coarse
// level or a rank's part, runs its levels by a level_loop of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct mesh;
struct config;
struct grid_state;
struct physics_switches;
struct fields;
struct sector_layout;
struct step_state;
struct level_state;
struct run_context;
class ej_law;
class sector_minimiser;
class solver_model;
class rank_sectors;
class level_iteration;

// The step of the convergence test: the smallest T step of the carrying
// edges; for a film or wire the step of its one carrying family.
double level_step(const mesh& g, const double* htp);

// ---- the moves of dT over an iteration, on the carrying edges ----
// dT0 = dT: the start of an iteration.
void keep_iteration_start(fields& f, const mesh& g, int threads);
// dT = dT0 + l (dT - dT0): the iteration's move damped by l.
void damp_iteration(fields& f, const mesh& g, double l, int threads);
// base[axis] = dT: the dT before a sector group.
void keep_group_base(const fields& f, const mesh& g, std::vector<double>* base, int threads);
// dT = base + l (dT - base), and base = dT: the group's own move damped by l.
void damp_group(fields& f, const mesh& g, std::vector<double>* base, double l, int threads);
// The largest |l (dT - dT0)| and the number of edges whose dT differs from
// dT0: exact in any order, so the same for any thread count.
void measure_change(const fields& f, const mesh& g, double l, double& max, int& changed,
                    int threads);

class level_loop {
public:
    // The loop on the state `m` and its parts; `share` tells which rank runs
    // which sector. Both must outlive the loop.
    level_loop(solver_model& m, const rank_sectors& share);
    ~level_loop();
    level_loop(const level_loop&) = delete;
    level_loop& operator=(const level_loop&) = delete;

    // One level of T step h (ht0 the step's first level's): iterations
    // until the largest change of dT is within h + h/50, with one console
    // line per iteration and one for the level.
    void run(double h, double ht0);

private:
    solver_model& m_;  // the operations of the step still on the state
    const config& cfg_;  // the entries as read (threads, tolJ, nBdep)
    const physics_switches& sw_;
    const grid_state& grid_;  // the mesh, the sector sizes and groups
    fields& fld_;
    const sector_layout& boxes_;
    const ej_law& law_;
    sector_minimiser& minimiser_;
    step_state& step_;
    const rank_sectors& share_;
    const run_context& ctx_;
    std::unique_ptr<level_iteration> level_it_;  // chosen at the first level
    bool readers_told_ = false;  // the sums know what each rank reads
    // Each rank holds dJ and dA right only where it reads them and on its
    // source surfaces (after a sweep whose last group was rebuilt for the
    // readers) until complete_surfaces gathers them.
    bool surfaces_partial_ = false;
    // The surfaces whose dJ this rank remakes inside a sweep (own_dJ_surfaces).
    std::int64_t own_dJ_first_[3] = {0, 0, 0}, own_dJ_last_[3] = {0, 0, 0};

    level_iteration& level_it();
    double first_relaxation() const;
    bool damped_run() const;
    bool iterate(level_state& L, double h);
    bool level_stuck(const level_state& L, double h);
    double sweep_groups(double l, double& field_ms);
    void minimise_group(int g, int nsec);
    void damp_back(level_state& L, double& field_ms);
    void lower_relaxation(double& l);
    void complete_surfaces();
    void refresh_field(double& field_ms);
    int threads() const;
};
