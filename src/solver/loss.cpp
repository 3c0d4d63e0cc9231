// AC loss and magnetisation: the dissipated power per cell and in total, its
// time integral over the periodic part of the cycle, the magnetic moment and
// the hysteresis loss of a converged step (output/loss_file.cpp writes them
// to loss.txt).
#include <cmath>

#include "solver/solver_model.h"
#include "solver/step_losses.h"
#include "solver/cell_values.h"
#include "kernels/vec.h"

namespace {

// The source's current density in cell c at the start of the step.
double start_source(const solver_model& c, int cell) {
    if (c.Ismax == 0) return 0;
    const cell_rec& r = c.cells[static_cast<std::size_t>(cell)];
    const std::size_t s0 = static_cast<std::size_t>(c.surface_index(1, r.i, r.j, r.k));
    const std::size_t s1 = static_cast<std::size_t>(c.surface_index(1, r.i, r.j + 1, r.k));
    const surface_state& y0 = c.fld.surfaces[1][s0];
    const surface_state& y1 = c.fld.surfaces[1][s1];
    return 0.5 * (c.surfaces[1][s0].us * (y0.Is - y0.dIs) + c.surfaces[1][s1].us * (y1.Is - y1.dIs));
}

}  // namespace

void solver_model::local_loss(int c) {
    cell_state& r = fld.cells[c];
    double J0[3], Jm[3];
    cell_committed_J(*this, c, J0);
    if (ctx.options.reference) {
        // The mean of the induced current at the step's start and of the
        // whole current at its end: half the source's current.
        for (int q = 0; q < 3; ++q) Jm[q] = (J0[q] + r.J[q]) / 2;
    } else {
        // The whole current, induced and source, where the time rule has
        // the step's E stand: mid-step for backward Euler (E_lag 1/2), the
        // step's end for the state extrapolated from the step's halves.
        J0[1] += start_source(*this, c);
        for (int q = 0; q < 3; ++q) Jm[q] = r.J[q] - E_lag * (r.J[q] - J0[q]);
    }
    const double mJm = vec_mod(Jm);
    if (mJm == 0)
        vec_cpy(r.eJ, vzero);
    else
        vec_divi(Jm, mJm, r.eJ);
    // The source's current where the step's E stands: its share of E.J
    // comes from inductive_loss when source_by_supply().
    double Js = 0;
    if (source_by_supply()) {
        const double end = cell_source_J(*this, c, 1);
        Js = end - E_lag * (end - start_source(*this, c));
    }
    if (E_end.empty()) {
        electric_field(r.J, c, r.N, r.Jc, r.B, r.E);
        r.loss = (vec_dot(r.E, Jm) - r.E[1] * Js) * cells[c].vol;
    } else {
        const double* e = &E_end[4 * static_cast<std::size_t>(c)];
        vec_cpy(r.E, e);
        r.loss = (e[3] - e[1] * Js) * cells[c].vol;
    }
}

// The source's part of E.J, E Js, is added by inductive_loss with the field
// that balances the step (see there).
bool solver_model::source_by_supply() const { return !ctx.options.reference && Ismax != 0; }

loss_view loss_view_of(const solver_model& c) {
    // loss.txt restarts its rows at step 1, and with the observation box a
    // second time at step 11 (save_loss): the moment history restarts with
    // them, so the Qm of such a step sees no previous moment.
    const bool restart = c.it == 1 || (c.it == 11 && c.plane == 1);
    return loss_view{c.fld.cells, c, c.it, c.T, c.vtotal, c.uBa, c.N, c.Nl, restart};
}

namespace {

// Only the part of the cycle from a quarter to one and a quarter period
// counts towards the energies: the first quarter is the virgin ramp.
bool in_periodic_part(const loss_view& v) {
    const double r = v.step.dt * v.it / v.T;
    return !(r < 0.25 || r > 1.25);
}

// The powers of the step and the total moment m; the powers of the previous
// step move to the *p members.
void sum_powers(const loss_view& v, loss_state& q, double* m) {
    q.Pxp = q.Px;
    q.Plp = q.Pl;
    q.Psp = q.Ps;
    q.Php = q.Ph;
    q.Px = q.Ph = q.Pl = q.Ps = 0;
    for (int a = 0; a < 3; ++a) m[a] = 0;
    for (const cell_state& r : v.cells) {
        q.Ph += r.loss;
        for (int a = 0; a < 3; ++a) m[a] += r.m[a];
    }
    const bool periodic = in_periodic_part(v);
    for (const cell_state& r : v.cells) {
        if (periodic) q.Px += r.loss;
        if (r.N == v.Nl) q.Pl += r.loss;
        if (r.N == v.N) q.Ps += r.loss;
    }
}

// Over the periodic part: the magnetisation loss -(m . dBa)/2 with m the
// mean moment of this and the previous step, and the trapezoid integrals of
// the powers from tp to t (from the second step of that part on).
void sum_energies(const loss_view& v, loss_state& q, const double* m) {
    if (!in_periodic_part(v)) return;
    const double r = v.step.dt * v.it / v.T;
    double mm[3];
    vec_add2(m, q.mp, mm);
    q.Qm += -vec_dot(mm, v.step.dBa) / 2;
    if (r == 0.75) q.Qm2 = q.Qm;
    if (r > 0.25) {
        const double h = v.step.t - v.step.tp;
        q.Qt += h * (q.Px + q.Pxp) / 2;
        q.Ql += h * (q.Pl + q.Plp) / 2;
        q.Qs += h * (q.Ps + q.Psp) / 2;
    }
}

}  // namespace

void add_step_losses(const loss_view& v, loss_state& q, double* moment) {
    if (v.restart_moment) q.mp[0] = q.mp[1] = q.mp[2] = 0;
    double m[3];
    sum_powers(v, q, m);
    vec_cpy(moment, m);
    // Round-off moments of a field-free direction are written as 0.
    for (int a = 0; a < 3; ++a)
        if (std::fabs(m[a]) < 1e-20) m[a] = 0;
    vec_divi(m, v.vtotal, q.Mv);
    q.Mea = vec_dot(q.Mv, v.uBa);
    sum_energies(v, q, m);
    vec_cpy(q.mp, m);
}

void solver_model::loss() {
    double m[3];
    add_step_losses(loss_view_of(*this), *this, m);
    ctx.con.info() << " mx " << m[0] << " my " << m[1] << " mz " << m[2] << "\n";
    ctx.con.info() << "Magnetic field plane [position of the cell] " << ncxp / 2 << " " << ncyp / 2
                   << "\n";
}
