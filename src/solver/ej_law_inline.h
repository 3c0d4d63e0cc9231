// The U and E of the laws of solver/ej_law.h, inline: the minimisation
// forms U for every trial of every cell. Included by ej_law.h.
#pragma once

#include <cmath>

#include "kernels/vec.h"

namespace ej_law_detail {

// Field magnitude at which the anisotropic law has fully passed from its
// zero-field to its in-field critical current densities.
constexpr double aniso_ramp = 0.001;
// Below this |B| the field gives no direction.
constexpr double no_direction = 1e-10;
// Cap of the power-law field: beyond it the pow() result is meaningless.
constexpr double e_cap = 1e300;

// x^m for an integer m >= 1, by squaring.
inline double pow_int(double x, int m) {
    double r = 1;
    for (;;) {
        if (m & 1) r *= x;
        m >>= 1;
        if (m == 0) return r;
        x *= x;
    }
}

// Exponents n + 1 = 2m up to this m take the product form below.
constexpr int max_even_half = 64;

inline void zero(double* E) { E[0] = E[1] = E[2] = 0; }

}  // namespace ej_law_detail

// U = Ec Jc / (n + 1) (|J|/Jc)^(n + 1). For an even n + 1 = 2m (n = 25, the
// usual exponent, gives m = 13) the default method forms (|J|^2/Jc^2)^m by
// squaring, from J.J without the square root: some ten times cheaper than
// pow(), and within a few units of 1e-16 of it, far below the dissipation
// changes a trial step compares (the step changes J by 1e-3 Jc or more).
// The reference method keeps pow().
inline double power_law::U(const law_args& a, double& /*Jcpar*/) const {
    const double n = a.n, Jc = a.Jc;
    const double m = (n + 1) / 2;
    if (!reference_ && m >= 1 && m <= ej_law_detail::max_even_half && m == std::floor(m))
        return Ec_ * Jc / (n + 1) *
               ej_law_detail::pow_int(vec_dot(a.J, a.J) / (Jc * Jc), static_cast<int>(m));
    return Ec_ * Jc / (n + 1) * std::pow(vec_mod(a.J) / Jc, n + 1);
}

inline void power_law::E(const law_args& a, double* E) const {
    const double modJ = vec_mod(a.J);
    if (modJ == 0) {
        ej_law_detail::zero(E);
        return;
    }
    double e = Ec_ * std::pow(modJ / a.Jc, a.n);
    if (e > ej_law_detail::e_cap) e = ej_law_detail::e_cap;
    vec_scale1(a.J, e / modJ, E);
}

inline double anisotropic_law::U(const law_args& a, double& Jcpar) const {
    const double* J = a.J;
    const double* B = a.B;
    const double modJ = vec_mod(J);
    const double modB = vec_mod(B);
    double Jcpar_ = Jcpa_;
    if (modB <= ej_law_detail::aniso_ramp)
        Jcpar_ = Jcpe_ - (Jcpe_ - Jcpa_) * modB / ej_law_detail::aniso_ramp;
    Jcpar = Jcpar_;
    if (modB < ej_law_detail::no_direction) return Upe_ * std::pow(modJ / Jcpar_, 2 * Nh_);
    const double par = vec_dot(J, B) / Jcpar_;
    const double perp = vec_rot1(J, B) / Jcpe_;
    return Upe_ * std::pow((par * par + perp * perp) / (modB * modB), Nh_);
}

inline void anisotropic_law::E(const law_args& a, double* E) const {
    const double* J = a.J;
    const double* B = a.B;
    const double modJ = vec_mod(J);
    if (modJ == 0) {
        ej_law_detail::zero(E);
        return;
    }
    const double modB = vec_mod(B);
    double X = Jcpe_;
    if (modB <= ej_law_detail::aniso_ramp)
        X = Jcpa_ - (Jcpa_ - Jcpe_) * modB / ej_law_detail::aniso_ramp;
    double p = 0, q = modJ, b[3] = {0, 0, 0};
    if (!(modB < ej_law_detail::no_direction)) {
        // Signed projection: J - b*p is then the part of J normal to B
        // for either sign of J.B, and E is the gradient of U.
        p = vec_dot(J, B) / modB;
        q = vec_rot1(J, B) / modB;
        vec_divi(B, modB, b);
    }
    const double F =
        2 * Nh_ * Upe_ * std::pow((p / Jcpa_) * (p / Jcpa_) + (q / X) * (q / X), Nh_ - 1);
    for (int c = 0; c < 3; ++c)
        E[c] = F * (b[c] * p / (Jcpa_ * Jcpa_) + (J[c] - b[c] * p) / (X * X));
}

inline double flux_flow_law::U(const law_args& a, double& /*Jcpar*/) const {
    const double modJ = vec_mod(a.J);
    if (modJ < a.Jc) return 0;
    return rhoff_ * (modJ * modJ - a.Jc * a.Jc) / 2;
}

inline void flux_flow_law::E(const law_args& a, double* E) const {
    if (vec_mod(a.J) < a.Jc)
        ej_law_detail::zero(E);
    else
        vec_scale1(a.J, rhoff_, E);
}
