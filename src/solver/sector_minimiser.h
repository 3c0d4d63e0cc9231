// The sector search of the minimisation: the trial cache it keeps between
// sector visits, the sector group it works on, the relaxation state of the
// present refinement level, and the search of one sector.
//
// It owns no part of the state it minimises over: the mesh, the step's
// fields, the operators, the E-J law and the step sizes are those of the
// solver_model each call is given, so that a minimiser can be made for a
// second state (a coarse level, a rank's part) beside the first.
#pragma once

#include <vector>

#include "solver/trial_cache.h"

class solver_model;
struct sector_layout;

// One refinement level of the iteration: the relaxation factor `l`, the
// iterations `count` (from 1), the largest change of dT of the last
// iteration (`max`, damped `maxl`) and the smallest yet (`pmax`); `done` when
// the level's test holds, `since` the iterations since `max` last fell
// below `pmax`.
struct level_state {
    int count = 1;
    double max = 1e10, l = 0.9, pmax = 1e10, maxl = 1e10;
    bool done = false;
    int since = 0;
};

class sector_minimiser {
public:
    // Not state: values recomputable from it (solver/trial_cache.h), kept
    // between sector visits. Sized with the arrays of the run.
    trial_cache trials;
    // The sector group the search works on: search_sector(m, s) varies the
    // box boxes.box(group, s).
    int group = 0;
    // The level in progress (the time loop starts one per level).
    level_state level;

    // Makes g the group and the trial cache's memos those of g.
    void enter_group(const sector_layout& boxes, int g);
    // The relaxation state of a new level, with factor l.
    level_state& begin_level(double l) {
        level = level_state();
        level.l = l;
        return level;
    }

    // Passes over sector `sector` of the group until no single step on one
    // of its edges lowers the functional.
    void search_sector(solver_model& m, int sector);
    // The change of the functional a step h on the dT of an edge of family
    // `axis` (0 x, 1 y, 2 z) would make (its trial value), without making it.
    double trial_value(solver_model& m, int axis, int edge, double h);
    // Both trial values of an edge for the level's steps, formed as the
    // sector scan forms them (the magnetic part from the step's table, the
    // dissipation cell by cell): the bits of trial_value.
    void trial_pair(solver_model& m, int family, int edge, double& vp, double& vn);
    // Makes that step, in sector `sector` of the group: dT, dJ of the
    // edge's surfaces, dA in the sector's box, U of its cells.
    void apply_step(solver_model& m, int axis, int edge, double h, int sector);
    // The dT of the edges that sector `sector` of the group varies (their
    // number: sector_dT_count), written from `out` on in the order of its
    // scan; read back from `in` into the same edges. Each returns the end
    // of what it wrote or read. Sectors of a group may be packed and
    // unpacked in parallel: their edges are disjoint.
    std::int64_t sector_dT_count(const solver_model& m, int sector) const;
    double* pack_sector_dT(solver_model& m, int sector, double* out) const;
    const double* unpack_sector_dT(solver_model& m, int sector, const double* in) const;

    // ---- the dissipation part of a trial (solver/laws.cpp) ----
    // U of the cells around an edge of family `axis` (those in the grid).
    void refresh_U_around(solver_model& m, int axis, int edge) const;
    // The change of dissipation of the cells around an edge of family 0
    // (X), 1 (Y), 2 (Z) for changes d[0..3] of its four faces' current.
    double Ue(solver_model& m, int family, int edge, const double* d) const;
    // The same cell by cell: the cells (slots, in the order of Ue's sum) that
    // lie in the grid, as bits; and the terms lp[q], ln[q] of the slots in
    // `mask` for the steps dp and dn, from one read of each cell's current,
    // with the sums up, un of all four slots' terms, the bits of Ue.
    unsigned Ue_slot_mask(const solver_model& m, int family, int edge) const;
    void Ue_slots(solver_model& m, int family, int edge, const double* dp, const double* dn,
                  unsigned mask, double* lp, double* ln, double& up, double& un) const;
};
