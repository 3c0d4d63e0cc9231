// The permanent magnet as a source of the solver: the two motion laws (a
// linear sweep along z, a wheel), and the per-step update of the applied
// potential and field at the cells, from the loop fields of kernels/magnet.h.
#include <cmath>
#include <string>
#include <vector>

#include "kernels/assert.h"
#include "kernels/magnet.h"
#include "solver/solver_model.h"

namespace {

// Centre and tilt of magnet m (1-based) of the wheel: M = nmag magnets in one
// row, or 2*nmag in two rows at the same angles, turned by the tilt `alpha`
// of the motion law; y0 is the row position of a single row.
void wheel_magnet(const solver_model& c, int m, double alpha, double y0, double& x, double& y,
                  double& z, double& tilt) {
    const double th = (m - 1) * ((c.pi + c.pi) / c.nmag) + c.pi / 2 + alpha;
    x = c.xm0 + c.Rm * std::cos(th);
    z = c.zm0 + c.Rm * std::sin(th);
    tilt = th - c.pi / 2;
    if (c.magarr == 2)
        y = m <= c.nmag ? (c.dym + c.Ly) / 2 : (c.Ly - c.dym) / 2;
    else
        y = y0;
}

int wheel_count(const solver_model& c) {
    if (c.magarr == 1) return c.nmag;
    if (c.magarr == 2) return 2 * c.nmag;
    return 0;
}

magnet_params params_of(const solver_model& c) {
    magnet_params p;
    p.Lmag = c.Lmag;
    p.Dmag = c.Dmag;
    p.nloops = c.nloops;
    p.Mr = c.Mr;
    p.mu0 = c.mu0;
    p.pi = c.pi;
    p.cx = c.cx;
    p.cy = c.cy;
    p.cz = c.cz;
    return p;
}

// Centre and tilt of the magnet the motion law places for the current step
// (the swept magnet, or the first magnet of the wheel).
void motion_law(const solver_model& c, double& x, double& y, double& z, double& alpha) {
    if (c.magmove == 2)
        c.Magloc_circular(x, y, z, alpha);
    else
        c.Magloc_linear(x, y, z, alpha);
}

}  // namespace

void solver_model::Amag(double& Aphi, double& Ax, double& Ay, double& Az, double x1, double y1,
                      double z1, double x2, double y2, double z2, double alpha) const {
    magnet_A(params_of(*this), x1, y1, z1, x2, y2, z2, alpha, Aphi, Ax, Ay, Az);
}

void solver_model::Bmag(double& Bmagr, double& Bx, double& By, double& Bz, double x1, double y1,
                      double z1, double x2, double y2, double z2, double alpha) const {
    magnet_B(params_of(*this), x1, y1, z1, x2, y2, z2, alpha, Bmagr, Bx, By, Bz);
}

// The sweep goes from zA to zB in (ns-1)/2 steps and back. The step is signed,
// so a sweep configured towards lower z runs that way too; a period of fewer
// than three steps takes one step per half sweep instead of dividing by 0.
// The magnet's axis stays along z: the law sets no tilt.
void solver_model::Magloc_linear(double& x, double& y, double& z, double& alpha) const {
    const double zA = -(xm1 + Lmag / 2);
    const double zB = -(xm2 + Lmag / 2);
    int h = (ns - 1) / 2;
    if (h < 1) h = 1;
    const double s = (zB - zA) / h;
    int d = ns > 0 ? (it - 1) % ns : 0;
    if (d < 0) d += ns;
    const int half = ns / 2;
    z = d <= half ? zA + d * s : zB - (d - half) * s;
    x = xm0;
    y = Ly / 2;
    alpha = 0;
}

// One wheel turn per period; the first magnet starts at angle angm0 from the
// top, its axis pointing radially away from the wheel centre.
void solver_model::Magloc_circular(double& x, double& y, double& z, double& alpha) const {
    const double th0 = pi / 2 + ((it - 1) * (2 * pi / ns) + (pi / 180) * angm0);
    x = xm0 + Rm * std::cos(th0);
    y = Ly / 2;
    z = zm0 + Rm * std::sin(th0);
    alpha = th0 - pi / 2;
}

void solver_model::Amag_cell(int n, double& Ax, double& Ay, double& Az, int dir) const {
    Ax = Ay = Az = 0;
    const surface_rec& s = surfaces[dir][n];
    const magnet_params p = params_of(*this);
    double a[3] = {0, 0, 0};
    double Aphi;
    double x, y, z, alpha;
    if (magmove == 1) {
        Magloc_linear(x, y, z, alpha);
        magnet_A(p, x, y, z, s.X[0], s.X[1], s.X[2], alpha, Aphi, a[0], a[1], a[2]);
        (dir == 0 ? Ax : (dir == 1 ? Ay : Az)) = a[dir];
    } else if (magmove == 2) {
        Magloc_circular(x, y, z, alpha);
        const int M = wheel_count(*this);
        double sum = 0;
        for (int m = 1; m <= M; ++m) {
            double xm, ym, zm, tm;
            wheel_magnet(*this, m, alpha, y, xm, ym, zm, tm);
            magnet_A(p, xm, ym, zm, s.X[0], s.X[1], s.X[2], tm, Aphi, a[0], a[1], a[2]);
            sum += a[dir];
        }
        (dir == 0 ? Ax : (dir == 1 ? Ay : Az)) = sum;
    }
}

// The field arrays hold the field of the same magnets whose potential the
// surfaces receive: the swept magnet of the linear law, the whole wheel of
// the circular law.
void solver_model::set_Magnet() {
    magnet_errors_handled_by_caller();  // the first use of the elliptic integrals in a run
    const bool first = magrot == 1 && it == 1;
    double A[3];
    for (int d = 0; d < 3; ++d) {
        std::vector<surface_rec>& sur = surfaces[d];
        const int ns_d = d == 0 ? nsurx : (d == 1 ? nsury : nsurz);
        for (int n = 0; n < ns_d; ++n) {
            Amag_cell(n, A[0], A[1], A[2], d);
            surface_rec& s = sur[n];
            // With magrot the magnet is there before the first step, so the
            // first step sees no switch-on jump of the applied potential.
            if (first) s.Aa = A[d];
            s.dAa = A[d] - s.Aa;
            s.Aa = s.dAa + s.Aa;
        }
    }

    // The field arrays are sized with the configuration for magnet = 1, the
    // only case in which the time loop calls set_Magnet.
    const size_t nc = static_cast<size_t>(ncells);
    SC3D_ASSERT(Bmx.size() == nc && Bmy.size() == nc && Bmz.size() == nc,
                "set_Magnet: the field arrays Bmx, Bmy, Bmz hold one value per cell (" +
                    std::to_string(ncells) + "); found " + std::to_string(Bmx.size()) + ", " +
                    std::to_string(Bmy.size()) + ", " + std::to_string(Bmz.size()));
    const magnet_params p = params_of(*this);
    double x, y, z, alpha;
    motion_law(*this, x, y, z, alpha);
    const int M = magmove == 2 ? wheel_count(*this) : 1;
    for (int c = 0; c < ncells; ++c) {
        const double* r = cells[c].rc;
        double bx = 0, by = 0, bz = 0, br, b[3];
        for (int m = 1; m <= M; ++m) {
            double xm = x, ym = y, zm = z, tm = alpha;
            if (magmove == 2) wheel_magnet(*this, m, alpha, y, xm, ym, zm, tm);
            magnet_B(p, xm, ym, zm, r[0], r[1], r[2], tm, br, b[0], b[1], b[2]);
            bx += b[0];
            by += b[1];
            bz += b[2];
        }
        Bmx[c] = bx;
        Bmy[c] = by;
        Bmz[c] = bz;
    }
}

void solver_model::Bmag_Save(int cell, double& Bmagr, double& Bmagx, double& Bmagy,
                           double& Bmagz) const {
    double x, y, z, alpha;
    motion_law(*this, x, y, z, alpha);
    const double* r = cells[cell].rc;
    magnet_B(params_of(*this), x, y, z, r[0], r[1], r[2], alpha, Bmagr, Bmagx, Bmagy, Bmagz);
}

void solver_model::Amag_Save(int cell, double& Aphi) const {
    double x, y, z, alpha, Ax, Ay, Az;
    motion_law(*this, x, y, z, alpha);
    const double* r = cells[cell].rc;
    magnet_A(params_of(*this), x, y, z, r[0], r[1], r[2], alpha, Aphi, Ax, Ay, Az);
}
