#include "kernels/pair_kernel.h"

#include <gsl/gsl_sf_zeta.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernels/box_kernel.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Terms of the Legendre tail: with |d|/((N + 1) P) <= 1/5 the first left
// out is below 0.2^26 (N + 1)/26, some 1e-18 (N + 1) of mu0/(4 pi P).
constexpr int kTailTerms = 12;
constexpr int kTableImages = 2048;

// zeta(2m + 1, N + 1) = sum_{K > N} K^-(2m+1), m = 1 .. kTailTerms, for
// N up to kTableImages from a table made once (the magic static makes it
// safe under threads), beyond from GSL.
double tail_zeta(int m, int N) {
    static const std::vector<double> table = [] {
        std::vector<double> t(static_cast<size_t>(kTableImages + 1) * kTailTerms);
        for (int n = 0; n <= kTableImages; ++n)
            for (int j = 1; j <= kTailTerms; ++j)
                t[static_cast<size_t>(n) * kTailTerms + (j - 1)] = gsl_sf_hzeta(2 * j + 1, n + 1.0);
        return t;
    }();
    if (N <= kTableImages) return table[static_cast<size_t>(N) * kTailTerms + (m - 1)];
    return gsl_sf_hzeta(2 * m + 1, N + 1.0);
}

// The solid harmonics Q_n = r^n P_n(y/r) of the offset d (in periods),
// n = 0 .. 2 kTailTerms, by Bonnet's recurrence in y and s = r^2
// ((n + 1) Q_{n+1} = (2n + 1) y Q_n - n s Q_{n-1}), which never divides by
// r; dQ holds dQ_n/ds, by the same recurrence differentiated.
struct harmonics {
    double Q[2 * kTailTerms + 1];
    double dQ[2 * kTailTerms + 1];
    explicit harmonics(const double* d) {
        const double y = d[1], s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        Q[0] = 1;
        Q[1] = y;
        dQ[0] = 0;
        dQ[1] = 0;
        for (int n = 1; n < 2 * kTailTerms; ++n) {
            Q[n + 1] = ((2 * n + 1) * y * Q[n] - n * s * Q[n - 1]) / (n + 1);
            dQ[n + 1] = ((2 * n + 1) * y * dQ[n] - n * Q[n - 1] - n * s * dQ[n - 1]) / (n + 1);
        }
    }
};

// Images summed one by one: |K| <= N.
int image_count(double r, double R, double P) {
    const double n = std::max(std::ceil(R / P) + 1, std::ceil(5 * r / P));
    return std::max(1, static_cast<int>(n));
}

// Source point q of the image of b nearest to a along y: the offset reduced
// to [-P/2, P/2] (std::remainder is exact).
void nearest_image(const double* a, const double* b, double P, double* q) {
    q[0] = b[0];
    q[1] = a[1] + std::remainder(b[1] - a[1], P);
    q[2] = b[2];
}

// Gauss-Legendre rules on [-1, 1] with 1 .. kMaxNodes nodes, made once.
constexpr int kMaxNodes = 32;
struct gauss_rule {
    double x[kMaxNodes], w[kMaxNodes];
};
const gauss_rule& gauss(int n) {
    static const std::vector<gauss_rule> rules = [] {
        std::vector<gauss_rule> r(kMaxNodes + 1);
        for (int n = 1; n <= kMaxNodes; ++n)
            for (int i = 0; i < n; ++i) {
                // Newton on P_n from the Chebyshev-like first guess.
                double x = std::cos(kPi * (i + 0.75) / (n + 0.5)), dp = 1;
                for (int it = 0; it < 100; ++it) {
                    double p0 = 1, p1 = x;
                    for (int k = 2; k <= n; ++k) {
                        const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                        p0 = p1;
                        p1 = p2;
                    }
                    dp = n * (x * p1 - p0) / (x * x - 1);
                    const double dx = p1 / dp;
                    x -= dx;
                    if (std::fabs(dx) < 1e-16) break;
                }
                r[n].x[i] = x;
                r[n].w[i] = 2 / ((1 - x * x) * dp * dp);
            }
        return r;
    }();
    return rules[n];
}

// Nodes along one axis of the difference w = u - v of a point u of box a
// and a point v of box b: its density, the overlap of two uniform ones, is
// a trapezoid, linear on up to three pieces, each integrated by Gauss with
// enough nodes for 1e-13 when the integrand's singularity lies at least
// `gap` from the piece (Bernstein ellipse of the piece through it).
struct axis_nodes {
    double x[3 * kMaxNodes], w[3 * kMaxNodes];
    int n = 0;
    axis_nodes(double D, double A, double B, double gap) {
        const double hi = (A + B) / 2, lo = std::fabs(A - B) / 2;
        const double ends[4] = {-hi, -lo, lo, hi};
        for (int p = 0; p < 3; ++p) {
            const double a = ends[p], b = ends[p + 1];
            if (b <= a) continue;
            const double h = (b - a) / 2, c = (a + b) / 2;
            const double t = 1 + gap / h, rho = t + std::sqrt(t * t - 1);
            const int m = std::min(kMaxNodes, std::max(2, static_cast<int>(std::ceil(15 / std::log(rho)))));
            const gauss_rule& g = gauss(m);
            for (int i = 0; i < m; ++i) {
                const double wv = c + h * g.x[i];
                const double dens = p == 1 ? 1 / std::max(A, B) : (hi - std::fabs(wv)) / (A * B);
                x[n] = D + wv;
                w[n] = h * g.w[i] * dens;
                ++n;
            }
        }
    }
};

// Mean of 1/|xa - xb + w| over the boxes, by Gauss, for boxes `gap` apart.
double gauss_mean(const double* xa, const double* sa, const double* xb, const double* sb,
                  double gap) {
    const axis_nodes ax(xa[0] - xb[0], sa[0], sb[0], gap);
    const axis_nodes ay(xa[1] - xb[1], sa[1], sb[1], gap);
    const axis_nodes az(xa[2] - xb[2], sa[2], sb[2], gap);
    double S = 0;
    for (int i = 0; i < ax.n; ++i) {
        double Si = 0;
        for (int j = 0; j < ay.n; ++j) {
            double Sj = 0;
            const double xy2 = ax.x[i] * ax.x[i] + ay.x[j] * ay.x[j];
            for (int l = 0; l < az.n; ++l) Sj += az.w[l] / std::sqrt(xy2 + az.x[l] * az.x[l]);
            Si += ay.w[j] * Sj;
        }
        S += ax.w[i] * Si;
    }
    return S;
}

double distance(const double* a, const double* b) {
    const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

}  // namespace

double near_reach(const double* sa, const double* sb) {
    const double la = std::max(sa[0], std::max(sa[1], sa[2]));
    const double lb = std::max(sb[0], std::max(sb[1], sb[2]));
    return (kNearReach + 0.5) * std::max(la, lb);
}

double box_potential(const double* xa, const double* sa, const double* xb, const double* sb,
                     double eps0, double mu0) {
    double gap = 0, L = 0, d2 = 0;
    for (int k = 0; k < 3; ++k) {
        const double d = xa[k] - xb[k];
        gap = std::max(gap, std::fabs(d) - (sa[k] + sb[k]) / 2);
        L = std::max(L, std::max(sa[k], sb[k]));
        d2 += d * d;
    }
    const double R = std::sqrt(d2) + L, R3 = R * R * R;
    const double cancel = (R3 / (sa[0] * sa[1] * sa[2])) * (R3 / (sb[0] * sb[1] * sb[2]));
    if (cancel < kPlainCancel) return spvv(xa, xb, 1.0, sa, sb) * eps0 * mu0;
    if (gap < kCloseGap * L) return spvv_extended(xa, xb, 1.0, sa, sb) * eps0 * mu0;
    return gauss_mean(xa, sa, xb, sb, gap) * (mu0 / (4 * kPi));
}

double pair_potential(const double* xa, const double* sa, const double* xb, const double* sb,
                      double R, double eps0, double mu0) {
    if (std::fabs(xa[0] - xb[0]) < R && std::fabs(xa[1] - xb[1]) < R &&
        std::fabs(xa[2] - xb[2]) < R)
        return box_potential(xa, sa, xb, sb, eps0, mu0);
    return aprox_a(xa, xb);
}

double lattice_potential(const double* xa, const double* sa, const double* xb, const double* sb,
                         double R, double eps0, double mu0, double P) {
    double q[3];
    nearest_image(xa, xb, P, q);
    const double r = distance(xa, q);
    const int N = image_count(r, R, P);
    const double c = mu0 / (4 * kPi);
    double images = 0;
    for (int K = 1; K <= N; ++K) {
        const double up[3] = {q[0], q[1] + K * P, q[2]};
        const double dn[3] = {q[0], q[1] - K * P, q[2]};
        images += pair_potential(xa, sa, up, sb, R, eps0, mu0) +
                  pair_potential(xa, sa, dn, sb, R, eps0, mu0) - 2 * c / (K * P);
    }
    const double d[3] = {(xa[0] - q[0]) / P, (xa[1] - q[1]) / P, (xa[2] - q[2]) / P};
    const harmonics h(d);
    double tail = 0;
    for (int m = kTailTerms; m >= 1; --m) tail += h.Q[2 * m] * tail_zeta(m, N);
    return pair_potential(xa, sa, q, sb, R, eps0, mu0) + (images + 2 * c / P * tail);
}

double lattice_field(const double* p, const double* q0, double w, int k, double P) {
    double q[3];
    nearest_image(p, q0, P, q);
    const double r = distance(p, q);
    const int N = image_count(r, 0.0, P);
    double images = 0;
    for (int K = 1; K <= N; ++K) {
        const double up[3] = {q[0], q[1] + K * P, q[2]};
        const double dn[3] = {q[0], q[1] - K * P, q[2]};
        images += Bvv(p, up, w, k) + Bvv(p, dn, w, k);
    }
    // d/dd_y Q_n = n Q_{n-1}; d/dd_x Q_n = 2 d_x dQ_n/ds, likewise z.
    const double d[3] = {(p[0] - q[0]) / P, (p[1] - q[1]) / P, (p[2] - q[2]) / P};
    const harmonics h(d);
    double grad = 0;
    for (int m = kTailTerms; m >= 1; --m) {
        const double g = k == 1 ? 2 * m * h.Q[2 * m - 1] : 2 * d[k] * h.dQ[2 * m];
        grad += g * tail_zeta(m, N);
    }
    const double c = (4 * kPi * 1e-7) * w / (4 * kPi);
    return Bvv(p, q, w, k) + (images - c * 2 / (P * P) * grad);
}
