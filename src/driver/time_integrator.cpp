#include "driver/time_integrator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/class_cube.h"
#include "kernels/communicator.h"
#include "solver/cell_values.h"

namespace {

// The relative deviation of the loss per cycle at 40 steps per period from
// its limit as the steps go to zero, measured (README, "How accurate is the
// loss"), with a margin: backward Euler 4.2 % on a tape (n = 25, 0.5 Ic),
// the extrapolation 0.42 to 0.73 % on tapes (n = 25 and 100, 0.5 and
// 0.9 Ic) and 0.6 to 0.7 % on a bulk block, falling with the steps as
// ns^-1.6 (20 to 320 steps).
constexpr double be_error = 0.06;
constexpr double extrapolated_error = 0.012;
constexpr double extrapolated_order = 1.6;

class backward_euler final : public time_integrator {
public:
    const char* name() const override { return "backward Euler"; }
    int order() const override { return 1; }
    double loss_error(const class_cube& c) const override { return be_error * 40 / c.ns; }
    void step(class_cube& c, const std::function<void()>& solve) override {
        c.E_lag = 0.5;
        c.E_end.clear();
        solve();
    }
};

// The step's copies are per entity and read entity by entity: on several
// ranks each rank keeps only its share of every array, the indices
// [lo, hi) of its rank's part of [0, n) (contiguous, in rank order; the
// whole on one rank), and the values it sets back are gathered from every
// rank's share (the same values every rank would compute itself).
struct share {
    std::size_t lo = 0, hi = 0;
    std::size_t size() const { return hi - lo; }
};

share share_of(std::size_t n, const communicator& comm) {
    const auto r = static_cast<std::uint64_t>(comm.rank());
    const auto R = static_cast<std::uint64_t>(comm.size());
    return {static_cast<std::size_t>(n * r / R), static_cast<std::size_t>(n * (r + 1) / R)};
}

// This rank's share of the value `at(v[n])` of every entity, into `out`.
template <class V, class At>
void keep(std::vector<V>& v, const communicator& comm, std::vector<double>& out, At at) {
    const share sh = share_of(v.size(), comm);
    out.resize(sh.size());
    for (std::size_t q = 0; q < sh.size(); ++q) out[q] = at(v[sh.lo + q]);
}

// Adds this rank's share of `at(v[n])` to `out` (kept before).
template <class V, class At>
void add_kept(std::vector<V>& v, const communicator& comm, std::vector<double>& out, At at) {
    const share sh = share_of(v.size(), comm);
    for (std::size_t q = 0; q < sh.size(); ++q) out[q] += at(v[sh.lo + q]);
}

// Sets `at(v[n])` of every entity from the ranks' shares, `mine` this rank's.
template <class V, class At>
void spread(std::vector<V>& v, const communicator& comm, const std::vector<double>& mine, At at) {
    if (comm.size() == 1) {
        for (std::size_t n = 0; n < v.size(); ++n) at(v[n]) = mine[n];
        return;
    }
    std::vector<double> all;
    std::vector<int> counts;
    comm.allgatherv(mine, all, counts);
    for (std::size_t n = 0; n < v.size(); ++n) at(v[n]) = all[n];
}

auto T_of = [](edge_state& e) -> double& { return e.T; };
auto dT_of = [](edge_state& e) -> double& { return e.dT; };
auto J_of = [](surface_state& s) -> double& { return s.J; };
auto dJ_of = [](surface_state& s) -> double& { return s.dJ; };
auto dA_of = [](surface_state& s) -> double& { return s.dA; };
auto Aa_of = [](surface_state& s) -> double& { return s.Aa; };
auto dAa_of = [](surface_state& s) -> double& { return s.dAa; };
auto dAs_of = [](surface_state& s) -> double& { return s.dAs; };
auto Is_of = [](surface_state& s) -> double& { return s.Is; };
auto dIs_of = [](surface_state& s) -> double& { return s.dIs; };
auto Js_of = [](cell_state& c) -> double& { return c.Js[1]; };

// The increments of one minimisation (this rank's share): dT of every
// edge, dJ and dA of every surface (families X, Y, Z). The records are
// linear in them, so a linear combination of consistent increments is
// consistent.
struct increments {
    std::vector<double> dT[3], dJ[3], dA[3];

    // f(family, kept share, value) for every array the increments keep.
    template <class Self, class F>
    static void each(Self& self, class_cube& c, F f) {
        for (int a = 0; a < 3; ++a) {
            f(c.fld.edges[a], self.dT[a], dT_of);
            f(c.fld.surfaces[a], self.dJ[a], dJ_of);
            f(c.fld.surfaces[a], self.dA[a], dA_of);
        }
    }

    void take(class_cube& c) {
        const communicator& comm = *c.ctx.comm;
        each(*this, c, [&](auto& fam, auto& v, auto of) { keep(fam, comm, v, of); });
    }

    // Adds the increments of another minimisation of the same grid.
    void add(class_cube& c) {
        const communicator& comm = *c.ctx.comm;
        each(*this, c, [&](auto& fam, auto& v, auto of) { add_kept(fam, comm, v, of); });
    }

    // Sets the increments of every entity from the ranks' shares.
    void set(class_cube& c) const {
        const communicator& comm = *c.ctx.comm;
        each(*this, c, [&](auto& fam, auto& v, auto of) { spread(fam, comm, v, of); });
    }
};

// What a step's excitation set on the records, and what a half step
// commits (this rank's share): restored before the combined state is set.
struct step_start {
    std::vector<double> T[3], J[3], Aa[3], dAa[3], dAs, Is, dIs, Js;
    double Bat = 0, Ba[3] = {0, 0, 0}, Is_ = 0, dIs_ = 0, dt = 0;

    // f(family, kept share, value) for every array of the step's start.
    template <class Self, class F>
    static void each(Self& self, class_cube& c, F f) {
        for (int a = 0; a < 3; ++a) {
            f(c.fld.edges[a], self.T[a], T_of);
            f(c.fld.surfaces[a], self.J[a], J_of);
            f(c.fld.surfaces[a], self.Aa[a], Aa_of);
            f(c.fld.surfaces[a], self.dAa[a], dAa_of);
        }
        f(c.fld.surfaces[1], self.dAs, dAs_of);
        f(c.fld.surfaces[1], self.Is, Is_of);
        f(c.fld.surfaces[1], self.dIs, dIs_of);
        f(c.fld.cells, self.Js, Js_of);
    }

    void take(class_cube& c) {
        const communicator& comm = *c.ctx.comm;
        each(*this, c, [&](auto& fam, auto& v, auto of) { keep(fam, comm, v, of); });
        Bat = c.Bat;
        for (int q = 0; q < 3; ++q) Ba[q] = c.Ba[q];
        Is_ = c.Is;
        dIs_ = c.dIs;
        dt = c.dt;
    }

    void restore(class_cube& c) const {
        const communicator& comm = *c.ctx.comm;
        each(*this, c, [&](auto& fam, auto& v, auto of) { spread(fam, comm, v, of); });
        c.Bat = Bat;
        for (int q = 0; q < 3; ++q) c.Ba[q] = Ba[q];
        c.Is = Is_;
        c.dIs = dIs_;
        c.dt = dt;
    }
};

// Richardson extrapolation of backward Euler from the step and its halves.
class extrapolated final : public time_integrator {
public:
    const char* name() const override { return "backward Euler extrapolated from half steps"; }
    int order() const override { return 2; }
    double loss_error(const class_cube& c) const override {
        return extrapolated_error * std::pow(40.0 / c.ns, extrapolated_order);
    }

    void step(class_cube& c, const std::function<void()>& solve) override {
        start_.take(c);
        solve();
        whole_.take(c);
        cells_E(c, E_whole_);

        const double t0 = c.t - c.dt, half = c.dt / 2;
        c.dt = half;
        clear_increments(c);
        excite_to(c, t0 + half, 1);
        solve();
        halves_.take(c);
        commit(c);
        excite_to(c, start_.Is_, start_.Bat, 2);
        solve();
        halves_.add(c);
        cells_E(c, c.E_end);

        start_.restore(c);
        combine(c);
        extrapolate_E(c.E_end);
        c.substep = 0;
        c.E_lag = 0;
    }

private:
    step_start start_;
    // The whole step's increments, and the sum of the two halves' (the sum
    // is all the extrapolation reads: one array less than both halves).
    increments whole_, halves_;
    std::vector<double> E_whole_;  // the cells' E(J) and E.J of the whole step

    // The cells' E and E.J at the step's end, 2 (halves) - (whole), from the
    // halves' in E: extrapolated as the state is. Those of the extrapolated
    // J are not: E(2 J_h - J_w) - (2 E(J_h) - E(J_w)) is E''(J) (J_h -
    // J_w)^2, which grows as n^2 with the power law's exponent, and the
    // product of the extrapolated E and J adds 2 (E_h - E_w) (J_h - J_w),
    // positive and n times the square of the difference of the two
    // solutions (each resolved only to the tolerance). E(J*).J* read the
    // E.J loss of a tape (n = 100, the periodic-tape template) 1.7 to 2.5 %
    // above the inductive loss at 60 steps per period.
    void extrapolate_E(std::vector<double>& E) const {
        const std::size_t m = E.size();
        const double* __restrict w = E_whole_.data();
        double* __restrict h = E.data();
        for (std::size_t q = 0; q < m; ++q) h[q] = 2 * h[q] - w[q];
    }

    static void clear_increments(class_cube& c) {
        for (int f = 0; f < 3; ++f) {
            for (edge_state& e : c.fld.edges[f]) e.dT = 0;
            for (surface_state& s : c.fld.surfaces[f]) {
                s.dJ = 0;
                s.dA = 0;
            }
        }
    }

    // A half step's own state: the first half's increments committed.
    static void commit(class_cube& c) {
        for (int f = 0; f < 3; ++f) {
            for (edge_state& e : c.fld.edges[f]) e.T += e.dT;
            for (surface_state& s : c.fld.surfaces[f]) {
                s.J += s.dJ;
                s.Aa += s.dAa;
            }
        }
        clear_increments(c);
    }

    // The excitation at time t of a sine waveform.
    void excite_to(class_cube& c, double t, int sub) {
        const double w = 2 * c.pi * c.f;
        const double Bat = c.Bamax * std::sin(w * t);
        const double Is = c.drive.current_at(t);
        excite_to(c, Is, Bat, sub);
    }

    // The potentials of a half step that ends at field Bat and current Is,
    // from the state as committed (Aa, and the current of the Y-faces).
    void excite_to(class_cube& c, double Is, double Bat, int sub) {
        c.substep = sub;
        const bool field = c.Ba_on || start_.Bat != 0;
        if (field) {
            c.Bat = Bat;
            for (int q = 0; q < 3; ++q) c.Ba[q] = Bat * c.uBa[q];
            for (int d = 0; d < 3; ++d)
                for (std::size_t n = 0; n < c.fld.surfaces[d].size(); ++n)
                    c.fld.surfaces[d][n].dAa = c.applied_dA(d, static_cast<int>(n));
        }
        if (c.Ismax != 0) {
            const double from = sub == 1 ? start_.Is_ - start_.dIs_ : c.Is;
            c.Is = Is;
            c.dIs = Is - from;
            for (std::size_t n = 0; n < c.fld.surfaces[1].size(); ++n) {
                surface_state& v = c.fld.surfaces[1][n];
                v.Is = Is;
                v.dIs = c.dIs;
                v.dAs = c.snA[1][n] * c.dIs;
            }
            for (int n = 0; n < c.ncells; ++n) c.fld.cells[static_cast<std::size_t>(n)].Js[1] = cell_source_J(c, n, 1);
        }
    }

    // dT, dJ, dA = 2 (first + second half) - whole step, formed in the
    // halves' arrays (not read after) and set from every rank's share.
    void combine(class_cube& c) {
        for (int f = 0; f < 3; ++f) {
            combine(halves_.dT[f], whole_.dT[f]);
            combine(halves_.dJ[f], whole_.dJ[f]);
            combine(halves_.dA[f], whole_.dA[f]);
        }
        halves_.set(c);
    }
    static void combine(std::vector<double>& halves, const std::vector<double>& whole) {
        for (std::size_t q = 0; q < halves.size(); ++q) halves[q] = 2 * halves[q] - whole[q];
    }
};

}  // namespace

namespace {

bool extrapolates(const class_cube& c) {
    // A tape of more than one cell through its thickness (shape 5) ran away
    // under the extrapolation (a 1 um tape of 2 cells, n = 100: its E.J loss
    // grew by 1e15 at 40 steps); a stack (shape 4) is not measured.
    const bool thin_bulk = (c.shape == 5 && c.ncz > 1) || c.shape == 4;
    return !(c.ctx.options.reference || c.Bamode != 0 || c.magnet != 0 || c.rel != 1 || thin_bulk);
}

}  // namespace

std::shared_ptr<time_integrator> make_time_integrator(const class_cube& c) {
    if (!extrapolates(c)) return std::make_shared<backward_euler>();
    return std::make_shared<extrapolated>();
}

std::int64_t time_integrator_bytes(const class_cube& c, int ranks) {
    if (!extrapolates(c)) return 0;
    using i64 = std::int64_t;
    const i64 R = std::max(1, ranks);
    const i64 ne[3] = {c.nedgex, c.nedgey, c.nedgez}, ns[3] = {c.nsurx, c.nsury, c.nsurz};
    const i64 nc = c.ncells;
    // The largest share of n among R ranks.
    auto part = [R](i64 n) { return (n + R - 1) / R; };
    // Shares: the start's T per edge, J, Aa, dAa per surface, dAs, Is, dIs
    // per Y-surface and Js per cell; the two increments' dT per edge, dJ
    // and dA per surface.
    i64 doubles = part(nc);
    i64 largest = nc;
    for (int f = 0; f < 3; ++f) {
        doubles += 3 * part(ne[f]) + 7 * part(ns[f]) + (f == 1 ? 3 * part(ns[f]) : 0);
        largest = std::max({largest, ne[f], ns[f]});
    }
    // Whole: the cells' E and E.J, 4 per cell, of the whole step and of the
    // halves; on several ranks one array gathered at a time.
    doubles += 8 * nc + (R > 1 ? largest : 0);
    return doubles * static_cast<i64>(sizeof(double));
}
