// Box kernels: closed-form values, scaling, the far-field limit and the
// guarded branches of the antiderivative.
#include <gtest/gtest.h>

#include <cmath>

#include "kernels/box_kernel.h"
#include "test_util.h"

namespace {

const double kPi = 3.141592653589793;
const double kEps0 = 8.85418781762e-12;
const double kMu0 = 4 * kPi * 1e-7;

// The 64-corner sum cancels heavily: two correct summation orders agree only
// to about 1e-11 relative, so that is the most a value can be held to.
const double kCornerTol = 1e-11;

double mean_inv_distance(const double* p1, const double* p2, const double* s1, const double* s2) {
    return spvv(p1, p2, 1.0, s1, s2) * (4 * kPi * kEps0);
}

}  // namespace

TEST(BoxKernel, ClosedFormValuesOfUnitCubes) {
    struct Case {
        const char* what;
        double offset[3];
        double size;
        double expected;  // mean of 1/|r1 - r2| [1/m]
    };
    const Case cases[] = {
        {"coinciding unit cubes", {0, 0, 0}, 1.0, 1.8823126443896592},
        {"unit cubes sharing a face", {1, 0, 0}, 1.0, 0.9808851836009819},
        {"sharing a face along z", {0, 0, -1}, 1.0, 0.9808851836009819},
        {"coinciding 1 mm cubes", {0, 0, 0}, 1e-3, 1882.3126443896592},
        {"1 mm cubes sharing a face", {0, 1e-3, 0}, 1e-3, 980.8851836009819},
    };
    for (const Case& c : cases) {
        const double p1[3] = {0.3 * c.size, -0.2 * c.size, 0.1 * c.size};
        const double p2[3] = {p1[0] + c.offset[0], p1[1] + c.offset[1], p1[2] + c.offset[2]};
        const double s[3] = {c.size, c.size, c.size};
        EXPECT_LT(sc3d_test::rel_diff(mean_inv_distance(p1, p2, s, s), c.expected), kCornerTol)
            << c.what;
    }
    // The callers scale by eps0*mu0 to get mu0/(4 pi) times the mean.
    const double o[3] = {0, 0, 0}, u[3] = {1, 1, 1};
    EXPECT_LT(sc3d_test::rel_diff(spvv(o, o, 1.0, u, u) * kEps0 * kMu0, 1.8823126443896592e-7),
              kCornerTol);
}

TEST(BoxKernel, SizesMayBeSwappedBetweenTheCentres) {
    const double p1[3] = {0.1, 0.2, -0.3}, p2[3] = {1.4, 0.5, 0.9};
    const double s1[3] = {1.0, 0.5, 2.0}, s2[3] = {0.3, 1.5, 0.7};
    EXPECT_LT(sc3d_test::rel_diff(spvv(p1, p2, 1.0, s1, s2), spvv(p1, p2, 1.0, s2, s1)),
              kCornerTol);
    // Exchanging the two boxes entirely (centres and sizes) is the same pair.
    EXPECT_LT(sc3d_test::rel_diff(spvv(p2, p1, 1.0, s2, s1), spvv(p1, p2, 1.0, s1, s2)),
              kCornerTol);
}

TEST(BoxKernel, FarApartBoxesTendToThePointKernel) {
    // The mean of 1/r over two boxes differs from 1/d by terms of second order
    // in size/distance (fourth order for cubes, whose quadrupole vanishes).
    // At distance 10 sizes the bound 3*(a/d)^2 covers the second-order term of
    // the elongated boxes with margin; the corner sum still keeps about 1e-9
    // of its digits there.
    struct Case {
        double s1[3], s2[3];
        double bound;
    };
    const Case cases[] = {
        {{1, 1, 1}, {1, 1, 1}, 1e-4},
        {{1, 2, 0.5}, {0.5, 1, 1}, 3 * 0.04},
    };
    const double p1[3] = {0, 0, 0}, p2[3] = {6e-3, 8e-3, 0};  // 10 mm apart
    for (const Case& c : cases) {
        double s1[3], s2[3];
        for (int k = 0; k < 3; ++k) s1[k] = c.s1[k] * 1e-3, s2[k] = c.s2[k] * 1e-3;
        const double box = spvv(p1, p2, 1.0, s1, s2) * kEps0 * kMu0;
        const double point = aprox_a(p1, p2);
        EXPECT_LT(sc3d_test::rel_diff(box, point), c.bound);
        EXPECT_LT(sc3d_test::rel_diff(point, 1e-7 / 1e-2), 1e-15);
    }
}

TEST(BoxKernel, GuardedBranchesAreTheLimitsOfTheFullForm) {
    EXPECT_EQ(FVV(0, 0, 0), 0.0);
    EXPECT_EQ(FVV(1e-16, -1e-17, 0), 0.0);
    // Two arguments zero leaves the polynomial term: R^5/60 on an axis.
    EXPECT_LT(sc3d_test::rel_diff(FVV(0, 0.5, 0), std::pow(0.5, 5) / 60), 1e-15);
    // One argument below the threshold against the full form just above it:
    // the terms the guarded form drops are linear in that argument, each of
    // order small * R^4 with a coefficient below 1, and so is the difference
    // (the value itself may be much smaller than R^5 through cancellation).
    const double y = 0.7, z = -0.4, x = 1.3;
    const double tiny = 1e-17, small = 1e-10;
    const double R2 = x * x + y * y + z * z;
    struct Case {
        double guarded, full;
    };
    const Case cases[] = {
        {FVV(tiny, y, z), FVV(small, y, z)},
        {FVV(x, tiny, z), FVV(x, small, z)},
        {FVV(x, y, tiny), FVV(x, y, small)},
        {FVV(-x, y, tiny), FVV(-x, y, small)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(std::isfinite(c.guarded));
        EXPECT_LT(std::fabs(c.guarded - c.full), small * R2 * R2);
    }
    // x negative and y tiny: x^2 + y^2 + x R underflows to about 0, the
    // logarithm of term 20 would be -inf; the guard leaves it out.
    EXPECT_TRUE(std::isfinite(FVV(-0.8, 1e-10, 0)));
}

TEST(BoxKernel, PointFieldKernel) {
    const double p[3] = {0, 0, 0.02}, q[3] = {0, 0, 0};
    // mu0/(4 pi) * w * R_z / R^3 with R = 2 cm.
    EXPECT_LT(sc3d_test::rel_diff(Bvv(p, q, 1e-9, 2), 1e-7 * 1e-9 / (0.02 * 0.02)), 1e-14);
    EXPECT_EQ(Bvv(p, q, 1e-9, 0), 0.0);
    EXPECT_LT(sc3d_test::rel_diff(Bvv(q, p, 1e-9, 2), -Bvv(p, q, 1e-9, 2)), 1e-15);
    // A field point at the element's own centre gets nothing.
    EXPECT_EQ(Bvv(p, p, 1e-9, 2), 0.0);
}
