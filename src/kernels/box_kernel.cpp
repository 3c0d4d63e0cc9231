#include "kernels/box_kernel.h"

#include <cmath>

#include "kernels/vec.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kEps0 = 8.85418781762e-12;
const double kMu0 = (kPi * 4) * 1e-7;
constexpr double kZero = 1e-15;

}  // namespace

double FVV(double x, double y, double z) {
    const bool zx = std::fabs(x) < kZero;
    const bool zy = std::fabs(y) < kZero;
    const bool zz = std::fabs(z) < kZero;
    if (zx && zy && zz) return 0.0;

    const double x2 = x * x, y2 = y * y, z2 = z * z;
    const double r2 = x2 + y2 + z2;
    const double R = std::sqrt(r2);
    const double x4 = x2 * x2, y4 = y2 * y2, z4 = z2 * z2;
    const double T0 = (r2 * r2 - 5 * (x2 * y2 + x2 * z2 + y2 * z2)) * R / 60;

    if ((zx && zy) || (zx && zz) || (zy && zz)) return T0;

    double s = T0;
    if (zz) {
        // Film limit: terms carrying a factor z vanish. Terms 20 and 21 have
        // logarithms whose argument goes to 0 when x (or y) is negative and
        // the other coordinate tiny; their prefactor makes the limit 0.
        s += x4 * y / 8 * std::log(x2 + z2);
        s += 5 * x * y4 / 48 * std::log(y2 + z2);
        s += x4 * y / 12 * std::asinh(y / std::sqrt(x2 + z2));
        s += x * y4 / 12 * std::asinh(x / std::sqrt(y2 + z2));
        const double I = x2 + y2 + x * R;
        if (I >= kZero) s -= x * y4 / 16 * std::log(I * I + y2 * z2);
        const double J = x2 + y2 + y * R;
        if (J >= kZero) s -= x4 * y / 16 * std::log(J * J + x2 * z2);
        return s;
    }
    if (zy) {
        s += x4 * z / 8 * std::log(x2 + y2);
        s += x * z4 / 48 * std::log(y2 + z2);
        s += x4 * z / 12 * std::asinh(z / std::sqrt(x2 + y2));
        const double a = x2 + z2 + x * R;
        s -= x * z4 / 48 * std::log(a * a + y2 * z2);
        const double b = x2 + z2 + z * R;
        s -= x4 * z / 16 * std::log(b * b + x2 * y2);
        return s;
    }
    if (zx) {
        s += y * z4 / 12 * std::log(x2 + z2);
        s += y4 * z / 12 * std::log(x2 + y2);
        const double a = y2 + z2 + y * R;
        s -= y * z4 / 48 * std::log(a * a + x2 * z2);
        const double b = y2 + z2 + z * R;
        s -= y4 * z / 48 * std::log(b * b + x2 * y2);
        return s;
    }

    const double xyz = x * y * z;
    s += x2 * y * z2 / 4 * std::log(y + R);                              // 1
    s += x * y2 * z2 / 4 * std::log(x + R);                              // 2
    s += x2 * y2 * z / 4 * std::log(z + R);                              // 3
    s -= x2 * y * z2 / 48;                                               // 4
    s -= x2 * y2 * z / 48;                                               // 5
    s += x4 * y / 8 * std::log(x2 + z2);                                 // 6
    s += y * z4 / 12 * std::log(x2 + z2);                                // 7
    s += x4 * z / 8 * std::log(x2 + y2);                                 // 8
    s += y4 * z / 12 * std::log(x2 + y2);                                // 9
    s += 5 * x * y4 / 48 * std::log(y2 + z2);                            // 10
    s += x * z4 / 48 * std::log(y2 + z2);                                // 11
    s += x4 * y / 12 * std::asinh(y / std::sqrt(x2 + z2));               // 12
    s += x * y4 / 12 * std::asinh(x / std::sqrt(y2 + z2));               // 13
    s += x4 * z / 12 * std::asinh(z / std::sqrt(x2 + y2));               // 14
    s -= xyz * z2 / 6 * std::atan(x * y / (z * R));                      // 15
    s -= xyz * y2 / 6 * std::atan(x * z / (y * R));                      // 16
    s -= xyz * x2 / 6 * std::atan(y * z / (x * R));                      // 17
    s += xyz * z2 * std::atan(z / x);                                    // 18
    s += xyz * y2 * std::atan(y / x);                                    // 19
    const double a20 = x2 + y2 + x * R;
    s -= x * y4 / 16 * std::log(a20 * a20 + y2 * z2);                    // 20
    const double a21 = x2 + y2 + y * R;
    s -= x4 * y / 16 * std::log(a21 * a21 + x2 * z2);                    // 21
    const double a22 = x2 + z2 + x * R;
    s -= x * z4 / 48 * std::log(a22 * a22 + y2 * z2);                    // 22
    const double a23 = x2 + z2 + z * R;
    s -= x4 * z / 16 * std::log(a23 * a23 + x2 * y2);                    // 23
    const double a24 = y2 + z2 + y * R;
    s -= y * z4 / 48 * std::log(a24 * a24 + x2 * z2);                    // 24
    const double a25 = y2 + z2 + z * R;
    s -= y4 * z / 48 * std::log(a25 * a25 + x2 * y2);                    // 25
    return s;
}

double spvv(const double* p1, const double* p2, double factor, const double* size1,
            const double* size2) {
    double u[3][4];
    for (int k = 0; k < 3; ++k) {
        const double d = p1[k] - p2[k];
        const double a = size1[k] / 2, b = size2[k] / 2;
        u[k][0] = d + b + a;
        u[k][1] = d + b - a;
        u[k][2] = d - b + a;
        u[k][3] = d - b - a;
    }
    static const double sign[4] = {1.0, -1.0, -1.0, 1.0};
    double S = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int l = 0; l < 4; ++l)
                S += sign[i] * sign[j] * sign[l] * FVV(u[0][i], u[1][j], u[2][l]);
    const double vv = size1[0] * size1[1] * size1[2] * size2[0] * size2[1] * size2[2];
    return (factor / vv) / ((4 * kPi) * kEps0) * S;
}

double aprox_a(const double* p1, const double* p2) {
    return (kPi * 4 * 1e-7) / ((kPi * 4) * vec_mod3(p1, p2));
}

double Bvv(const double* p, const double* q, double w, int k) {
    const double r3 = vec_mod4(p, q);
    if (r3 == 0) return 0.0;
    return (p[k] - q[k]) * (kMu0 * w) / ((4 * kPi) * r3);
}
