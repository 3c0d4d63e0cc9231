// AC loss and magnetisation: the dissipated power per cell and in total, its
// time integral over the periodic part of the cycle, the magnetic moment and
// the hysteresis loss of a converged step (output/loss_file.cpp writes them
// to loss.txt).
#include <cmath>

#include "solver/solver_model.h"
#include "solver/cell_values.h"
#include "kernels/vec.h"

namespace {

// The source's current density in cell c at the start of the step.
double start_source(const solver_model& c, int cell) {
    if (c.Ismax == 0) return 0;
    const cell_rec& r = c.cells[static_cast<std::size_t>(cell)];
    const surface_rec& y0 = c.surfaces[1][static_cast<std::size_t>(c.surface_index(1, r.i, r.j, r.k))];
    const surface_rec& y1 = c.surfaces[1][static_cast<std::size_t>(c.surface_index(1, r.i, r.j + 1, r.k))];
    return 0.5 * (y0.us * (y0.Is - y0.dIs) + y1.us * (y1.Is - y1.dIs));
}

}  // namespace

void solver_model::local_loss(int c) {
    cell_rec& r = cells[c];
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
    if (E_end.empty()) {
        electric_field(r.J, c, r.N, r.Jc, r.B, r.E);
        r.loss = vec_dot(r.E, Jm) * r.vol;
    } else {
        const double* e = &E_end[4 * static_cast<std::size_t>(c)];
        vec_cpy(r.E, e);
        r.loss = e[3] * r.vol;
    }
}

namespace {

// Only the part of the cycle from a quarter to one and a quarter period
// counts towards the energies: the first quarter is the virgin ramp.
bool in_periodic_part(const solver_model& c) {
    const double r = c.dt * c.it / c.T;
    return !(r < 0.25 || r > 1.25);
}

// The powers of the step and the total moment m; the powers of the previous
// step move to the *p members.
void sum_powers(solver_model& c, double* m) {
    c.Pxp = c.Px;
    c.Plp = c.Pl;
    c.Psp = c.Ps;
    c.Php = c.Ph;
    c.Px = c.Ph = c.Pl = c.Ps = 0;
    for (int q = 0; q < 3; ++q) m[q] = 0;
    for (int n = 0; n < c.ncells; ++n) {
        const cell_rec& r = c.cells[n];
        c.Ph += r.loss;
        for (int q = 0; q < 3; ++q) m[q] += r.m[q];
    }
    const bool periodic = in_periodic_part(c);
    for (int n = 0; n < c.ncells; ++n) {
        const cell_rec& r = c.cells[n];
        if (periodic) c.Px += r.loss;
        if (c.has_linear_exponent(r)) c.Pl += r.loss;
        if (c.has_sc_exponent(r)) c.Ps += r.loss;
    }
}

// Over the periodic part: the magnetisation loss -(m . dBa)/2 with m the
// mean moment of this and the previous step, and the trapezoid integrals of
// the powers from tp to t (from the second step of that part on).
void sum_energies(solver_model& c, const double* m) {
    if (!in_periodic_part(c)) return;
    const double r = c.dt * c.it / c.T;
    double mm[3];
    vec_add2(m, c.mp, mm);
    c.Qm += -vec_dot(mm, c.dBa) / 2;
    if (r == 0.75) c.Qm2 = c.Qm;
    if (r > 0.25) {
        const double h = c.t - c.tp;
        c.Qt += h * (c.Px + c.Pxp) / 2;
        c.Ql += h * (c.Pl + c.Plp) / 2;
        c.Qs += h * (c.Ps + c.Psp) / 2;
    }
}

}  // namespace

void solver_model::loss() {
    // loss.txt restarts its rows at step 1, and with the observation box a
    // second time at step 11 (save_loss): the moment history restarts with
    // them, so the Qm of such a step sees no previous moment.
    if (it == 1 || (it == 11 && plane == 1)) vec_cpy(mp, vzero);

    double m[3];
    sum_powers(*this, m);
    ctx.con.info() << " mx " << m[0] << " my " << m[1] << " mz " << m[2] << "\n";
    // Round-off moments of a field-free direction are written as 0.
    for (int q = 0; q < 3; ++q)
        if (std::fabs(m[q]) < 1e-20) m[q] = 0;
    vec_divi(m, vtotal, Mv);
    Mea = vec_dot(Mv, uBa);
    ctx.con.info() << "Magnetic field plane [position of the cell] " << ncxp / 2 << " " << ncyp / 2
                   << "\n";

    sum_energies(*this, m);
    vec_cpy(mp, m);
}
