// Interactions of two current elements of the grid: the vector-potential
// coupling M(a, b) of two uniformly filled boxes, exact near and a point
// value far, and both it and the Biot-Savart kernel summed over the periodic
// images of an endless tape along y.
//
// All functions are pure and may be called concurrently. Points and sizes are
// arrays of three doubles (x, y, z) in metres.
#pragma once

// Reach of the near zone in units of the longest edge of the two boxes:
// pairs up to kNearReach such edges apart (centre distances below
// kNearReach + 1/2 edges along every axis, so that rounding never moves a
// grid pair across the border).
// The point value 1/d of two boxes of longest edge L at centre distance d
// is off by about L^2/(6 d^2) along the long edge (the spread of the
// difference of two uniform points) and less across it, whatever the other
// edges; the table of tests/kernels/test_pair_kernel.cpp measures it for
// cells 1, 3, 10 and 60 times longer than wide: at most 0.7 % beyond 4
// longest edges, against 28 % for the first neighbour along a long cell.
constexpr double kNearReach = 4.0;

// The box value of M(a, b) below, exact to some 1e-11 for any edge ratios.
// The closed form (spvv) sums 64 antiderivative values of the size of
// R^5 d/60 (R = distance d + longest edge) to a result of the size of
// Va Vb/d: it keeps some 1e-16 * R^6/(Va Vb) of its value, 1e-13 for cubes
// four edges apart, but for a cell 60 times longer than wide and 200 times
// thinner 4 digits for touching neighbours and none four lengths away. So
// the closed form is taken in double while R^6/(Va Vb) < kPlainCancel
// (cubes up to some six edges apart), in long double (three more digits)
// for the other boxes less than kCloseGap longest edges apart along every
// axis (touching or overlapping); boxes further apart take Gauss-Legendre
// quadrature of the mean of 1/|d + w| over the difference w of the two
// points, whose density is a trapezoid along each axis, with as many nodes
// per piece as the gap to the singularity asks for (2 to 32).
constexpr double kPlainCancel = 1e5;
constexpr double kCloseGap = 0.1;
double box_potential(const double* xa, const double* sa, const double* xb, const double* sb,
                     double eps0, double mu0);

// The near-zone half width of a pair: kNearReach + 1/2 times the longest
// edge of either box.
double near_reach(const double* sa, const double* sb);

// M(a, b) = mu0/(4 pi Va Vb) Int_a Int_b dV dV'/|r - r'| [H/m^2] of the
// boxes at xa, xb with edge lengths sa, sb: box_potential when every
// |xa_k - xb_k| < R, the point value aprox_a(xa, xb) otherwise.
double pair_potential(const double* xa, const double* sa, const double* xb, const double* sb,
                      double R, double eps0, double mu0);

// pair_potential summed over the images of box b shifted by K P along y,
// every integer K. The sum of 1/|r + K P y| diverges like the logarithm of
// the number of images: with a net current per period the potential of an
// endless conductor is only fixed up to a constant. The sum here drops the
// constant mu0/(4 pi |K| P) of every image K != 0, which makes it converge
// (the remainder of the pair K, -K falls as 1/K^3): a gauge, the same for
// every pair, that leaves every potential difference as it is (a step of an
// edge changes the currents of its surfaces by opposite amounts, so a
// constant potential does not enter it). Images within the near zone take
// the box value. The images beyond
// N = max(R/P + 1, 5 |d|/P) are summed in closed form: with the Legendre
// expansion of 1/|d + K P y| in |d|/(K P) <= 1/5, the remainder is
//   2 mu0/(4 pi) sum_{m >= 1} r^{2m} P_{2m}(d_y/r) zeta(2m + 1, N + 1)/P^{2m+1}
// (Hurwitz zeta), twelve terms for 1e-16 of the sum. The offset along y is
// first reduced to within half a period (std::remainder, exact), so that
// offsets one period apart give the same value.
double lattice_potential(const double* xa, const double* sa, const double* xb, const double* sb,
                         double R, double eps0, double mu0, double P);

// Bvv(p, q, w, k) summed over the images of q shifted by K P along y, every
// integer K; the images beyond N = 5 |p - q|/P + 1 in closed form, from the
// gradient of the remainder above (the point kernel is minus the gradient of
// mu0 w/(4 pi |p - q|)). Coinciding points give 0 for the image itself, as
// Bvv does.
double lattice_field(const double* p, const double* q, double w, int k, double P);
