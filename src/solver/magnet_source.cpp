// The permanent magnet as a source of the solver: the two motion laws (a
// linear sweep along z, a wheel), and the per-step update of the applied
// potential and field at the cells, from the loop fields of kernels/magnet.h.
#include <cmath>
#include <string>
#include <vector>

#include "kernels/assert.h"
#include "kernels/magnet.h"
#include "solver/magnet_source.h"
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

}  // namespace

magnet_params magnet_params_of(const solver_model& c) {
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

namespace {

// Centre and tilt of the magnet the motion law places for the current step
// (the swept magnet, or the first magnet of the wheel).
void motion_law(const solver_model& c, double& x, double& y, double& z, double& alpha) {
    if (c.magmove == 2)
        magnet_wheel_place(c, x, y, z, alpha);
    else
        magnet_linear_place(c, x, y, z, alpha);
}

}  // namespace

// The sweep goes from zA to zB in (ns-1)/2 steps and back. The step is signed,
// so a sweep configured towards lower z runs that way too; a period of fewer
// than three steps takes one step per half sweep instead of dividing by 0.
// The magnet's axis stays along z: the law sets no tilt.
void magnet_linear_place(const solver_model& c, double& x, double& y, double& z,
                         double& alpha) {
    const double zA = -(c.xm1 + c.Lmag / 2);
    const double zB = -(c.xm2 + c.Lmag / 2);
    int h = (c.ns - 1) / 2;
    if (h < 1) h = 1;
    const double s = (zB - zA) / h;
    int d = c.ns > 0 ? (c.it - 1) % c.ns : 0;
    if (d < 0) d += c.ns;
    const int half = c.ns / 2;
    z = d <= half ? zA + d * s : zB - (d - half) * s;
    x = c.xm0;
    y = c.Ly / 2;
    alpha = 0;
}

// One wheel turn per period; the first magnet starts at angle angm0 from the
// top, its axis pointing radially away from the wheel centre.
void magnet_wheel_place(const solver_model& c, double& x, double& y, double& z,
                        double& alpha) {
    const double th0 = c.pi / 2 + ((c.it - 1) * (2 * c.pi / c.ns) + (c.pi / 180) * c.angm0);
    x = c.xm0 + c.Rm * std::cos(th0);
    y = c.Ly / 2;
    z = c.zm0 + c.Rm * std::sin(th0);
    alpha = th0 - c.pi / 2;
}

void magnet_potential_at_surface(const solver_model& c, int n, double& Ax, double& Ay,
                                 double& Az, int dir) {
    Ax = Ay = Az = 0;
    const surface_rec& s = c.surfaces[dir][n];
    const magnet_params p = magnet_params_of(c);
    double a[3] = {0, 0, 0};
    double Aphi;
    double x, y, z, alpha;
    if (c.magmove == 1) {
        magnet_linear_place(c, x, y, z, alpha);
        magnet_A(p, x, y, z, s.X[0], s.X[1], s.X[2], alpha, Aphi, a[0], a[1], a[2]);
        (dir == 0 ? Ax : (dir == 1 ? Ay : Az)) = a[dir];
    } else if (c.magmove == 2) {
        magnet_wheel_place(c, x, y, z, alpha);
        const int M = wheel_count(c);
        double sum = 0;
        for (int m = 1; m <= M; ++m) {
            double xm, ym, zm, tm;
            wheel_magnet(c, m, alpha, y, xm, ym, zm, tm);
            magnet_A(p, xm, ym, zm, s.X[0], s.X[1], s.X[2], tm, Aphi, a[0], a[1], a[2]);
            sum += a[dir];
        }
        (dir == 0 ? Ax : (dir == 1 ? Ay : Az)) = sum;
    }
}

// The field arrays hold the field of the same magnets whose potential the
// surfaces receive: the swept magnet of the linear law, the whole wheel of
// the circular law.
void update_magnet_source(solver_model& c) {
    magnet_errors_handled_by_caller();  // the first use of the elliptic integrals in a run
    const bool first = c.magrot == 1 && c.it == 1;
    double A[3];
    for (int d = 0; d < 3; ++d) {
        std::vector<surface_state>& sur = c.fld.surfaces[d];
        const int ns_d = d == 0 ? c.nsurx : (d == 1 ? c.nsury : c.nsurz);
        for (int n = 0; n < ns_d; ++n) {
            magnet_potential_at_surface(c, n, A[0], A[1], A[2], d);
            surface_state& s = sur[n];
            // With magrot the magnet is there before the first step, so the
            // first step sees no switch-on jump of the applied potential.
            if (first) s.Aa = A[d];
            s.dAa = A[d] - s.Aa;
            s.Aa = s.dAa + s.Aa;
        }
    }

    // The field arrays are sized with the configuration for magnet = 1, the
    // only case in which the time loop calls update_magnet_source.
    const size_t nc = static_cast<size_t>(c.ncells);
    SC3D_ASSERT(c.Bmx.size() == nc && c.Bmy.size() == nc && c.Bmz.size() == nc,
                "update_magnet_source: the field arrays Bmx, Bmy, Bmz hold one value per cell (" +
                    std::to_string(c.ncells) + "); found " + std::to_string(c.Bmx.size()) + ", " +
                    std::to_string(c.Bmy.size()) + ", " + std::to_string(c.Bmz.size()));
    const magnet_params p = magnet_params_of(c);
    double x, y, z, alpha;
    motion_law(c, x, y, z, alpha);
    const int M = c.magmove == 2 ? wheel_count(c) : 1;
    for (int n = 0; n < c.ncells; ++n) {
        const double* r = c.cells[n].rc;
        double bx = 0, by = 0, bz = 0, br, b[3];
        for (int m = 1; m <= M; ++m) {
            double xm = x, ym = y, zm = z, tm = alpha;
            if (c.magmove == 2) wheel_magnet(c, m, alpha, y, xm, ym, zm, tm);
            magnet_B(p, xm, ym, zm, r[0], r[1], r[2], tm, br, b[0], b[1], b[2]);
            bx += b[0];
            by += b[1];
            bz += b[2];
        }
        c.Bmx[n] = bx;
        c.Bmy[n] = by;
        c.Bmz[n] = bz;
    }
}

void magnet_field_at_cell(const solver_model& c, int cell, double& Bmagr, double& Bmagx,
                          double& Bmagy, double& Bmagz) {
    double x, y, z, alpha;
    motion_law(c, x, y, z, alpha);
    const double* r = c.cells[cell].rc;
    magnet_B(magnet_params_of(c), x, y, z, r[0], r[1], r[2], alpha, Bmagr, Bmagx, Bmagy, Bmagz);
}

void magnet_potential_at_cell(const solver_model& c, int cell, double& Aphi) {
    double x, y, z, alpha, Ax, Ay, Az;
    motion_law(c, x, y, z, alpha);
    const double* r = c.cells[cell].rc;
    magnet_A(magnet_params_of(c), x, y, z, r[0], r[1], r[2], alpha, Aphi, Ax, Ay, Az);
}
