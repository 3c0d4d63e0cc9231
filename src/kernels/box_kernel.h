// Closed-form vector-potential kernels of uniformly filled boxes and the
// point kernels used for distant pairs and for the Biot-Savart field.
//
// All functions are pure (no state, no allocation) and may be called
// concurrently. Points and sizes are arrays of three doubles (x, y, z) in
// metres; nothing is checked: a zero edge length or coinciding centres in
// aprox_a divide by zero, and the callers never pass either.
#pragma once

// Mean of 1/|r1 - r2| over two axis-aligned boxes (centres p1, p2, edge
// lengths size1, size2), times factor/(4 pi eps0):
//   factor/(4 pi eps0) * 1/(V1 V2) * Int Int dV1 dV2 / |r1 - r2|.
// The six-fold integral is the signed sum of the antiderivative FVV over the
// 64 corner-offset combinations; it cancels heavily, so only about 11 digits
// of the result are meaningful and the summation order is kept fixed
// (x outermost, then y, then z, one running sum).
double spvv(const double* p1, const double* p2, double factor, const double* size1,
            const double* size2);

// spvv with the corner sum in long double: three more digits, for the
// close pairs of long thin boxes, whose corner sum cancels the most.
double spvv_extended(const double* p1, const double* p2, double factor, const double* size1,
                     const double* size2);

// Six-fold antiderivative of 1/r used by spvv. An argument counts as zero when
// its magnitude is below 1e-15; the guarded forms are the limits of the full
// expression with the vanishing (and otherwise 0*log 0) terms left out.
double FVV(double x, double y, double z);

// Point approximation mu0/(4 pi |p1 - p2|) with the fixed mu0 = 4 pi 1e-7.
double aprox_a(const double* p1, const double* p2);

// Biot-Savart point kernel (p_k - q_k) * mu0 w / (4 pi |p - q|^3): the k
// component of the field direction factor at p of a current element of
// weight w (its volume) at q. Coinciding points give 0: the field of a
// uniformly filled box vanishes at its own centre, so the singular self term
// contributes nothing rather than a non-finite value.
double Bvv(const double* p, const double* q, double w, int k);
