// The whole-grid sums of the solver, behind one interface.
//
// Three sums touch every surface of the grid at once: the rebuild of the
// vector-potential change dA from the current change dJ after a sector
// group, and the two Biot-Savart field evaluations (in every cell, and in
// the observation box). Everything else is local to a sector or a cell.
// A scheme implements them once; the run chooses the scheme at set-up
// (make_potential_sums) and the time loop never asks which one it has.
//
// To add a scheme: derive from potential_sums in a file of its own, and add
// its line to make_potential_sums (matrices/potential_sums.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "grid/console_report.h"

class operator_model;
struct surface_state;

class potential_sums {
public:
    virtual ~potential_sums() = default;

    // Name of the scheme, for messages.
    virtual const char* name() const = 0;

    // dA of family d (0 x, 1 y, 2 z) at the listed surfaces, from dJ*V of
    // every surface of the family: sur[t].dA = sum_j dJ_j V_j M(j, t) for
    // each t in `targets`. Other surfaces keep their dA.
    virtual void family_dA(operator_model& c, int d, const std::vector<int>& targets) = 0;

    // The dA rebuild after the sectors of group g have moved: the surfaces
    // whose dA the next group reads (operator_model::rebuild_dA_for_group chooses them).
    virtual void group_dA(operator_model& c, int g);

    // The surfaces of family d that each rank reads between the sector
    // groups of a sweep, [first[r], last[r]) in the family's numbering:
    // those of its own sectors (on several ranks). None set: all of them.
    virtual void set_group_readers(int d, std::vector<std::int64_t> first,
                                   std::vector<std::int64_t> last) {
        (void)d, (void)first, (void)last;
    }
    // The rebuild after a group whose sweep goes on: a scheme of several
    // ranks may give each rank only the dA of the surfaces it reads
    // (set_group_readers) and of its source_surfaces, the others' being
    // made again by a whole rebuild or gathered (gather_sources) before
    // the whole grid is read. By default group_dA.
    virtual void group_dA_for_readers(operator_model& c, int g) { group_dA(c, g); }
    // The surfaces [first, last) of family d whose dJ the sums of this
    // rank read: all of them, but the rank's planes for a scheme cut into
    // slabs.
    virtual void source_surfaces(const operator_model& c, int d, std::int64_t& first,
                                 std::int64_t& last) const;
    // The value `v` (dJ or dA) of every surface of every family that
    // carries current, when each rank holds it right only on its
    // source_surfaces (and any others): the ranks' source surfaces
    // gathered. Nothing to do where those are all.
    virtual void gather_sources(operator_model& c, double surface_state::*v) { (void)c, (void)v; }

    // The six Biot-Savart sums of every cell (`box` false) or observation
    // cell (`box` true) from Jn of every surface: S[6 p + m], m in the
    // kernel order Hyxz, Hzxy, Hxyz, Hzyx, Hxzy, Hyzx.
    virtual void field_sums(operator_model& c, bool box, std::vector<double>& S) = 0;
};

// The scheme of a configuration and what the choice has to say: the
// multipole far field when `multipole` is 1; the FFT sums on a compressed
// layout that is translation invariant (slab_fft_sums on several ranks),
// but with --reference; the direct sums otherwise, with a note when the
// FFT sums could not be taken (the driver prints it).
struct chosen_sums {
    std::shared_ptr<potential_sums> sums;
    console_report report;
};
chosen_sums make_potential_sums(const operator_model& c);

// The direct sums over every pair of surfaces (or surface and cell), in a
// fixed order per target: the reference scheme, and the exact near part of
// the others.
class direct_sums : public potential_sums {
public:
    const char* name() const override { return "direct sums"; }
    void family_dA(operator_model& c, int d, const std::vector<int>& targets) override;
    void field_sums(operator_model& c, bool box, std::vector<double>& S) override;
};
