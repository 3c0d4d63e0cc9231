// Vector helpers: the few operations whose conventions are easy to get wrong.
#include <gtest/gtest.h>

#include <cmath>

#include "kernels/vec.h"

TEST(Vec, Oper2StartsOneWholeSizeBelowAlongTheTentAxis) {
    const double c[3] = {0, 0, 0}, size[3] = {2, 2, 2}, sub[3] = {1, 1, 1};
    double out[3];
    oper2(out, c, size, sub, 1);
    EXPECT_EQ(out[0], -0.5);
    EXPECT_EQ(out[1], -2.0);
    EXPECT_EQ(out[2], -0.5);
    // No tent axis: every component is the first sub-box centre.
    oper2(out, c, size, sub, 3);
    EXPECT_EQ(out[1], -0.5);
}

TEST(Vec, FabsClearsTheSignOfNegativeZero) {
    double v[3] = {-0.0, -2.5, 3.0};
    vec_fabs(v);
    EXPECT_FALSE(std::signbit(v[0]));
    EXPECT_EQ(v[1], 2.5);
    EXPECT_EQ(v[2], 3.0);
}

TEST(Vec, CrossProductIsRightHanded) {
    const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
    double out[3];
    vec_rot(ex, ey, out);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], 1.0);
    const double a[3] = {1, 2, 3}, b[3] = {-2, 0.5, 4};
    vec_rot(a, b, out);
    EXPECT_DOUBLE_EQ(vec_rot1(a, b), vec_mod(out));
}

TEST(Vec, DistancesAndWalk) {
    const double a[3] = {1, 2, 3}, b[3] = {1, 5, 7};
    EXPECT_EQ(vec_mod3(a, b), 5.0);
    EXPECT_EQ(vec_mod4(a, b), 125.0);
    EXPECT_EQ(vec_mod4(a, a), 0.0);
    const int n[3] = {2, 0, 3};
    const double step[3] = {0.5, 1, 0.25};
    double out[3];
    oper1(out, a, n, step);
    EXPECT_EQ(out[0], 2.0);
    EXPECT_EQ(out[1], 2.0);
    EXPECT_EQ(out[2], 3.75);
    double h[3];
    vec_div(h, b, n + 0);  // counts (2, 0, 3): the zero count gives inf, never passed by callers
    EXPECT_EQ(h[0], 0.5);
    EXPECT_TRUE(std::isinf(h[1]));
}
