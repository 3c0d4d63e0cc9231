/*
 * Evaluates the averaged inverse distance between two boxes in closed form, plus two simple point
 * formulas. A pair of boxes is reduced to four signed offsets per axis; the antiderivative is
 * taken at the 64 combinations of them, and the signed total is divided by both volumes. One
 * template does this in double or long double, so the two public box functions differ only in
 * working precision. The point formulas skip the corner sum and depend on nothing but the
 * separation and, for the field, a weight.
 */
#include "kernels/box_kernel.h"

#include <cmath>

#include "kernels/vec.h"

namespace {

constexpr double kPi = 3.141592653589793;
// spvv divides by this constant, and box_potential multiplies by its own eps0 argument to get back
// to mu0/(4 pi). The two values must agree, or near pairs are scaled differently from the aprox_a
// pairs.
constexpr double kEps0 = 8.85418781762e-12;
const double kMu0 = (kPi * 4) * 1e-7;
constexpr double kZero = 1e-15;

// The antiderivative in the precision T: double for FVV, long double for
// spvv_extended. The same operations in the same order either way.
template <class T>
T fvv(T x, T y, T z) {
    using std::asinh;
    using std::atan;
    using std::fabs;
    using std::log;
    using std::sqrt;
    // Zero offsets are routine, not rare: two equal boxes of edge 2a level along an axis (d = 0)
    // give the offsets 2a, 0, 0, -2a there, and touching faces give one zero.
    const bool zx = fabs(x) < kZero;
    const bool zy = fabs(y) < kZero;
    const bool zz = fabs(z) < kZero;
    if (zx && zy && zz) return 0.0;

    const T x2 = x * x, y2 = y * y, z2 = z * z;
    const T r2 = x2 + y2 + z2;
    const T R = sqrt(r2);
    const T x4 = x2 * x2, y4 = y2 * y2, z4 = z2 * z2;
    const T T0 = (r2 * r2 - 5 * (x2 * y2 + x2 * z2 + y2 * z2)) * R / 60;

    // Each later term has at least two different coordinates as factors, so only T0 survives, for
    // example |x|^5/60 on the x axis. This return must precede the branches below, whose log(x2 +
    // z2) and similar would otherwise meet log 0.
    if ((zx && zy) || (zx && zz) || (zy && zz)) return T0;

    T s = T0;
    if (zz) {
        // Film limit: terms carrying a factor z vanish. Terms 20 and 21 have
        // logarithms whose argument goes to 0 when x (or y) is negative and
        // the other coordinate tiny; their prefactor makes the limit 0.
        s += x4 * y / 8 * log(x2 + z2);
        s += 5 * x * y4 / 48 * log(y2 + z2);
        s += x4 * y / 12 * asinh(y / sqrt(x2 + z2));
        s += x * y4 / 12 * asinh(x / sqrt(y2 + z2));
        const T I = x2 + y2 + x * R;
        if (I >= kZero) s -= x * y4 / 16 * log(I * I + y2 * z2);
        const T J = x2 + y2 + y * R;
        if (J >= kZero) s -= x4 * y / 16 * log(J * J + x2 * z2);
        return s;
    }
    // With y = 0 the terms 8, 11, 14, 22 and 23 remain. The full expression is not symmetric in x,
    // y and z, so no branch can be derived from another by swapping letters.
    if (zy) {
        s += x4 * z / 8 * log(x2 + y2);
        s += x * z4 / 48 * log(y2 + z2);
        s += x4 * z / 12 * asinh(z / sqrt(x2 + y2));
        const T a = x2 + z2 + x * R;
        s -= x * z4 / 48 * log(a * a + y2 * z2);
        const T b = x2 + z2 + z * R;
        s -= x4 * z / 16 * log(b * b + x2 * y2);
        return s;
    }
    // With x = 0 the terms 7, 9, 24 and 25 remain; all three asinh terms carry a factor x.
    if (zx) {
        s += y * z4 / 12 * log(x2 + z2);
        s += y4 * z / 12 * log(x2 + y2);
        const T a = y2 + z2 + y * R;
        s -= y * z4 / 48 * log(a * a + x2 * z2);
        const T b = y2 + z2 + z * R;
        s -= y4 * z / 48 * log(b * b + x2 * y2);
        return s;
    }

    // All three coordinates are nonzero from here on, which the quotients inside the arctangents
    // rely on.
    const T xyz = x * y * z;
    s += x2 * y * z2 / 4 * log(y + R);                              // 1
    s += x * y2 * z2 / 4 * log(x + R);                              // 2
    s += x2 * y2 * z / 4 * log(z + R);                              // 3
    // Terms 4 and 5 are linear in y and in z, so they cancel in the corner sum apart from
    // rounding, but they do count in a single FVV value.
    s -= x2 * y * z2 / 48;                                               // 4
    s -= x2 * y2 * z / 48;                                               // 5
    s += x4 * y / 8 * log(x2 + z2);                                 // 6
    s += y * z4 / 12 * log(x2 + z2);                                // 7
    s += x4 * z / 8 * log(x2 + y2);                                 // 8
    s += y4 * z / 12 * log(x2 + y2);                                // 9
    s += 5 * x * y4 / 48 * log(y2 + z2);                            // 10
    s += x * z4 / 48 * log(y2 + z2);                                // 11
    s += x4 * y / 12 * asinh(y / sqrt(x2 + z2));               // 12
    s += x * y4 / 12 * asinh(x / sqrt(y2 + z2));               // 13
    s += x4 * z / 12 * asinh(z / sqrt(x2 + y2));               // 14
    s -= xyz * z2 / 6 * atan(x * y / (z * R));                      // 15
    s -= xyz * y2 / 6 * atan(x * z / (y * R));                      // 16
    s -= xyz * x2 / 6 * atan(y * z / (x * R));                      // 17
    s += xyz * z2 * atan(z / x);                                    // 18
    s += xyz * y2 * atan(y / x);                                    // 19
    const T a20 = x2 + y2 + x * R;
    s -= x * y4 / 16 * log(a20 * a20 + y2 * z2);                    // 20
    const T a21 = x2 + y2 + y * R;
    s -= x4 * y / 16 * log(a21 * a21 + x2 * z2);                    // 21
    const T a22 = x2 + z2 + x * R;
    s -= x * z4 / 48 * log(a22 * a22 + y2 * z2);                    // 22
    const T a23 = x2 + z2 + z * R;
    s -= x4 * z / 16 * log(a23 * a23 + x2 * y2);                    // 23
    const T a24 = y2 + z2 + y * R;
    s -= y * z4 / 48 * log(a24 * a24 + x2 * z2);                    // 24
    const T a25 = y2 + z2 + z * R;
    s -= y4 * z / 48 * log(a25 * a25 + x2 * y2);                    // 25
    return s;
}

// The corner sum of spvv in the precision T.
template <class T>
double corner_sum(const double* p1, const double* p2, double factor, const double* size1,
                  const double* size2) {
    T u[3][4];
    for (int k = 0; k < 3; ++k) {
        // Converting before subtracting keeps the offset itself in precision T. Centres 10 apart
        // with edges 2 and 4 give the offsets 13, 11, 9, 7.
        const T d = T(p1[k]) - T(p2[k]);
        const T a = T(size1[k]) / 2, b = T(size2[k]) / 2;
        u[k][0] = d + b + a;
        u[k][1] = d + b - a;
        u[k][2] = d - b + a;
        u[k][3] = d - b - a;
    }
    // These signs take a double difference per axis: for u^2/2 at 13, 11, 9, 7 they give (169 -
    // 121 - 81 + 49)/2 = 8, the product of the edges 2 and 4.
    static const T sign[4] = {1.0, -1.0, -1.0, 1.0};
    T S = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int l = 0; l < 4; ++l)
                S += sign[i] * sign[j] * sign[l] * fvv<T>(u[0][i], u[1][j], u[2][l]);
    // Plain double is enough here, since a product loses no digits to cancellation; only S needs
    // the wider type.
    const double vv = size1[0] * size1[1] * size1[2] * size2[0] * size2[1] * size2[2];
    return static_cast<double>((factor / vv) / ((4 * kPi) * kEps0) * S);
}

}  // namespace

double FVV(double x, double y, double z) { return fvv<double>(x, y, z); }

double spvv(const double* p1, const double* p2, double factor, const double* size1,
            const double* size2) {
    return corner_sum<double>(p1, p2, factor, size1, size2);
}

double spvv_extended(const double* p1, const double* p2, double factor, const double* size1,
                     const double* size2) {
    // The gain exists only where long double is wider than double.
    return corner_sum<long double>(p1, p2, factor, size1, size2);
}

double aprox_a(const double* p1, const double* p2) {
    return (kPi * 4 * 1e-7) / ((kPi * 4) * vec_mod3(p1, p2));
}

double Bvv(const double* p, const double* q, double w, int k) {
    const double r3 = vec_mod4(p, q);
    // Only an exact zero is caught; close but distinct points still give a very large value.
    if (r3 == 0) return 0.0;
    return (p[k] - q[k]) * (kMu0 * w) / ((4 * kPi) * r3);
}
