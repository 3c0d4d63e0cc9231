// The loss power from the inductive field: an estimator that does not hinge
// on the exponent of the power law.
//
// Why. The E.J loss of loss.cpp takes E = Ec (J/Jc)^n at the discrete J. The
// minimisation resolves J to a step of about tolJ times its starting step,
// and with n = 100 a J off by 1 % moves E by a factor e: the E.J loss swings
// with tolJ while the current profile and the magnetisation loop are fine.
//
// Derivation. Each time step minimises, over the edge changes dT,
//   F = sum_s V_s (dJ_s dA_s / 2 + dJ_s (dAa_s + dAs_s)) / dt + sum_c vol_c U(J_c),
// dA_s = sum_r M(r, s) V_r dJ_r, J_c the cell's current: the induced J (the
// circulation of T) plus the transport current's source Js. With M
// symmetric and dU/dJ = E, F changes along a change dJ' of the induced
// current (any circulation of a dT') by
//   sum_s V_s dJ'_s (dA_s + dAa_s + dAs_s) / dt + sum_c vol_c E_c . dJ'_c.
// Take dJ' = Jm, the induced current at mid-step (J + dJ/2): it is such a
// circulation, so at the minimum
//   sum_c vol_c E_c . Jm_c = sum_s V_s Jm_s Ei_s,   Ei_s = -(dA_s + dAa_s + dAs_s)/dt,
// Ei the inductive field: the change over the step of the vector potential
// of the induced currents, of the applied field (or magnet) and of the
// source. The left side is the E.J power of the induced current; the right
// side reads E only through dA, dAa and dAs: linear in the step of J, it
// moves by a step's worth of current when J does, not by the n-fold of
// E(J).
//
// The source current Jsm (at the mid-step current Ism = Is - dIs/2) is no
// circulation of T: it enters at y = 0 and leaves at y = Ly. Its power is
// sum_c vol_c Jsm_c E_y,c. At the minimum E = Ei - grad(phi) (the
// circulation of E - Ei vanishes around every edge that may move), and
// along a tape phi drops by the same voltage Vs over the length of every
// column of cells (i, k): Vs = sum_j dy (E_y - Ei_y). With the source
// uniform over the cross-section its power is the work of the inductive
// field on it plus that of the supply, Ism Vs. The inductive part is taken
// on the Y-faces that carry the source, sum_s V_s Jsm_s Ei_s, with the same
// volumes V_s as the induced current's: only then do the induced and the
// source currents make one current whose inductive work is the change of
// one magnetic energy. On a periodic tape this matters: the Y-faces of the
// two open ends are whole elements (the period is Ly + cy), each of a
// cell's volume, where the cells give each of them half a cell; with half
// shares the source's work lacks the half element at either end, which
// does not vanish over a period (a quarter of the supply's work on a piece
// four cells long). The voltage Vs stays that of the cells' length Ly: the
// row between the periods carries no dissipation of its own, and the loss
// per metre is the loss over Ly.
// Vs needs E, but only where it is reliable: each column's value errs by
// about the relative error of E(J) times its own sum of |E| dy, so the
// columns are averaged with weights 1/(sum_j dy |E|)^2, and a column of the
// flux-free core, where E is ~0 however J is resolved, gives Vs from Ei
// alone. A uniform shift of A_y (a gauge) moves the source's Ei part and Vs
// oppositely and leaves the sum as it is. Near Ic no column is free of flux
// and Vs takes the sensitivity of the least dissipative one; in a piece
// whose currents are not the same all along y the columns' drops differ,
// and the supply's part is as good as their spread.
//
// Over one period. With the total current Jt = J + Js of the faces,
// sum_s V_s Jtm_s (dA_s + dAs_s) = W(Jt + dJt) - W(Jt) exactly
// (W = sum V Jt M V Jt / 2, M symmetric, the source's potential dAs made
// with the same M), so that part sums to the change of the magnetic energy
// between the period's ends, nothing for a periodic state. For a uniform applied field sum_s V_s J_s
// dAa_s = m.dBa for a divergence-free J, so the dAa part is the
// magnetisation-loop loss -sum m.dBa. For a transport current the loss of a
// period is the supply's work, the integral of Ism Vs dt.
//
// Per cell. loss_ind[c] takes each face's V_s (Jm_s + Jsm_s) Ei_s in shares
// (half the cell's volume for a face between two cells, the face's whole V
// on the sample's surface) plus vol_c Jsm_c Vs/Ly. The shares sum to the
// total exactly; a cell's share is the work of the inductive field on its
// current in the gauge of the applied potential, which differs from the
// local dissipation by the divergence of phi J (it sums to zero).
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "solver/solver_model.h"
#include "matrices/matrix_util.h"

using sc3d_matrix::family;
using sc3d_matrix::family_values;
using sc3d_matrix::family_size;

namespace {

// The inductive field of a face: -(dA + dAa + dAs)/dt.
inline double face_Ei(const surface_state& s, double dt) { return -(s.dA + s.dAa + s.dAs) / dt; }

// The mid-step induced current density of a face.
inline double face_Jm(const surface_state& s) { return s.J + s.dJ / 2; }

// The source's mid-step current density at a Y-face: 0 unless a transport
// current is configured (us and Is are 0 then).
inline double face_Jsm(const surface_rec& g, const surface_state& s) {
    return g.us * (s.Is - s.dIs / 2);
}

// Volume of the cell's share of a face at node plane p of an axis of n
// cells: half the cell for a face between two cells, the face's own V on
// the sample's surface (that cell's volume, also on the open end faces of
// a periodic tape), so that the shares of a face add up to its V.
inline double face_share(const surface_rec& s, int p, int n, double vol) {
    return (p > 0 && p < n) ? vol / 2 : s.V;
}

// Mirror mode leaves dA only in the box of the next sector group, which
// holds the lower half of every axis; the rest follows by the mirror
// symmetry of the currents (A has the parity of J in each family), which
// mirror_dJ applies to dJ. So dA is mirrored by mirror_dJ with dA and dJ
// exchanged, and the values the time loop left are kept for the files
// (restore_dA). A direct rebuild of dA over the grid would cost as much as
// a sector group's.
void exchange_dA_dJ(solver_model& c) {
    for (int d = 0; d < 3; ++d)
        for (surface_state& r : family_values(c, d)) std::swap(r.dA, r.dJ);
}

void mirror_dA(solver_model& c) {
    for (int d = 0; d < 3; ++d) {
        const std::vector<surface_state>& sur = family_values(c, d);
        for (int n = 0; n < family_size(c, d); ++n) c.dA_keep[d][n] = sur[n].dA;
    }
    exchange_dA_dJ(c);
    c.mirror_dJ();
    exchange_dA_dJ(c);
}

void restore_dA(solver_model& c) {
    for (int d = 0; d < 3; ++d) {
        std::vector<surface_state>& sur = family_values(c, d);
        for (int n = 0; n < family_size(c, d); ++n) sur[n].dA = c.dA_keep[d][n];
    }
}

// Every column (i, k) of cells along y: the voltage sum_j dy (E_y - Ei_y)
// into col_V and its weight into col_w; then Vs, their weighted mean.
double piece_voltage(solver_model& c) {
    const int nx = c.ncx, ny = c.ncy, ncol = c.ncx * c.ncz;
    const double dt = c.dt;
    double* __restrict cV = c.col_V.data();
    double* __restrict cw = c.col_w.data();
#pragma omp parallel for schedule(static) num_threads(c.threads)
    for (int col = 0; col < ncol; ++col) {
        const int i = col % nx, k = col / nx;
        double v = 0, a = 0;
        for (int j = 0; j < ny; ++j) {
            const int n = c.icell(i, j, k);
            const cell_state& r = c.fld.cells[n];
            const double Ei = (face_Ei(c.fld.surfaces[1][c.surface_index(1, i, j, k)], dt) +
                               face_Ei(c.fld.surfaces[1][c.surface_index(1, i, j + 1, k)], dt)) / 2;
            const double dy = c.cells[n].size[1];
            v += dy * (r.E[1] - Ei);
            a += dy * std::sqrt(r.E[0] * r.E[0] + r.E[1] * r.E[1] + r.E[2] * r.E[2]);
        }
        cV[col] = v;
        cw[col] = a;
    }
    // Weights relative to the most dissipative column; the floor 1e-6 keeps
    // columns without any E finite and alike.
    double amax = 0;
    for (int col = 0; col < ncol; ++col) amax = std::max(amax, cw[col]);
    const double scale = amax > 0 ? amax : 1;
    double sw = 0, swv = 0;
    for (int col = 0; col < ncol; ++col) {
        const double x = cw[col] / scale + 1e-6;
        const double w = 1 / (x * x);
        sw += w;
        swv += w * cV[col];
    }
    return sw > 0 ? swv / sw : 0;
}

// loss_ind of every cell: the face shares of V Jm Ei of the induced
// current and of V Jsm Ei of the source, times `face_scale`, and the work
// of the supply's voltage on the source, at the current `Isp` paired with
// the voltage.
void cell_powers(solver_model& c, double v_per_len, double Isp, double face_scale) {
    const int nc = c.ncells;
    const double dt = c.dt;
    double* __restrict out = c.loss_ind.data();
#pragma omp parallel for schedule(static) num_threads(c.threads)
    for (int n = 0; n < nc; ++n) {
        const cell_rec& r = c.cells[n];
        const int i = r.i, j = r.j, k = r.k;
        const int s[6] = {c.surface_index(0, i, j, k), c.surface_index(0, i + 1, j, k),
                          c.surface_index(1, i, j, k), c.surface_index(1, i, j + 1, k),
                          c.surface_index(2, i, j, k), c.surface_index(2, i, j, k + 1)};
        const surface_rec* g[6];
        const surface_state* f[6];
        for (int q = 0; q < 6; ++q) {
            g[q] = &c.surfaces[q / 2][s[q]];
            f[q] = &c.fld.surfaces[q / 2][s[q]];
        }
        const int plane[6] = {i, i + 1, j, j + 1, k, k + 1};
        const int along[3] = {c.ncx, c.ncy, c.ncz};
        double p = 0;
        for (int q = 0; q < 6; ++q)
            p += face_share(*g[q], plane[q], along[q / 2], r.vol) * face_Jm(*f[q]) *
                 face_Ei(*f[q], dt);
        for (int q = 2; q < 4; ++q)
            p += face_share(*g[q], plane[q], along[1], r.vol) * face_Jsm(*g[q], *f[q]) *
                 face_Ei(*f[q], dt);
        const double Jsm = c.ctx.options.reference
                               ? (face_Jsm(*g[2], *f[2]) + face_Jsm(*g[3], *f[3])) / 2
                               : (g[2]->us + g[3]->us) / 2 * Isp;
        out[n] = face_scale * p + r.vol * Jsm * v_per_len;
    }
}

// The source's share of the cells' E.J loss, Jsm . E with E the field that
// balances the step, Ei - grad(phi) = Ei + Vs/Ly along the tape: Jsm
// (Ei_y + Vs/Ly) per volume, Ei_y the mean of the cell's two Y-faces. Taken
// as E(J) Js it read E of the law at the discrete J: with n = 100 a J
// resolved to 1e-3 of Jc moves E by 10 %, and the E.J loss of the
// periodic-tape template (n = 100) at 0.9 Ic read 5.4 % above the inductive
// loss. Both factors are mid-step: over a period the share sums to the
// source's inductive work and the supply's, Qv.
void add_source_share(solver_model& c, double v_per_len, double Isp) {
    const int nc = c.ncells;
    const double dt = c.dt;
#pragma omp parallel for schedule(static) num_threads(c.threads)
    for (int n = 0; n < nc; ++n) {
        const cell_rec& r = c.cells[n];
        const int s0 = c.surface_index(1, r.i, r.j, r.k), s1 = c.surface_index(1, r.i, r.j + 1, r.k);
        const surface_rec &g0 = c.surfaces[1][s0], &g1 = c.surfaces[1][s1];
        const double Ei = (face_Ei(c.fld.surfaces[1][s0], dt) + face_Ei(c.fld.surfaces[1][s1], dt)) / 2;
        const double Jsm = (g0.us + g1.us) / 2 * Isp;
        c.fld.cells[n].loss += r.vol * Jsm * (Ei + v_per_len);
    }
}

// The energies count the steps that end in (T/4, 5T/4]: one period after
// the virgin ramp. The margin keeps a t/T that rounds to just above 0.25 at
// step ns/4 out of it, and one just above 1.25 at step 5 ns/4 in.
bool in_period(const solver_model& c) {
    const double r = c.dt * c.it / c.T;
    const double margin = 1e-9;
    return r > 0.25 + margin && r <= 1.25 + margin;
}

// The faces' work is that of a period of the repeated piece, whose Y-face
// planes are ncy + 1 whole elements over Ly + cy (the face planes y = 0 and
// y = Ly both whole): over the length Ly it is Ly / (Ly + cy) of that. Left
// whole, a tape in a field read (ncy + 1) / ncy of its loss, 16/15 with 15
// cells along it, against the strip's integral equation and its own E.J.
// The supply's work is over the cells' length Ly already, and the faces'
// part of a transport current cancels over a period either way.
double face_scale(const solver_model& c) {
    if (!sc3d_matrix::periodic_tape(c)) return 1;
    return c.Ly / sc3d_matrix::tape_period(c);
}

}  // namespace

void solver_model::inductive_loss() {
    if (sw.symmetry == sector_symmetry::mirror) mirror_dA(*this);
    // The supply's current at mid-step: the voltage is read where E is
    // smallest, where it is the inductive field -dA/dt of the step, its mean
    // over the step; and the source's inductive work on the faces, which
    // cancels over a period, takes the same current.
    Ism = Ismax != 0 ? Is - dIs / 2 : 0;
    Vs = Ismax != 0 ? piece_voltage(*this) : 0;
    cell_powers(*this, Vs / Ly, Ism, face_scale(*this));
    if (source_by_supply()) add_source_share(*this, Vs / Ly, Ism);
    if (sw.symmetry == sector_symmetry::mirror) restore_dA(*this);

    // In cell order on one thread: the same sum for any thread count.
    Pi = 0;
    for (int n = 0; n < ncells; ++n) Pi += loss_ind[n];
    Pv = Ism * Vs;
    if (in_period(*this)) {
        Qi += dt * Pi;
        Qv += dt * Pv;
    }
}
