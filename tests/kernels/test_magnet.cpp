// The permanent-magnet kernels against closed forms (point dipole far away,
// a single loop on its axis), their finiteness at the singular points, and
// the two motion laws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/class_cube.h"
#include "kernels/magnet.h"
#include "solver/magnet_source.h"
#include "state_util.h"
#include "test_util.h"

namespace {

const double pi = 3.141592653589793;
const double mu0 = 4 * pi * 1e-7;

magnet_params magnet(double nloops) {
    magnet_params p;
    p.Lmag = 0.01;
    p.Dmag = 0.01;
    p.nloops = nloops;
    p.Mr = 1.0 / mu0;  // Br = 1 T
    p.mu0 = mu0;
    p.pi = pi;
    p.cx = p.cy = p.cz = 1e-3;
    return p;
}

// Far from the magnet (r = 20 magnet lengths) the loops act as a point
// dipole m = Mr*pi*a^2*Lmag. The finite size enters at order (Lmag/r)^2 =
// 1/400 times a factor of order one, so 1 % is a safe physics tolerance.
TEST(MagnetKernel, FarFieldIsThePointDipole) {
    const double r = 20 * 0.01;
    struct Case {
        const char* name;
        double theta;  // polar angle of the field point from the axis
    };
    const Case cases[] = {{"axis", 0}, {"mid-plane", pi / 2}, {"oblique", pi / 4}};
    for (double nloops : {10.0, 7.0, 1.0}) {
        const magnet_params p = magnet(nloops);
        const double a = p.Dmag / 2;
        const double m = p.Mr * pi * a * a * p.Lmag;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", nloops " + std::to_string(nloops));
            // Put the point off the xz plane too, so that phi is not 0.
            const double rho = r * std::sin(c.theta), z = r * std::cos(c.theta);
            const double x = rho * std::cos(0.3), y = rho * std::sin(0.3);
            const magnet_field b = magnet_B(p, 0, 0, 0, x, y, z, 0);
            const magnet_potential A = magnet_A(p, 0, 0, 0, x, y, z, 0);
            const double Brho = b.Brho, Bx = b.Bx, By = b.By, Bz = b.Bz;
            const double Aphi = A.Aphi, Ax = A.Ax, Ay = A.Ay, Az = A.Az;
            const double k = mu0 * m / (4 * pi * r * r * r);
            const double ct = std::cos(c.theta), st = std::sin(c.theta);
            const double Bz_d = k * (3 * ct * ct - 1), Brho_d = k * 3 * st * ct;
            const double A_d = mu0 * m * st / (4 * pi * r * r);
            EXPECT_NEAR(Bz, Bz_d, 0.01 * k);
            EXPECT_NEAR(Brho, Brho_d, 0.01 * k);
            if (c.theta > 0) {
                EXPECT_NEAR(Aphi, A_d, 0.01 * std::fabs(A_d));
                // The azimuthal direction is (-sin phi, cos phi, 0).
                EXPECT_NEAR(Ax, -std::sin(0.3) * Aphi, 1e-12 * std::fabs(Aphi));
                EXPECT_NEAR(Ay, std::cos(0.3) * Aphi, 1e-12 * std::fabs(Aphi));
            } else {
                EXPECT_EQ(Aphi, 0.0);  // on the axis
            }
        }
    }
}

// One loop at the centre carrying Mr*Lmag: on its axis the field is
// mu0 I a^2 / (2 (a^2 + z^2)^(3/2)). The elliptic integrals are good to a
// few ulp, so 1e-12 relative separates a formula slip from rounding.
TEST(MagnetKernel, SingleLoopOnItsAxis) {
    const magnet_params p = magnet(1);
    const double a = p.Dmag / 2, I = p.Mr * p.Lmag;
    for (double z : {-0.02, 0.0, 0.003, 0.05}) {
        SCOPED_TRACE(z);
        const magnet_field b = magnet_B(p, 0, 0, 0, 0, 0, z, 0);
        const double Brho = b.Brho, By = b.By, Bz = b.Bz;
        const double ref = mu0 * I * a * a / (2 * std::pow(a * a + z * z, 1.5));
        EXPECT_NEAR(Bz, ref, 1e-12 * ref);
        EXPECT_EQ(Brho, 0.0);
        EXPECT_EQ(By, 0.0);
    }
}

// A magnet tilted by alpha is the upright magnet turned about y: its field
// at the turned point is the turned field. On its side (alpha = pi/2) a
// loop offset taken along global z instead of the axis would stack every
// loop in one plane and break this.
TEST(MagnetKernel, TiltIsARotation) {
    const magnet_params p = magnet(10);
    const double C[3] = {0.01, 0.002, 0.03};
    const double P[3] = {0.004, -0.003, 0.009};  // relative to C, upright frame
    for (double alpha : {0.4, pi / 2, -2.0}) {
        SCOPED_TRACE(alpha);
        const double ca = std::cos(alpha), sa = std::sin(alpha);
        // Rotation taking +z to the axis (-sin a, 0, cos a).
        auto rot = [&](const double* v, double* out) {
            out[0] = ca * v[0] - sa * v[2];
            out[1] = v[1];
            out[2] = sa * v[0] + ca * v[2];
        };
        double Q[3];
        rot(P, Q);
        // Components 0..2 and the radial (B) or azimuthal (A) value as 3.
        auto field = [&](const double* at, double tilt, double* out) {
            const magnet_field b = magnet_B(p, C[0], C[1], C[2], C[0] + at[0], C[1] + at[1],
                                            C[2] + at[2], tilt);
            out[0] = b.Bx, out[1] = b.By, out[2] = b.Bz, out[3] = b.Brho;
        };
        auto potential = [&](const double* at, double tilt, double* out) {
            const magnet_potential a = magnet_A(p, C[0], C[1], C[2], C[0] + at[0],
                                                C[1] + at[1], C[2] + at[2], tilt);
            out[0] = a.Ax, out[1] = a.Ay, out[2] = a.Az, out[3] = a.Aphi;
        };
        double b0[4], b1[4], a0[4], a1[4];
        field(P, 0, b0);
        field(Q, alpha, b1);
        potential(P, 0, a0);
        potential(Q, alpha, a1);
        double rb[3], ra[3];
        rot(b0, rb);
        rot(a0, ra);
        const double sb = std::sqrt(b0[0] * b0[0] + b0[1] * b0[1] + b0[2] * b0[2]);
        const double sA = std::fabs(a0[3]);
        // Rounding of the rotated coordinates only: 1e-10 of the magnitude.
        for (int d = 0; d < 3; ++d) {
            EXPECT_NEAR(b1[d], rb[d], 1e-10 * sb) << "B component " << d;
            EXPECT_NEAR(a1[d], ra[d], 1e-10 * sA) << "A component " << d;
        }
    }
}

// On a loop wire (k = 1) and on the axis every output stays finite; the
// potential on the axis is 0.
TEST(MagnetKernel, FiniteOnWireAndAxis) {
    struct Case {
        const char* name;
        double nloops, x, y, z;
    };
    const double a = 0.005;
    const Case cases[] = {
        {"wire of the single loop", 1, a, 0, 0},
        {"wire at an end face", 1, a, 0, 0.005},
        {"wire of an inner loop", 10, 0, a, 0.0005},
        {"axis", 10, 0, 0, 0.002},
        {"centre", 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const magnet_params p = magnet(c.nloops);
        const magnet_field b = magnet_B(p, 0, 0, 0, c.x, c.y, c.z, 0);
        const magnet_potential a = magnet_A(p, 0, 0, 0, c.x, c.y, c.z, 0);
        const double out[8] = {b.Brho, b.Bx, b.By, b.Bz, a.Aphi, a.Ax, a.Ay, a.Az};
        for (double v : out) EXPECT_TRUE(std::isfinite(v)) << v;
        if (c.x == 0 && c.y == 0) {
            EXPECT_EQ(out[4], 0.0);
        }
    }
    const elliptic_integrals e = magnet_ellint(1.0);
    EXPECT_TRUE(std::isfinite(e.K));
    EXPECT_NEAR(e.E, 1.0, 1e-12);  // E(1) = 1, continuous at the clamp
}

class_cube motion_state() {
    class_cube c;
    c.pi = pi;
    c.mu0 = mu0;
    c.Lmag = 0.01;
    c.Ly = 0.004;
    c.Lz = 0.001;
    c.xm0 = 0.002;
    c.Rm = 0.05;
    c.gapm = 0.002;
    c.zm0 = c.Lz + (c.Rm + c.Lmag / 2 + c.gapm);
    return c;
}

// The place of the magnet at step c.it by the motion law `magmove` made from
// the constants of `c` as they stand.
void place_of(class_cube& c, int magmove, double& x, double& y, double& z, double& alpha) {
    c.magmove = magmove;
    c.drive = make_excitation(c);
    const magnet_place m = c.drive.magnet_at(c.it);
    x = m.x, y = m.y, z = m.z, alpha = m.alpha;
}

// Odd ns: zA at step 1, zB half a period later, back at zA at step ns, and
// the next period repeats. The sweep may run either way along z.
TEST(MagnetMotion, LinearLawOddSteps) {
    struct Case {
        double xm1, xm2;
    };
    for (const Case& k : {Case{0.02, -0.02}, Case{-0.03, 0.01}}) {
        class_cube c = motion_state();
        c.xm1 = k.xm1;
        c.xm2 = k.xm2;
        c.ns = 7;
        const double zA = -(k.xm1 + c.Lmag / 2), zB = -(k.xm2 + c.Lmag / 2);
        struct Step {
            int it;
            double z;
        };
        const Step steps[] = {{1, zA}, {2, zA + (zB - zA) / 3}, {4, zB}, {7, zA}, {8, zA}, {11, zB}};
        for (const Step& s : steps) {
            SCOPED_TRACE("xm1 " + std::to_string(k.xm1) + " step " + std::to_string(s.it));
            c.it = s.it;
            double x, y, z, alpha = 99;
            place_of(c, 1, x, y, z, alpha);
            EXPECT_EQ(x, c.xm0);
            EXPECT_EQ(y, c.Ly / 2);
            EXPECT_NEAR(z, s.z, 1e-15);  // a few multiples of a 1e-2 m step
            EXPECT_EQ(alpha, 0.0);
        }
    }
}

// The wheel turns once per period: step 1 + ns repeats step 1, and with
// angm0 = 0 the first magnet starts at the top, axis along +z.
TEST(MagnetMotion, CircularLawPeriod) {
    class_cube c = motion_state();
    c.ns = 12;
    c.it = 1;
    double p0[4], p1[4];
    place_of(c, 2, p0[0], p0[1], p0[2], p0[3]);
    EXPECT_NEAR(p0[0], c.xm0, 1e-15);
    EXPECT_EQ(p0[2], c.zm0 + c.Rm);
    EXPECT_EQ(p0[3], 0.0);
    c.angm0 = 37;
    for (int it : {1, 5}) {
        c.it = it;
        place_of(c, 2, p0[0], p0[1], p0[2], p0[3]);
        c.it = it + c.ns;
        place_of(c, 2, p1[0], p1[1], p1[2], p1[3]);
        // Positions: the angle differs by 2 pi, rounding of ~1e-15 rad times Rm.
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(p1[d], p0[d], 1e-14) << "step " << it;
        EXPECT_NEAR(std::remainder(p1[3] - p0[3], 2 * pi), 0.0, 1e-13);
    }
}

// A 4 x 3 x 2 block with a magnet, after input and the geometry set-up.
std::unique_ptr<class_mcube> magnet_state(
    const std::vector<std::pair<std::string, std::string>>& set) {
    sc3d_test::input_file f;
    f.set("magnet", "1");
    for (const auto& e : set) f.set(e.first, e.second);
    return sc3d_test::geometry_state(f);
}

// magrot = 1: the magnet is there before the first step, so step 1 sees no
// change of the applied potential; without it the whole potential appears
// as the change of step 1.
TEST(MagnetState, MagrotRemovesTheSwitchOnJump) {
    for (const char* move : {"1", "2"}) {
        for (int rot : {1, 0}) {
            SCOPED_TRACE(std::string("magmove ") + move + " magrot " + std::to_string(rot));
            auto c = magnet_state({{"magmove", move}, {"magrot", std::to_string(rot)}});
            c->it = 1;
            update_magnet_source(*c);
            double amax = 0;
            for (auto* sur : {&c->fld.surfaces[0], &c->fld.surfaces[1], &c->fld.surfaces[2]})
                for (const surface_state& s : *sur) {
                    amax = std::max(amax, std::fabs(s.Aa));
                    EXPECT_EQ(s.dAa, rot == 1 ? 0.0 : s.Aa);
                    EXPECT_TRUE(std::isfinite(s.Aa));
                }
            EXPECT_GT(amax, 0.0);
        }
    }
}

// The cell field arrays hold the field of the magnets whose potential the
// surfaces see: the swept magnet of the linear law; for the wheel, two rows
// at the same spot (dym = 0) double the one-row field.
TEST(MagnetState, FieldArrays) {
    auto lin = magnet_state({{"magmove", "1"}});
    lin->it = 3;
    update_magnet_source(*lin);
    for (int n = 0; n < lin->ncells; ++n) {
        double b[4];
        magnet_field_at_cell(*lin, n, b[0], b[1], b[2], b[3]);
        EXPECT_EQ(lin->Bmx[n], b[1]);
        EXPECT_EQ(lin->Bmy[n], b[2]);
        EXPECT_EQ(lin->Bmz[n], b[3]);
    }
    auto one = magnet_state({{"magmove", "2"}, {"nmag", "3"}, {"magarr", "1"}});
    auto two = magnet_state({{"magmove", "2"}, {"nmag", "3"}, {"magarr", "2"}, {"dym", "0"}});
    for (auto* c : {one.get(), two.get()}) {
        c->it = 2;
        update_magnet_source(*c);
    }
    double bmax = 0;
    for (int n = 0; n < one->ncells; ++n) bmax = std::max(bmax, std::fabs(one->Bmz[n]));
    ASSERT_GT(bmax, 0.0);
    // Six terms summed instead of three, in another order; the fields of the
    // single magnets partly cancel and exceed the net field by up to ~100
    // here, so rounding reaches ~1e-13 of the net field: 1e-11 bounds it.
    for (int n = 0; n < one->ncells; ++n) {
        EXPECT_NEAR(two->Bmx[n], 2 * one->Bmx[n], 1e-11 * bmax);
        EXPECT_NEAR(two->Bmy[n], 2 * one->Bmy[n], 1e-11 * bmax);
        EXPECT_NEAR(two->Bmz[n], 2 * one->Bmz[n], 1e-11 * bmax);
    }
}

}  // namespace
