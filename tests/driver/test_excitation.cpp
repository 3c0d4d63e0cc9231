// Waveforms of the applied field and the step sizes of T.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "driver/class_cube.h"

namespace {

class_cube waveform_state(int mode, int ns, double Bamax) {
    class_cube c;
    c.pi = 3.141592653589793;
    c.Bamode = mode;
    c.sw.wave = static_cast<waveform>(mode);
    c.ns = ns;
    c.Bamax = Bamax;
    c.f = 50;
    c.f2 = 100;
    c.T = 1 / c.f;
    c.dt = c.T / ns;
    c.threads = 1;
    c.config::Bamax = Bamax;
    c.drive = make_excitation(c);
    return c;
}

}  // namespace

struct waveform_case {
    int mode, ns, first;
    std::vector<double> expected;  // Bat of steps first, first+1, ...
};

TEST(Excitation, Waveforms) {
    const double Bm = 0.1;
    const waveform_case cases[] = {
        {0, 4, 1, {0.1, 0, -0.1, 0}},
        {2, 8, 1, {0.05, 0.1, 0.05, 0, -0.05, -0.1, -0.05, 0}},
        // Pulse from the peak: down to 0 by step 20, held until step 50.
        {1, 40, 11, {0.09, 0.08, 0.07, 0.06, 0.05, 0.04, 0.03, 0.02, 0.01, 0, 0, 0}},
    };
    testing::internal::CaptureStdout();
    for (const auto& wc : cases) {
        class_cube c = waveform_state(wc.mode, wc.ns, Bm);
        for (size_t s = 0; s < wc.expected.size(); ++s) {
            c.set_Ba(wc.first + static_cast<int>(s));
            // Increments of Bamax/q accumulate rounding of a few ulps.
            EXPECT_NEAR(c.Bat, wc.expected[s], 1e-15)
                << "mode " << wc.mode << " step " << wc.first + s;
        }
    }
    testing::internal::GetCapturedStdout();
}

TEST(Excitation, SineZeroCrossingGivesExactZeroField) {
    class_cube c = waveform_state(0, 4, 0.1);
    testing::internal::CaptureStdout();
    c.set_Ba(2);
    testing::internal::GetCapturedStdout();
    EXPECT_LT(std::fabs(c.Bat), 1e-15);
    for (double b : c.Ba) EXPECT_EQ(b, 0.0);
    EXPECT_DOUBLE_EQ(c.dBa[2], 0.0 - 0.0);
}

TEST(Excitation, FieldAlongXHasNoStrayComponents) {
    class_cube c = waveform_state(0, 4, 0.1);
    c.thetaBa = 90;
    testing::internal::CaptureStdout();
    c.set_Ba(1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.Ba[0], c.Bat);
    EXPECT_EQ(c.Ba[1], 0.0);
    EXPECT_EQ(c.Ba[2], 0.0);
    EXPECT_EQ(out, "time step 1\n Ba 100 0 0[mT]  dBa 100 0 0 [mT]\n");
}

TEST(Excitation, PulseSwitchesToSecondField) {
    class_cube c = waveform_state(1, 40, 0.1);
    c.Bamax2 = 0.2;
    c.thetaBa2 = 90;
    c.drive = make_excitation(c);
    testing::internal::CaptureStdout();
    for (int it = 11; it <= 51; ++it) c.set_Ba(it);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.Bamax, 0.2);
    EXPECT_EQ(c.thetaBa, 90);
    EXPECT_DOUBLE_EQ(c.dt, 1 / c.f2 / 40);
    EXPECT_NEAR(c.Bat, 0.2 * std::sin(2 * c.pi * c.f2 * c.dt), 1e-15);
}

struct step_case {
    int ncx, ncy, ncz;
    double hz, hx, hy;  // expected htp[2], htp[0], htp[1] in units of Jc
};

// The step of T on an edge is a cell size times the smallest Jc, chosen so
// that one step moves the current density of the edge's faces by about Jc.
TEST(Excitation, StepSizesFollowTheCarryingEdges) {
    const step_case cases[] = {
        {4, 3, 2, 0.001, 0.001, 0.001},  // bulk: cy (Lx > Ly), cz (Ly > Lz), cz (Lx > Lz)
        {4, 3, 1, 0.001, 0, 0},          // film: only Z-edges carry T
        {1, 3, 2, 0, 0.001, 0},          // ncx = 1: only X-edges, with cy
    };
    for (const auto& sc : cases) {
        class_cube c;
        c.rel = 1;
        c.Jc = 1;
        c.ncx = sc.ncx;
        c.ncy = sc.ncy;
        c.ncz = sc.ncz;
        c.cube = (sc.ncx == 1 || sc.ncy == 1 || sc.ncz == 1) ? 0 : 1;
        c.Lx = 0.004;
        c.Ly = 0.003;
        c.Lz = 0.002;
        c.cx = c.cy = c.cz = 0.001;
        testing::internal::CaptureStdout();
        c.set_Jc(1);
        testing::internal::GetCapturedStdout();
        EXPECT_DOUBLE_EQ(c.htp[2], sc.hz);
        EXPECT_DOUBLE_EQ(c.htn[2], -sc.hz);
        EXPECT_DOUBLE_EQ(c.htp[0], sc.hx);
        EXPECT_DOUBLE_EQ(c.htp[1], sc.hy);
    }
}

// The triangle over three periods against its closed form: up to Bamax at
// T/4, down to -Bamax at 3T/4, back to 0 at T, and again; answered for any
// step alone, as a resumed run asks for it.
TEST(Excitation, TriangleOverSeveralPeriodsFollowsItsClosedForm) {
    const int ns = 12;
    const class_cube c = waveform_state(2, ns, 0.3);
    for (int it : {1, 3, 5, 9, 12, 13, 15, 20, 24, 27, 36}) {
        const double u = std::fmod(static_cast<double>(it) / ns, 1.0);
        const double shape = u <= 0.25 ? 4 * u : (u <= 0.75 ? 2 - 4 * u : 4 * u - 4);
        // Up to 36 increments of Bamax/3 added: a few ulps of 0.3.
        EXPECT_NEAR(c.drive.field_at(it).Bat, 0.3 * shape, 1e-14) << "step " << it;
        EXPECT_DOUBLE_EQ(c.drive.field_at(it).t, it * c.dt);
    }
}
