// Pair kernels: the box value for any cell shape, the error table of the
// point value that sets the near-zone reach, and the lattice sums of a
// periodic tape against brute-force image sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kernels/box_kernel.h"
#include "kernels/pair_kernel.h"
#include "test_util.h"

namespace {

const double kPi = 3.141592653589793;
const double kEps0 = 8.85418781762e-12;
const double kMu0 = 4 * kPi * 1e-7;

// A tape's cell: width w across (x), aspect * w along the tape (y),
// thickness * w (z).
struct cell_shape {
    double aspect, thickness;
};

void cell(const cell_shape& k, double* s) {
    const double w = 1e-4;
    s[0] = w;
    s[1] = k.aspect * w;
    s[2] = k.thickness * w;
}

}  // namespace

// The box value against the closed form in long double, from coinciding
// boxes out to the near reach, along the long axis and across it, for cells
// 1:1 to 60:1, as thick as wide or 200 times thinner. Where box_potential
// takes Gauss (boxes apart) the two are independent; the closed form keeps
// some 5e-20 * 64/60 * R^6/(Va Vb) of its value (R = distance + longest
// edge: its terms are of the size of R^5 d/60, its sum of Va Vb/d), and the
// double closed form, taken below R^6/(Va Vb) = 1e5, some 1e-11. The bound
// is 2e-11 plus 20 times that long double estimate; the worst measured is
// 1.1e-7 for touching 60:1 cells 200 times thinner, where the long double
// closed form is all there is.
TEST(PairKernel, BoxValueMatchesTheClosedFormInLongDouble) {
    const cell_shape shapes[] = {{1, 1},     {3, 1},     {10, 1},     {60, 1},
                                 {1, 0.005}, {3, 0.005}, {10, 0.005}, {60, 0.005}};
    const double o[3] = {0, 0, 0};
    for (const cell_shape& k : shapes) {
        double s[3];
        cell(k, s);
        const double L = std::max(s[0], std::max(s[1], s[2])), V = s[0] * s[1] * s[2];
        for (int axis : {0, 1})
            for (double r : {0.0, 0.5, 1.0, 1.0 + 1.5 * kCloseGap, 2.0, 3.0, 4.0}) {
                // The grid offset nearest r longest edges along the axis.
                double d[3] = {0, 0, 0};
                d[axis] = std::round(r * L / s[axis]) * s[axis];
                const double R = std::fabs(d[axis]) + L;
                const double bound = 2e-11 + 20 * 5.4e-20 * 64 / 60 * std::pow(R, 6) / (V * V);
                const double ld = spvv_extended(d, o, 1.0, s, s) * kEps0 * kMu0;
                EXPECT_LT(sc3d_test::rel_diff(box_potential(d, s, o, s, kEps0, kMu0), ld), bound)
                    << "aspect " << k.aspect << " thickness " << k.thickness << " axis " << axis
                    << " at " << r << " edges";
            }
    }
}

// The error table of the point value against the box value, at centre
// distances of r longest edges along the long axis (y) and across it (x),
// for cells 1, 3, 10 and 60 times longer than wide, as thick as wide or 200
// times thinner (a tape). Along the long axis the error is about
// L^2/(6 d^2) (the spread of the difference of two points of the cells),
// across it half that, of the other sign; a thin edge adds the like for a
// flat square cell. Measured at r = 4: 1.06 % along 60:1 cells, 0.52 %
// across; at r = 1 (the reference radius) 28 % and 7 %. The near zone takes
// pairs up to kNearReach = 4 edges apart, so the nearest point pairs are 5
// edges apart along the long axis and 4.5 across: 0.7 % at most, for every
// aspect.
TEST(PairKernel, PointErrorTableSetsTheNearReach) {
    const double reach[] = {1, 2, 3, 4, 6, 8};
    const cell_shape shapes[] = {{1, 1}, {3, 1}, {10, 1}, {60, 1},
                                 {1, 0.005}, {3, 0.005}, {10, 0.005}, {60, 0.005}};
    const double o[3] = {0, 0, 0};
    // Error of the first grid offset at or beyond r longest edges along `axis`.
    auto point_error = [&](const double* s, double r, int axis) {
        const double L = std::max(s[0], std::max(s[1], s[2]));
        double d[3] = {0, 0, 0};
        d[axis] = std::ceil(r * L / s[axis] - 1e-9) * s[axis];
        return std::fabs(aprox_a(d, o) / box_potential(d, s, o, s, kEps0, kMu0) - 1);
    };
    std::printf("point error |aprox_a/box - 1| [%%] at r longest edges, along y / across x\n");
    std::printf("aspect thick |");
    for (double r : reach) std::printf("  r=%-12g", r);
    std::printf("\n");
    for (const cell_shape& k : shapes) {
        double s[3];
        cell(k, s);
        std::printf("%6g %5g |", k.aspect, k.thickness);
        double prev = 1;
        for (double r : reach) {
            const double along = point_error(s, r, 1), across = point_error(s, r, 0);
            std::printf(" %6.3f / %6.3f", 100 * along, 100 * across);
            EXPECT_LE(std::max(along, across), prev * 1.0001) << "the error falls with distance";
            prev = std::max(along, across);
        }
        std::printf("\n");
        // Beyond the near zone.
        const double L = std::max(s[0], std::max(s[1], s[2]));
        const double first = near_reach(s, s) / L;
        EXPECT_LT(std::max(point_error(s, first, 1), point_error(s, first, 0)), 0.007)
            << "aspect " << k.aspect << " thickness " << k.thickness;
    }
}

TEST(PairKernel, NearZoneTakesTheBoxValue) {
    const double s[3] = {1e-4, 4e-3, 1e-6}, o[3] = {0, 0, 0};
    const double R = near_reach(s, s);
    EXPECT_EQ(R, (kNearReach + 0.5) * 4e-3);
    const double inside[3] = {0, R * 0.999, 0}, outside[3] = {0, R, 0};
    EXPECT_EQ(pair_potential(inside, s, o, s, R, kEps0, kMu0),
              box_potential(inside, s, o, s, kEps0, kMu0));
    EXPECT_EQ(pair_potential(outside, s, o, s, R, kEps0, kMu0), aprox_a(outside, o));
}

namespace {

// Brute-force image sums over |K| <= N (N = 1e6): the pair K, -K at once,
// with the dropped constant taken off each pair, so that the terms are
// small and the running sum keeps its digits. The remainder beyond N is
// about (|d|/(N P))^2 of mu0/(4 pi P) for the potential, below 3e-11 for
// the offsets here, and less for the field.
double brute_potential(const double* xa, const double* sa, const double* xb, const double* sb,
                       double R, double P) {
    const int N = 1000000;
    double sum = pair_potential(xa, sa, xb, sb, R, kEps0, kMu0);
    double far = 0;
    for (int K = N; K >= 1; --K) {
        const double up[3] = {xb[0], xb[1] + K * P, xb[2]}, dn[3] = {xb[0], xb[1] - K * P, xb[2]};
        far += pair_potential(xa, sa, up, sb, R, kEps0, kMu0) +
               pair_potential(xa, sa, dn, sb, R, kEps0, kMu0) - 2 * (kMu0 / (4 * kPi)) / (K * P);
    }
    return sum + far;
}

double brute_field(const double* p, const double* q, double w, int k, double P) {
    const int N = 1000000;
    double far = 0;
    for (int K = N; K >= 1; --K) {
        const double up[3] = {q[0], q[1] + K * P, q[2]}, dn[3] = {q[0], q[1] - K * P, q[2]};
        far += Bvv(p, up, w, k) + Bvv(p, dn, w, k);
    }
    return Bvv(p, q, w, k) + far;
}

}  // namespace

// The lattice sums converge to 1e-10 of their natural scale (mu0/(4 pi P)
// for the potential, mu0 w/(4 pi P^2) for the field), for offsets along the
// tape, across it up to five periods (a short piece of a wide tape), a
// source one period away (the same plane) and a near image in closed form.
TEST(PairKernel, LatticeSumsMatchBruteForceImageSums) {
    const double P = 2e-3;
    const double s[3] = {1e-4, 5e-4, 1e-6};
    const double R = near_reach(s, s);
    const double offsets[][3] = {
        {0, 0, 0}, {0, 0.3 * P, 0}, {2 * P, 0.1 * P, 0}, {5 * P, -0.45 * P, 2e-6},
        {3e-4, P, 0}, {1e-4, 0.95 * P, 0}, {7e-4, 0.5 * P, 1e-6},
    };
    const double xa[3] = {1e-3, 4e-4, 0};
    const double scaleA = kMu0 / (4 * kPi * P), w = 1e-13, scaleB = kMu0 * w / (4 * kPi * P * P);
    for (const auto& off : offsets) {
        const double xb[3] = {xa[0] + off[0], xa[1] + off[1], xa[2] + off[2]};
        const double A = lattice_potential(xa, s, xb, s, R, kEps0, kMu0, P);
        EXPECT_NEAR(A, brute_potential(xa, s, xb, s, R, P), 1e-10 * scaleA)
            << off[0] << " " << off[1] << " " << off[2];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(lattice_field(xa, xb, w, k, P), brute_field(xa, xb, w, k, P),
                        1e-10 * scaleB)
                << "component " << k << " at " << off[0] << " " << off[1] << " " << off[2];
    }
    // Offsets one period apart are the same pair (to the rounding of the
    // offset itself).
    const double xb[3] = {xa[0] + 3e-4, xa[1] + 0.2 * P, xa[2]};
    const double xc[3] = {xb[0], xb[1] + P, xb[2]};
    EXPECT_LT(sc3d_test::rel_diff(lattice_potential(xa, s, xb, s, R, kEps0, kMu0, P),
                                  lattice_potential(xa, s, xc, s, R, kEps0, kMu0, P)),
              1e-12);
}
