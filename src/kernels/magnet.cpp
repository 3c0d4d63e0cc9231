// The permanent magnet of the flux-pump arrangement: closed-form loop fields.
// The motion laws and the per-step update of the applied potential and field
// are in solver/magnet_source.cpp.
#include "kernels/magnet.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_ellint.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernels/assert.h"

namespace {

// K(k) diverges at k = 1 (a field point on a loop wire). The loop then
// contributes as at the largest modulus below 1, where K is about 19.4: a
// finite stand-in for a field that is infinite on a zero-thickness wire.
const double k_max = std::nextafter(1.0, 0.0);

inline double clamp_modulus(double k) { return k < 1.0 ? k : k_max; }

}  // namespace

// GSL's default error handler aborts the whole process. The domain errors
// of the elliptic integrals are handled here instead: the modulus is clamped
// below 1 before every call (clamp_modulus, which also maps a NaN modulus to
// the clamp), and the potential skips the axis, where its loop term is
// 0 * infinity. So the handler is turned off when a run sets up its magnet:
// any status GSL could still report then becomes a returned value instead
// of an abort in the middle of a long run. GSL's handler is process-wide,
// which is why this is done here, where the magnet is used, and not for
// every program that links the solver.

void magnet_errors_handled_by_caller() { gsl_set_error_handler_off(); }

elliptic_integrals magnet_ellint(double k) {
    k = clamp_modulus(k);
    return {gsl_sf_ellint_Kcomp(k, GSL_PREC_DOUBLE), gsl_sf_ellint_Ecomp(k, GSL_PREC_DOUBLE)};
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
magnet_potential magnet_A(const magnet_params& p, double x1, double y1, double z1, double x2,
                          double y2, double z2, double alpha) {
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
            const elliptic_integrals e = magnet_ellint(k);
            const double K = e.K, E = e.E;
            A += (p.mu0 / (p.pi * k)) * I * std::sqrt(a / rho) * ((1 - k * k / 2) * K - E);
        }
    }
    magnet_potential out;
    out.Aphi = A;
    out.Ax = ca * (std::sin(phi) * (-A));
    out.Ay = std::cos(phi) * A;
    out.Az = sa * (std::sin(phi) * (-A));
    return out;
}

// Axial field: sum of the loop fields. Within half a cell of a loop wire the
// closed form is singular (0/0 in the E coefficient, K infinite on the wire);
// there the loop contributes its field at the loop centre, mu0*I/Dmag.
// Elsewhere, also in the loop's plane far from the wire, the closed form is
// regular and is used. Radial field: closed form for the whole cylinder,
// with F(k) = ((2 - k^2)/(2k)) K - E/k taken at the two end faces; it is 0
// within half a cell of the axis, where it vanishes by symmetry.
magnet_field magnet_B(const magnet_params& p, double x1, double y1, double z1, double x2,
                      double y2, double z2, double alpha) {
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
        const elliptic_integrals e = magnet_ellint(k);
        const double K = e.K, E = e.E;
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
            const elliptic_integrals e = magnet_ellint(k);
            const double K = e.K, E = e.E;
            return ((2 - k * k) / (2 * k)) * K - E / k;
        };
        Br = (p.mu0 * p.Mr / p.pi) * std::sqrt(a / rho) *
             (F(w0 - p.Lmag / 2) - F(w0 + p.Lmag / 2));
    }
    const double sp = std::sin(phi), cp = std::cos(phi);
    magnet_field out;
    out.Brho = sp * (sp * Br) + cp * (cp * Br);
    out.Bx = ca * (cp * Br) - sa * Bw;
    out.By = sp * Br;
    out.Bz = ca * Bw + sa * (cp * Br);
    return out;
}
