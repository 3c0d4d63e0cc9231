// Field kernels and field evaluation: the compressed read rule, layout
// agreement, the field of a single current element, observation cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "matrices/matrix_state.h"

using sc3d_matrix_test::entries;
using sc3d_matrix_test::family;
using sc3d_matrix_test::make_state;

namespace {

// Point kernels computed from different but equal-in-exact-arithmetic
// centre pairs agree to a few ulps; sums over ~100 terms of both signs keep
// that within 1e-12 of the largest field.
const double kRound = 1e-12;

void build(class_cube& c) {
    testing::internal::CaptureStdout();
    print_report(c.ctx.con, c.build_matrices());
    testing::internal::GetCapturedStdout();
}

struct kernel {
    const char* name;
    int source, dist;
    double (class_cube::*read)(int, int) const;
    std::vector<double> class_cube::*full;
};

const kernel kKernels[] = {
    {"Hyxz", 0, 2, &class_cube::read_cmHyxz, &class_cube::mHyxz},
    {"Hzxy", 0, 1, &class_cube::read_cmHzxy, &class_cube::mHzxy},
    {"Hxyz", 1, 2, &class_cube::read_cmHxyz, &class_cube::mHxyz},
    {"Hzyx", 1, 0, &class_cube::read_cmHzyx, &class_cube::mHzyx},
    {"Hxzy", 2, 1, &class_cube::read_cmHxzy, &class_cube::mHxzy},
    {"Hyzx", 2, 0, &class_cube::read_cmHyzx, &class_cube::mHyzx},
};

double max_abs_BJ(const class_cube& c) {
    double m = 0;
    for (const cell_state& r : c.fld.cells)
        for (int k = 0; k < 3; ++k) m = std::max(m, std::fabs(r.B_J[k]));
    return m;
}

}  // namespace

TEST(HMatrix, CompressedReadRule) {
    auto fast = make_state({{"matrix_mode", "0"}});
    auto full = make_state({{"matrix_mode", "1"}});
    build(*fast);
    build(*full);
    class_cube& c = *fast;
    const int cnt[3] = {c.ncx, c.ncy, c.ncz};
    for (const kernel& k : kKernels) {
        const std::vector<surface_rec>& sur = family(c, k.source);
        const std::vector<double>& ref = (*full).*k.full;
        double worst = 0, scale = 0;
        for (int n = 0; n < c.ncells; ++n)
            for (int s = 0; s < static_cast<int>(sur.size()); ++s) {
                const double v = (c.*k.read)(n, s);
                const int ci[3] = {c.cells[n].i, c.cells[n].j, c.cells[n].k};
                const int si[3] = {sur[s].i, sur[s].j, sur[s].k};
                if (ci[k.dist] == si[k.dist]) EXPECT_EQ(v, 0.0) << k.name;
                // Mirror the pair along the distance axis (a cell-type index
                // there, since it is not the source normal): R_k changes sign.
                int cm[3] = {ci[0], ci[1], ci[2]}, sm[3] = {si[0], si[1], si[2]};
                cm[k.dist] = cnt[k.dist] - 1 - ci[k.dist];
                sm[k.dist] = cnt[k.dist] - 1 - si[k.dist];
                const int nm = c.icell(cm[0], cm[1], cm[2]);
                const int smn = k.source == 0   ? c.surface_index(0, sm[0], sm[1], sm[2])
                                : k.source == 1 ? c.surface_index(1, sm[0], sm[1], sm[2])
                                                : c.surface_index(2, sm[0], sm[1], sm[2]);
                EXPECT_EQ((c.*k.read)(nm, smn), -v) << k.name;
                // On a uniform grid the compressed read is the full entry.
                const double f = ref[static_cast<size_t>(n) * sur.size() + s];
                EXPECT_EQ(((*full).*k.read)(n, s), f);
                worst = std::max(worst, std::fabs(v - f));
                scale = std::max(scale, std::fabs(f));
            }
        EXPECT_GT(scale, 0.0);
        EXPECT_LT(worst, kRound * scale) << k.name;
    }
}

TEST(HMatrix, CompressedAndFullLayoutsGiveTheSameField) {
    const entries grids[] = {{}, {{"Lz", "0.001"}, {"ncz", "1"}},  // block and film
                             {{"shape", "5"}, {"Ly", "0.012"}, {"ncz", "1"}}};  // periodic tape
    for (const entries& g : grids) {
        std::vector<double> B[2];
        for (int mode : {0, 1}) {
            entries set = g;
            set.push_back({"matrix_mode", std::to_string(mode)});
            set.push_back({"threads", mode == 0 ? "3" : "1"});
            auto c = make_state(set);
            build(*c);
            sc3d_matrix_test::random_currents(*c, 21, true);
            sc3d_matrix_test::random_currents(*c, 22, false);
            c->magnetic_field();
            for (const cell_state& r : c->fld.cells) B[mode].insert(B[mode].end(), r.B_J, r.B_J + 3);
        }
        double worst = 0, scale = 0;
        for (size_t i = 0; i < B[0].size(); ++i) {
            worst = std::max(worst, std::fabs(B[0][i] - B[1][i]));
            scale = std::max(scale, std::fabs(B[1][i]));
        }
        EXPECT_GT(scale, 0.0);
        EXPECT_LT(worst, kRound * scale);
    }
}

// An endless straight current along y, the same in every plane of a
// periodic tape, makes a field without y component, the same all along the
// tape, in both layouts and in observation cells outside it. The piece alone
// (the reference method) has ends: its field differs from one plane to the
// next by some 10 %.
TEST(HMatrix, PeriodicTapeFieldOfAnEndlessCurrent) {
    for (bool reference : {false, true})
        for (int mode : {0, 1}) {
            auto c = make_state({{"shape", "5"}, {"ncz", "1"}, {"matrix_mode", std::to_string(mode)},
                                 {"Ly", "0.006"}, {"plane", "1"}, {"ncyp", "3"}},
                                reference);
            build(*c);
            for (std::size_t q = 0; q < c->surfaces[1].size(); ++q) {
                const surface_rec& s = c->surfaces[1][q];
                c->fld.surfaces[1][q].J = 1e8 * (1 + s.i + 0.5 * s.k);
            }
            c->magnetic_field();
            c->external_magnetic_field();
            double by = 0, along = 0;
            const double scale = max_abs_BJ(*c);
            for (std::size_t q = 0; q < c->cells.size(); ++q) {
                const cell_rec& g = c->cells[q];
                const cell_state& r = c->fld.cells[q];
                const cell_state& r0 = c->fld.cells[static_cast<size_t>(c->icell(g.i, 0, g.k))];
                by = std::max(by, std::fabs(r.B_J[1]));
                for (int k = 0; k < 3; ++k) along = std::max(along, std::fabs(r.B_J[k] - r0.B_J[k]));
            }
            if (reference) {
                EXPECT_GT(along, 0.01 * scale) << "mode " << mode;
                continue;
            }
            EXPECT_LT(by, kRound * scale) << "mode " << mode;
            EXPECT_LT(along, kRound * scale) << "mode " << mode;
            // Observation cells at the same x and z, different y.
            double obs = 0, oscale = 0;
            for (int p = 0; p < c->ncp; ++p)
                for (int q = 0; q < c->ncp; ++q) {
                    const double* a = &c->rcp[3 * static_cast<size_t>(p)];
                    const double* b = &c->rcp[3 * static_cast<size_t>(q)];
                    if (a[0] != b[0] || a[2] != b[2]) continue;
                    for (int k = 0; k < 3; ++k) {
                        obs = std::max(obs, std::fabs(c->B_Jp[3 * p + k] - c->B_Jp[3 * q + k]));
                        oscale = std::max(oscale, std::fabs(c->B_Jp[3 * p + k]));
                    }
                }
            EXPECT_GT(oscale, 0.0);
            EXPECT_LT(obs, kRound * oscale) << "mode " << mode;
        }
}

TEST(HMatrix, FieldOfASingleCurrentElement) {
    // The point kernel is used for every pair, so the field of one element is
    // mu0/(4 pi) V Jn (e_d x R)/|R|^3 in every cell exactly, not only far away.
    for (int mode : {0, 1})
        for (int d = 0; d < 3; ++d) {
            auto c = make_state({{"matrix_mode", std::to_string(mode)}, {"Lx", "0.006"},
                                 {"ncxs", "6"}});
            build(*c);
            const double ba[3] = {1e-3, -2e-3, 0.5e-3};
            for (int k = 0; k < 3; ++k) c->Ba[k] = ba[k];
            std::vector<surface_rec>& sur = family(*c, d);
            surface_rec& s = sur[sur.size() / 3];
            surface_state& sv = sc3d_matrix_test::values(*c, d)[sur.size() / 3];
            sv.J = 2e8;
            sv.dJ = -0.5e8;
            c->magnetic_field();
            EXPECT_EQ(sv.Jn, 1.5e8);
            double worst = 0, scale = 0;
            for (std::size_t q = 0; q < c->cells.size(); ++q) {
                const cell_rec& g = c->cells[q];
                const cell_state& r = c->fld.cells[q];
                const double R[3] = {g.rc[0] - s.X[0], g.rc[1] - s.X[1], g.rc[2] - s.X[2]};
                const double r3 = std::pow(std::sqrt(R[0] * R[0] + R[1] * R[1] + R[2] * R[2]), 3);
                const double f = 1e-7 * s.V * sv.Jn / r3;
                const double e[3] = {d == 0 ? 1.0 : 0.0, d == 1 ? 1.0 : 0.0, d == 2 ? 1.0 : 0.0};
                const double ref[3] = {f * (e[1] * R[2] - e[2] * R[1]),
                                       f * (e[2] * R[0] - e[0] * R[2]),
                                       f * (e[0] * R[1] - e[1] * R[0])};
                for (int k = 0; k < 3; ++k) {
                    worst = std::max(worst, std::fabs(r.B_J[k] - ref[k]));
                    scale = std::max(scale, std::fabs(ref[k]));
                    EXPECT_EQ(r.B[k], ba[k] + r.B_J[k]);
                }
            }
            EXPECT_LT(worst, kRound * scale) << "mode " << mode << " family " << d;
        }
}

TEST(HMatrix, ObservationCellsOnTheCellCentresSeeTheCellField) {
    // An observation box laid exactly over the 4 x 3 x 2 sample.
    auto c = make_state({{"matrix_mode", "1"}, {"plane", "1"},
                         {"xplane", "0.002"}, {"yplane", "0.0015"}, {"zplane", "0.0005"},
                         {"Lxp", "0.004"}, {"Lyp", "0.003"}, {"Lzp", "0.002"},
                         {"ncxp", "4"}, {"ncyp", "3"}, {"nczp", "2"}});
    build(*c);
    ASSERT_EQ(c->ncp, c->ncells);
    c->Ba[2] = 0.01;
    // Without currents both fields are the applied field alone.
    c->magnetic_field();
    c->external_magnetic_field();
    for (int i = 0; i < c->ncp; ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(c->fld.cells[i].B[k], c->Ba[k]);
            EXPECT_EQ(c->Bp[3 * i + k], c->Ba[k]);
        }
    sc3d_matrix_test::random_currents(*c, 5, true);
    c->magnetic_field();
    c->external_magnetic_field();
    const double scale = max_abs_BJ(*c);
    ASSERT_GT(scale, 0.0);
    for (int i = 0; i < c->ncp; ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(c->B_Jp[3 * i + k], c->fld.cells[i].B_J[k], kRound * scale);
            EXPECT_EQ(c->Bp[3 * i + k], c->Ba[k] + c->B_Jp[3 * i + k]);
        }
}

TEST(HMatrix, ObservationCellAtASurfaceCentreGetsNothingFromIt) {
    auto c = make_state({{"plane", "1"}});
    const surface_rec& s = c->surfaces[0][c->surface_index(0, 2, 1, 0)];
    for (int k = 0; k < 3; ++k) c->rcp[k] = s.X[k];
    testing::internal::CaptureStdout();
    c->matrix_eHx();
    testing::internal::GetCapturedStdout();
    const int n = c->surface_index(0, 2, 1, 0);
    EXPECT_EQ(c->eHyxz[n], 0.0);
    EXPECT_EQ(c->eHzxy[n], 0.0);
    for (const std::vector<double>* m : {&c->eHyxz, &c->eHzxy, &c->eHxyz, &c->eHzyx, &c->eHxzy,
                                         &c->eHyzx})
        for (double v : *m) ASSERT_TRUE(std::isfinite(v));
}
