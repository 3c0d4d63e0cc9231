// The permanent magnet of the flux-pump arrangement: closed-form loop fields,
// the two motion laws (a linear sweep along z, a wheel), and the per-step
// update of the applied potential and field that the solver sees.
#include "kernels/magnet.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_ellint.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/assert.h"
#include "driver/class_cube.h"

namespace {

// K(k) diverges at k = 1 (a field point on a loop wire). The loop then
// contributes as at the largest modulus below 1, where K is about 19.4: a
// finite stand-in for a field that is infinite on a zero-thickness wire.
const double k_max = std::nextafter(1.0, 0.0);

inline double clamp_modulus(double k) { return k < 1.0 ? k : k_max; }

// GSL's default error handler aborts the whole process. The domain errors
// of the elliptic integrals are handled here instead: the modulus is clamped
// below 1 before every call (clamp_modulus, which also maps a NaN modulus to
// the clamp), and the potential skips the axis, where its loop term is
// 0 * infinity. So the handler is turned off when a run sets up its magnet:
// any status GSL could still report then becomes a returned value instead
// of an abort in the middle of a long run. GSL's handler is process-wide,
// which is why this is done here, where the magnet is used, and not for
// every program that links the solver.
void gsl_errors_handled_by_caller() { gsl_set_error_handler_off(); }

// Centre and tilt of magnet m (1-based) of the wheel: M = nmag magnets in one
// row, or 2*nmag in two rows at the same angles, turned by the tilt `alpha`
// of the motion law; y0 is the row position of a single row.
void wheel_magnet(const class_cube& c, int m, double alpha, double y0, double& x, double& y,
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

int wheel_count(const class_cube& c) {
    if (c.magarr == 1) return c.nmag;
    if (c.magarr == 2) return 2 * c.nmag;
    return 0;
}

magnet_params params_of(const class_cube& c) {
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
void motion_law(const class_cube& c, double& x, double& y, double& z, double& alpha) {
    if (c.magmove == 2)
        c.Magloc_circular(x, y, z, alpha);
    else
        c.Magloc_linear(x, y, z, alpha);
}

}  // namespace

void magnet_ellint(double k, double& K, double& E) {
    k = clamp_modulus(k);
    K = gsl_sf_ellint_Kcomp(k, GSL_PREC_DOUBLE);
    E = gsl_sf_ellint_Ecomp(k, GSL_PREC_DOUBLE);
}

namespace {

// Coordinates of a field point in the frame of a magnet: transverse u, v
// (rho, phi) and axial w0 from the centre, with the loop spacing dl, the loop
// current I and the loop radius a.
struct magnet_frame {
    double ca, sa, u, v, rho, phi, w0, dl, I, a;
};

magnet_frame frame_of(const magnet_params& p, double x1, double y1, double z1, double x2,
                      double y2, double z2, double alpha) {
    magnet_frame f;
    f.ca = std::cos(alpha);
    f.sa = std::sin(alpha);
    f.u = f.ca * (x2 - x1) + f.sa * (z2 - z1);
    f.v = y2 - y1;
    f.rho = std::sqrt(f.u * f.u + f.v * f.v);
    f.phi = std::atan2(f.v, f.u);
    f.w0 = f.ca * (z2 - z1) - f.sa * (x2 - x1);
    f.dl = p.Lmag / p.nloops;
    f.I = p.Mr * f.dl;
    f.a = p.Dmag / 2;
    return f;
}

}  // namespace

// The loops sit at offsets z_i = (i + (1 - nloops)/2) * Lmag/nloops along the
// magnet's own axis, so that a tilted magnet is the rotated upright one (an
// offset applied along global z would fold the loops of a magnet lying on its
// side into one plane). For alpha = 0 both readings agree.
void magnet_A(const magnet_params& p, double x1, double y1, double z1, double x2, double y2,
              double z2, double alpha, double& Aphi, double& Ax, double& Ay, double& Az) {
    const magnet_frame f = frame_of(p, x1, y1, z1, x2, y2, z2, alpha);
    const double ca = f.ca, sa = f.sa, rho = f.rho, phi = f.phi, w0 = f.w0;
    const double dl = f.dl, I = f.I, a = f.a;

    double A = 0;
    // On the axis every loop term is 0 * infinity; by symmetry the azimuthal
    // potential vanishes there.
    if (rho > 0) {
        for (int i = 0; i < p.nloops; ++i) {
            const double w = w0 - (i + (1 - p.nloops) / 2) * dl;
            const double k = clamp_modulus(std::sqrt(4 * rho * a / (w * w + (rho + a) * (rho + a))));
            double K, E;
            magnet_ellint(k, K, E);
            A += (p.mu0 / (p.pi * k)) * I * std::sqrt(a / rho) * ((1 - k * k / 2) * K - E);
        }
    }
    Aphi = A;
    Ax = ca * (std::sin(phi) * (-A));
    Ay = std::cos(phi) * A;
    Az = sa * (std::sin(phi) * (-A));
}

// Axial field: sum of the loop fields. Within half a cell of a loop wire the
// closed form is singular (0/0 in the E coefficient, K infinite on the wire);
// there the loop contributes its field at the loop centre, mu0*I/Dmag.
// Elsewhere, also in the loop's plane far from the wire, the closed form is
// regular and is used. Radial field: closed form for the whole cylinder,
// with F(k) = ((2 - k^2)/(2k)) K - E/k taken at the two end faces; it is 0
// within half a cell of the axis, where it vanishes by symmetry.
void magnet_B(const magnet_params& p, double x1, double y1, double z1, double x2, double y2,
              double z2, double alpha, double& Brho, double& Bx, double& By, double& Bz) {
    const magnet_frame f = frame_of(p, x1, y1, z1, x2, y2, z2, alpha);
    const double ca = f.ca, sa = f.sa, u = f.u, v = f.v, rho = f.rho, phi = f.phi, w0 = f.w0;
    const double dl = f.dl, I = f.I, a = f.a;
    const double pre = p.mu0 / (4 * p.pi) * I;
    const double wire_w = p.cz / 2;
    const double wire_r = (p.cx > p.cy ? p.cx : p.cy) / 2;

    double Bw = 0;
    for (int i = 0; i < p.nloops; ++i) {
        const double w = w0 - (i + (1 - p.nloops) / 2) * dl;
        const double k = std::sqrt(4 * rho * a / (w * w + (rho + a) * (rho + a)));
        double K, E;
        magnet_ellint(k, K, E);
        if (std::fabs(w) < wire_w && std::fabs(rho - a) < wire_r) {
            Bw += p.mu0 * I / p.Dmag;
        } else {
            const double den = (a - rho) * (a - rho) + w * w;
            Bw += pre * (2 / std::sqrt((a + rho) * (a + rho) + w * w)) *
                  (K + ((a * a - rho * rho - w * w) / den) * E);
        }
    }

    double Br = 0;
    if (rho > 0 && !(std::fabs(u) < p.cx / 2 && std::fabs(v) < p.cy / 2)) {
        auto F = [&](double wend) {
            const double k = clamp_modulus(
                std::sqrt(4 * rho * a / (wend * wend + (rho + a) * (rho + a))));
            double K, E;
            magnet_ellint(k, K, E);
            return ((2 - k * k) / (2 * k)) * K - E / k;
        };
        Br = (p.mu0 * p.Mr / p.pi) * std::sqrt(a / rho) *
             (F(w0 - p.Lmag / 2) - F(w0 + p.Lmag / 2));
    }
    const double sp = std::sin(phi), cp = std::cos(phi);
    Brho = sp * (sp * Br) + cp * (cp * Br);
    Bx = ca * (cp * Br) - sa * Bw;
    By = sp * Br;
    Bz = ca * Bw + sa * (cp * Br);
}

// ---------------------------------------------------------------------------
// class methods
// ---------------------------------------------------------------------------

void class_cube::Amag(double& Aphi, double& Ax, double& Ay, double& Az, double x1, double y1,
                      double z1, double x2, double y2, double z2, double alpha) const {
    magnet_A(params_of(*this), x1, y1, z1, x2, y2, z2, alpha, Aphi, Ax, Ay, Az);
}

void class_cube::Bmag(double& Bmagr, double& Bx, double& By, double& Bz, double x1, double y1,
                      double z1, double x2, double y2, double z2, double alpha) const {
    magnet_B(params_of(*this), x1, y1, z1, x2, y2, z2, alpha, Bmagr, Bx, By, Bz);
}

// The sweep goes from zA to zB in (ns-1)/2 steps and back. The step is signed,
// so a sweep configured towards lower z runs that way too; a period of fewer
// than three steps takes one step per half sweep instead of dividing by 0.
// The magnet's axis stays along z: the law sets no tilt.
void class_cube::Magloc_linear(double& x, double& y, double& z, double& alpha) const {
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
void class_cube::Magloc_circular(double& x, double& y, double& z, double& alpha) const {
    const double th0 = pi / 2 + ((it - 1) * (2 * pi / ns) + (pi / 180) * angm0);
    x = xm0 + Rm * std::cos(th0);
    y = Ly / 2;
    z = zm0 + Rm * std::sin(th0);
    alpha = th0 - pi / 2;
}

void class_cube::Amag_cell(int n, double& Ax, double& Ay, double& Az, int dir) const {
    Ax = Ay = Az = 0;
    const surface_rec& s = dir == 0 ? surX[n] : (dir == 1 ? surY[n] : surZ[n]);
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
void class_cube::set_Magnet() {
    gsl_errors_handled_by_caller();  // the first use of the elliptic integrals in a run
    const bool first = magrot == 1 && it == 1;
    double A[3];
    for (int d = 0; d < 3; ++d) {
        std::vector<surface_rec>& sur = d == 0 ? surX : (d == 1 ? surY : surZ);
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

void class_cube::Bmag_Save(int cell, double& Bmagr, double& Bmagx, double& Bmagy,
                           double& Bmagz) const {
    double x, y, z, alpha;
    motion_law(*this, x, y, z, alpha);
    const double* r = cells[cell].rc;
    magnet_B(params_of(*this), x, y, z, r[0], r[1], r[2], alpha, Bmagr, Bmagx, Bmagy, Bmagz);
}

void class_cube::Amag_Save(int cell, double& Aphi) const {
    double x, y, z, alpha, Ax, Ay, Az;
    motion_law(*this, x, y, z, alpha);
    const double* r = cells[cell].rc;
    magnet_A(params_of(*this), x, y, z, r[0], r[1], r[2], alpha, Aphi, Ax, Ay, Az);
}
