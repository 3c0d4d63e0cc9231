// Three-component vector helpers.
//
// A vector is a plain array of three doubles (x, y, z); an index triple is a
// plain array of three ints. Nothing allocates or checks; outputs may not
// alias inputs unless the function works in place (vec_fabs, vec_scale).
#pragma once

#include <cmath>

inline void vec_cpy(double* dst, const double* src) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

inline void vec_cpy_n(int n, double* dst, const double* src) {
    for (int i = 0; i < n; ++i) dst[i] = src[i];
}

inline void vec_cpy_i(int* dst, const int* src) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

inline void vec_fabs(double* v) {
    v[0] = std::fabs(v[0]);
    v[1] = std::fabs(v[1]);
    v[2] = std::fabs(v[2]);
}

inline void vec_add2(const double* a, const double* b, double* out) {
    out[0] = a[0] + b[0];
    out[1] = a[1] + b[1];
    out[2] = a[2] + b[2];
}

inline void vec_subs2(const double* a, const double* b, double* out) {
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

inline void vec_scale(double* v, double s) {
    v[0] *= s;
    v[1] *= s;
    v[2] *= s;
}

inline void vec_scale1(const double* src, double s, double* out) {
    out[0] = src[0] * s;
    out[1] = src[1] * s;
    out[2] = src[2] * s;
}

inline void vec_divi(const double* src, double s, double* out) {
    out[0] = src[0] / s;
    out[1] = src[1] / s;
    out[2] = src[2] / s;
}

// Component-wise division by sub-division counts.
inline void vec_div(double* out, const double* src, const int* n) {
    out[0] = src[0] / static_cast<double>(n[0]);
    out[1] = src[1] / static_cast<double>(n[1]);
    out[2] = src[2] / static_cast<double>(n[2]);
}

inline double vec_dot(const double* a, const double* b) {
    return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2];
}

inline double vec_mod(const double* a) {
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

// |a - b|
inline double vec_mod3(const double* a, const double* b) {
    const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

// |a - b|^3, the length raised to the integer power 3.
inline double vec_mod4(const double* a, const double* b) {
    const double r = vec_mod3(a, b);
    return r * r * r;
}

// Right-handed cross product out = a x b.
inline void vec_rot(const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline double vec_rot1(const double* a, const double* b) {
    double c[3];
    vec_rot(a, b, c);
    return vec_mod(c);
}

inline double vol(const double* a) { return a[0] * a[1] * a[2]; }

// Position of the n-th sub-element: out = origin + n o step.
inline void oper1(double* out, const double* origin, const int* n, const double* step) {
    for (int i = 0; i < 3; ++i) out[i] = origin[i] + static_cast<double>(n[i]) * step[i];
}

// Centre of the first sub-box of a box (centre, size) cut into sub-boxes of
// edge `sub`; along `axis` the start is one whole size below the centre (the
// foot of the tent-shaped current profile used by the quadrature).
inline void oper2(double* out, const double* centre, const double* size, const double* sub,
                  int axis) {
    for (int i = 0; i < 3; ++i) {
        if (i == axis)
            out[i] = centre[i] - size[i];
        else
            out[i] = centre[i] - size[i] / 2 + sub[i] / 2;
    }
}
