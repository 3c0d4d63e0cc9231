// Excitation of one time step: applied field, transport current, commit of
// the previous step's increments, critical current densities and the step
// sizes of T.
#include <cmath>
#include <iostream>

#include "driver/class_cube.h"
#include "solver/cell_values.h"
#include "kernels/vec.h"

namespace {

// Direction (sin t cos p, sin t sin p, cos t) times `amp`; components below
// 1e-12 are rounding residue of the trigonometry (cos(pi/2) is 6e-17) and are
// set to exactly 0 so that a field along an axis has no stray components.
void field_vector(double amp, double theta_deg, double phi_deg, double pi, double* out) {
    const double th = pi * theta_deg / 180, ph = pi * phi_deg / 180;
    out[0] = amp * std::sin(th) * std::cos(ph);
    out[1] = amp * std::sin(th) * std::sin(ph);
    out[2] = amp * std::cos(th);
    for (int c = 0; c < 3; ++c)
        if (std::fabs(out[c]) < 1e-12) out[c] = 0;
}

}  // namespace

// The step's applied field from the excitation's waveform; the pulse's
// step 11 first commits its peak field along z (time_variable), and from
// its second field on the time step, direction and amplitude in effect are
// those of the second field.
void class_cube::set_Ba(int it_) {
    it = it_;
    vec_cpy(Bap, Ba);
    ctx.con.info() << "time step " << it << "\n";
    const applied_field_step f = drive.field_at(it);
    if (f.from_peak) {
        Bap[0] = 0;
        Bap[1] = 0;
        Bap[2] = f.peak;
        Bat = f.peak;
        time_variable();  // the step starts from the full field, committed
    }
    t = f.t;
    tp = f.tp;
    Bat = f.Bat;
    if (f.second_field) {
        T2 = f.T2;
        dt2 = f.dt2;
        dt = f.dt;
        thetaBa = f.thetaBa;
        Bamax = f.Bamax;
    }

    field_vector(Bat, thetaBa, phiBa, pi, Ba);
    vec_subs2(Ba, Bap, dBa);
    ctx.con.info() << " Ba " << Ba[0] * 1000 << " " << Ba[1] * 1000 << " " << Ba[2] * 1000
              << "[mT]  dBa " << dBa[0] * 1000 << " " << dBa[1] * 1000 << " " << dBa[2] * 1000
              << " [mT]\n";
}

// The step's transport current from the excitation, at the step's time in
// the time step in effect.
void class_cube::set_Is(int it_) {
    it = it_;
    Isp = Is;
    if (Bamax == 0) ctx.con.info() << "time step " << it << "\n";
    t = it * dt;
    tp = (it - 1) * dt;
    Is = drive.current_at(t);
    dIs = Is - Isp;
    ctx.con.info() << "Is " << Is << " [A] dI " << dIs << " [A]\n";
}

void class_cube::time_variable() {
    // The applied potential is refreshed whenever a field is configured: a
    // waveform that lands exactly on 0 still needs its true increment.
    const bool refresh = Ba_on || Bat != 0;
    const bool source = Ismax != 0;
    const int nx = nsurx, ny = nsury, nz = nsurz;
    surface_state* __restrict sx = fld.surfaces[0].data();
    surface_state* __restrict sy = fld.surfaces[1].data();
    surface_state* __restrict sz = fld.surfaces[2].data();

#pragma omp parallel for schedule(static) num_threads(threads)
    for (int n = 0; n < nx; ++n) {
        sx[n].J += sx[n].dJ;
        sx[n].dJ = 0;
        if (refresh) {
            sx[n].Aa += sx[n].dAa;
            sx[n].dAa = applied_dA(0, n);
        }
        sx[n].dA = 0;
    }

    const double dIs_ = dIs, Is_ = Is;
    const double* __restrict snay = snA[1].data();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int n = 0; n < ny; ++n) {
        sy[n].J += sy[n].dJ;
        sy[n].dJ = 0;
        if (refresh) {
            sy[n].Aa += sy[n].dAa;
            sy[n].dAa = applied_dA(1, n);
        }
        sy[n].dA = 0;
        if (source) {
            sy[n].dIs = dIs_;
            sy[n].Is = Is_;
            sy[n].dAs = snay[n] * dIs_;
        }
    }

#pragma omp parallel for schedule(static) num_threads(threads)
    for (int n = 0; n < nz; ++n) {
        sz[n].J += sz[n].dJ;
        sz[n].dJ = 0;
        if (refresh) {
            sz[n].Aa += sz[n].dAa;
            sz[n].dAa = applied_dA(2, n);
        }
        sz[n].dA = 0;
    }

    if (source) {
        const int nc = ncells;
        cell_state* __restrict cl = fld.cells.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int n = 0; n < nc; ++n) {
            cl[n].Js[0] = 0;
            cl[n].Js[1] = cell_source_J(*this, n, 1);
            cl[n].Js[2] = 0;
        }
    }

    auto commit = [this](std::vector<edge_state>& edges) {
        const int ne = static_cast<int>(edges.size());
        edge_state* __restrict e = edges.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int n = 0; n < ne; ++n) {
            e[n].T += e[n].dT;
            e[n].dT = 0;
        }
    };
    commit(fld.edges[2]);
    if (ncz != 1) {
        commit(fld.edges[0]);
        commit(fld.edges[1]);
    }
}

void class_cube::set_Jc(int it_) {
    it = it_;
    if (law.field_jc()) magnetic_field();
    for (auto& c : fld.cells) vec_cpy(c.pB, c.B);
    if (law.table_jc())
        report_Jc_table();  // the table itself was read before the run began
    if (!law.constant_jc())
        initial_Jc(minJc);  // also drops their in-plane B, which U of rel 4 reads next
    else
        minJc = Jc;
    if (it != 1) refresh_U();

    // Step sizes of T: a step h on an edge changes the current density of
    // its faces by about h/c, so h = c*minJc moves them by about Jc.
    const double p = minJc, n = -minJc;
    if (carries_T(2)) {
        const double c = Lx > Ly ? cy : cx;
        htp[2] = c * p;
        htn[2] = c * n;
        htp[0] = htp[1] = htn[0] = htn[1] = 0;
    }
    if (carries_T(0)) {
        const double c = Ly > Lz ? cz : cy;
        htp[0] = c * p;
        htn[0] = c * n;
    }
    if (ncx == 1 && cube == 0) {
        htp[0] = cy * p;
        htn[0] = cy * n;
        htp[1] = htp[2] = htn[1] = htn[2] = 0;
    }
    if (carries_T(1)) {
        const double c = Lx > Lz ? cz : cx;
        htp[1] = c * p;
        htn[1] = c * n;
    }

    ctx.con.info() << "minJc " << minJc << "\n";
    ctx.con.info() << "htpz " << htp[2] << "\n";
    ctx.con.info() << "htnz " << htn[2] << std::endl;
    ctx.con.info() << "htpx " << htp[0] << "\n";
    ctx.con.info() << "htnx " << htn[0] << std::endl;
    ctx.con.info() << "htpy " << htp[1] << "\n";
    ctx.con.info() << "htny " << htn[1] << std::endl;
}

// Applied-field potential A = Ba ((z - Lz/2) sin t sin p, (x - Lx/2) cos t,
// (y - Ly/2) sin t cos p), whose curl is the applied field: the change still
// to be applied at the centre of surface n of family `axis`.
double class_cube::applied_dA(int axis, int n) const {
    const surface_rec& s = surfaces[axis][n];
    const surface_state& v = fld.surfaces[axis][n];
    const double th = thetaBa * pi / 180, ph = phiBa * pi / 180;
    if (axis == 0) return Bat * (s.X[2] - Lz / 2) * std::sin(th) * std::sin(ph) - v.Aa;
    if (axis == 1) return Bat * (s.X[0] - Lx / 2) * std::cos(th) - v.Aa;
    return Bat * (s.X[1] - Ly / 2) * std::sin(th) * std::cos(ph) - v.Aa;
}
