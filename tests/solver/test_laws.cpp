// The E-J laws: closed-form cases and E = dU/dJ.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/class_cube.h"
#include "kernels/vec.h"

namespace {

// A state with one cell and the constants the laws read.
class_cube one_cell(double rel, double N) {
    class_cube c;
    c.rel = rel;
    c.sw.law = static_cast<material_law>(static_cast<int>(rel) - 1);
    c.N = N;
    c.Ec = 1e-4;
    c.Jcpa = 3e8;
    c.Jcpe = 1e8;
    c.rhoff = 2e-8;
    c.Upe = c.Jcpe * c.Ec / (1 + c.N);
    c.Nh = (1 + c.N) / 2;
    c.cells.resize(1);
    c.fld.cells.resize(1);
    c.choose_law();
    return c;
}

TEST(Laws, OhmicPowerLaw) {
    // n = 1 with Jc = Ec/rho is Ohm's law: E = rho J, U = rho |J|^2 / 2.
    // Both are a handful of roundings away from the closed form.
    const double rho = 2.5e-9;
    class_cube c = one_cell(1, 1);
    const double Jc = c.Ec / rho;
    const double cases[][3] = {{1e7, 0, 0}, {0, -3e8, 4e8}, {2e5, 1e6, -7e9}};
    const double B[3] = {0, 0, 0.1};
    for (const auto& J : cases) {
        double E[3];
        c.electric_field(J, 0, 1, Jc, B, E);
        const double J2 = vec_dot(J, J);
        EXPECT_NEAR(c.cell_dissipation(J, Jc, B, 1, 0), rho * J2 / 2, 1e-13 * rho * J2);
        for (int q = 0; q < 3; ++q) EXPECT_NEAR(E[q], rho * J[q], 1e-13 * rho * std::sqrt(J2));
    }
    const double J0[3] = {0, 0, 0};
    double E[3] = {1, 1, 1};
    c.electric_field(J0, 0, 30, 1e8, B, E);
    EXPECT_EQ(c.cell_dissipation(J0, 1e8, B, 30, 0), 0);
    EXPECT_EQ(vec_mod(E), 0);
}

TEST(Laws, PowerLawFieldIsCapped) {
    class_cube c = one_cell(1, 30);
    const double J[3] = {0, 3e12, 4e12};  // |J| = 5e12 = 5e4 Jc: E overflows
    const double B[3] = {0, 0, 0};
    double E[3];
    c.electric_field(J, 0, 100, 1e8, B, E);
    EXPECT_DOUBLE_EQ(E[0], 0);
    EXPECT_DOUBLE_EQ(E[1], 0.6e300);
    EXPECT_DOUBLE_EQ(E[2], 0.8e300);
}

TEST(Laws, FluxFlowAtAndBelowJc) {
    class_cube c = one_cell(5, 30);
    const double Jc = 1e8, B[3] = {0, 0, 0.2};
    struct {
        double J[3];
        double U;
        bool E_on;
    } cases[] = {
        {{0, std::nextafter(Jc, 0), 0}, 0, false},  // just below Jc: no dissipation
        {{0, 0, Jc}, 0, true},                      // at Jc: U = 0 but E = rhoff J
        {{3e8, 0, 4e8}, 2e-8 * (25e16 - 1e16) / 2, true},
    };
    for (const auto& k : cases) {
        double E[3];
        c.electric_field(k.J, 0, 30, Jc, B, E);
        EXPECT_NEAR(c.cell_dissipation(k.J, Jc, B, 30, 0), k.U, 1e-14 * k.U);
        for (int q = 0; q < 3; ++q) EXPECT_DOUBLE_EQ(E[q], k.E_on ? c.rhoff * k.J[q] : 0);
    }
}

TEST(Laws, AnisotropicJcparRamp) {
    // Jcpar passes linearly from Jcpe at zero field to Jcpa at 1 mT.
    class_cube c = one_cell(4, 20);
    const double J[3] = {1e7, 0, 0};
    const struct {
        double Bz, Jcpar;
    } cases[] = {{0, 1e8}, {0.5e-3, 2e8}, {1e-3, 3e8}, {0.2, 3e8}};
    for (const auto& k : cases) {
        const double B[3] = {0, 0, k.Bz};
        c.cell_dissipation(J, 0, B, 0, 0);
        EXPECT_NEAR(c.fld.cells[0].Jcpar, k.Jcpar, 1e-6) << "Bz " << k.Bz;
    }
}

TEST(Laws, FieldIsGradientOfDissipation) {
    // Central differences of U along each axis against E. With a step of
    // 1e-5 |J| the truncation error is ~ (n h/J)^2 ~ 1e-8 and the round-off
    // ~ 1e-16/1e-5; 1e-6 relative to |E| leaves room for both and still
    // fails on any wrong factor or sign (the absolute-value projection of
    // the anisotropic law is off by O(1) where J.B < 0).
    struct {
        double rel, n;
        double J[3], B[3];
    } cases[] = {
        {1, 25, {0.6e8, -0.3e8, 0.5e8}, {0, 0, 0.1}},
        {4, 20, {0.6e8, -0.3e8, 0.5e8}, {0.01, 0.02, 0.05}},    // J.B > 0
        {4, 20, {0.6e8, -0.3e8, -0.9e8}, {0.01, 0.02, 0.05}},   // J.B < 0
        {4, 20, {-0.2e8, 0.7e8, 0.1e8}, {-0.3, 0.1, 0}},        // J.B < 0
        {5, 25, {2e8, -1e8, 0.5e8}, {0, 0, 0.1}},
    };
    for (const auto& k : cases) {
        class_cube c = one_cell(k.rel, k.n);
        const double Jc = 1e8;
        double E[3];
        c.electric_field(k.J, 0, k.n, Jc, k.B, E);
        const double h = 1e-5 * vec_mod(k.J);
        for (int q = 0; q < 3; ++q) {
            double Jp[3], Jm[3];
            vec_cpy(Jp, k.J);
            vec_cpy(Jm, k.J);
            Jp[q] += h;
            Jm[q] -= h;
            const double dU = (c.cell_dissipation(Jp, Jc, k.B, k.n, 0) - c.cell_dissipation(Jm, Jc, k.B, k.n, 0)) /
                              (2 * h);
            EXPECT_NEAR(dU, E[q], 1e-6 * vec_mod(E)) << "rel " << k.rel << " component " << q;
        }
    }
}

}  // namespace
