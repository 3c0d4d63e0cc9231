// Vector-potential matrices: messages, read rules, layout agreement, the dA
// rebuild against an explicit double loop, the tent quadrature, the source
// and applied potentials.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kernels/box_kernel.h"
#include "kernels/pair_kernel.h"
#include "matrices/matrix_util.h"
#include "matrices/matrix_state.h"

using sc3d_matrix_test::entries;
using sc3d_matrix_test::dA_of;
using sc3d_matrix_test::family;
using sc3d_matrix_test::values;
using sc3d_test::worst_rel;
using sc3d_matrix_test::make_state;
using sc3d_matrix_test::read_A;

namespace {


}  // namespace

TEST(AMatrix, SaveMatrixMessages) {
    struct Case {
        entries set;
        bool reference;
        std::string expected;
    };
    const std::string compressed_tail =
        " m\ncmAx...\ncmAy...\ncmAz...\nMatrix Hx, Hy, Hz...\nThe analytical formula radius 2R 0 m\n"
        "cmHyxz, cmHzxy ...\ncmHxyz, cmHzyx ...\nWithout linear material.\n";
    const std::string full_tail =
        " m\nmAx...\nmAy...\nMatrix Hx, Hy, Hz...\nThe analytical formula radius 2R 0 m\n"
        "mHyxz, mHzxy \nmHxyz, mHzyx \nWithout linear material.\n";
    const entries film = {{"matrix_mode", "1"}, {"Lz", "0.001"}, {"ncz", "1"}};
    const Case cases[] = {
        {{{"matrix_mode", "0"}}, true, "Cartezian matrix...\nThe analytical formula radius 0.001" + compressed_tail},
        // Full layout of a film: no Z matrices; the radius has the 1/300 margin.
        {film, true, "Cartezian matrix...\nThe analytical formula radius 0.00100333" + full_tail},
        // Otherwise both layouts take pairs up to kNearReach = 4 cell edges
        // apart as near: centre distances below 4.5 edges.
        {{{"matrix_mode", "0"}}, false, "Cartezian matrix...\nThe analytical formula radius 0.0045" + compressed_tail},
        {film, false, "Cartezian matrix...\nThe analytical formula radius 0.0045" + full_tail},
    };
    for (const Case& k : cases) {
        auto c = make_state(k.set, k.reference);
        testing::internal::CaptureStdout();
        print_report(c->ctx.con, c->build_matrices());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), k.expected);
    }
}

TEST(AMatrix, CompressedLayoutWarnsOnNonUniformGrids) {
    struct Case {
        entries set;
        bool warns;
    };
    // Two tapes of one cell each: ncz = 2 * (1 + 1) - 1 = 3.
    const entries stack = {{"shape", "4"}, {"ntapes", "2"}, {"nczt", "1"},
                           {"ncz", "3"}, {"dtape", "1e-6"}, {"Jol", "1e6"}};
    entries uniform = stack, gapped = stack, full = stack;
    uniform.push_back({"dgap", "1e-6"});
    gapped.push_back({"dgap", "3e-6"});
    full.push_back({"dgap", "3e-6"});
    full.push_back({"matrix_mode", "1"});
    const Case cases[] = {{{}, false}, {uniform, false}, {gapped, true}, {full, false}};
    for (const Case& k : cases) {
        auto c = make_state(k.set);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        print_report(c->ctx.con, c->build_matrices());
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        const long lines = std::count(err.begin(), err.end(), '\n');
        EXPECT_EQ(lines, k.warns ? 1 : 0) << err;
        if (k.warns) EXPECT_NE(err.find("approximation"), std::string::npos) << err;
    }
}

TEST(AMatrix, ReadRules) {
    for (int mode : {0, 1}) {
        auto c = make_state({{"matrix_mode", std::to_string(mode)}});
        testing::internal::CaptureStdout();
        print_report(c->ctx.con, c->build_matrices());
        testing::internal::GetCapturedStdout();
        for (int d = 0; d < 3; ++d) {
            const int n = static_cast<int>(family(*c, d).size());
            const double self = read_A(*c, d, 0, 0);
            for (int a = 0; a < n; ++a) {
                // Every element of a uniform family has the same self term.
                if (mode == 0)
                    EXPECT_EQ(read_A(*c, d, a, a), self);
                else
                    EXPECT_LT(sc3d_test::rel_diff(read_A(*c, d, a, a), self), 1e-10);
                for (int b = 0; b < n; ++b) {
                    const double ab = read_A(*c, d, a, b);
                    EXPECT_EQ(ab, read_A(*c, d, b, a));
                    EXPECT_GT(ab, 0.0);
                    EXPECT_LE(ab, self);  // the mean inverse distance is largest at coincidence
                }
            }
        }
        if (mode == 0) {
            // Pairs with equal absolute index differences share an entry.
            const int a = c->surface_index(0, 1, 0, 1), b = c->surface_index(0, 3, 2, 0);
            const int a2 = c->surface_index(0, 4, 2, 0), b2 = c->surface_index(0, 2, 0, 1);
            EXPECT_EQ(c->read_cmA(0, a, b), c->read_cmA(0, a2, b2));
            EXPECT_EQ(c->read_cmA(0, a, b), c->cmA[0][c->surface_index(0, 2, 2, 1)]);
        }
    }
}

TEST(AMatrix, CompressedAndFullLayoutsGiveTheSameDA) {
    // Under the reference method the layouts agree where they classify the
    // same pairs as near: cells whose longest edge lies along an axis of one
    // cell (offsets of one cell along the other axes stay well inside both
    // radii, two cells well outside). Otherwise they share one rule, also on
    // a periodic tape with cells ten times longer than wide. The box
    // kernel's cancellation leaves about 1e-11 relative differences between
    // entries computed from different centre pairs.
    struct Case {
        entries set;
        bool reference;
    };
    const entries film = {{"Lz", "0.0015"}, {"ncz", "1"}};                   // 4 x 3 x 1, cz = 1.5 mm
    const entries rod = {{"Lx", "0.0015"}, {"ncxs", "1"}, {"Ly", "0.003"}};  // 1 x 3 x 2, cx = 1.5 mm
    const entries tape = {{"shape", "5"}, {"Lx", "0.005"}, {"ncxs", "5"}, {"Ly", "0.04"},
                          {"ncy", "4"}, {"Lz", "1e-5"}, {"ncz", "1"}};
    const Case cases[] = {{film, true}, {rod, true}, {film, false}, {tape, false}};
    for (const Case& k : cases) {
        std::vector<double> dA[2][3];
        for (int mode : {0, 1}) {
            entries s = k.set;
            s.push_back({"matrix_mode", std::to_string(mode)});
            auto c = make_state(s, k.reference);
            testing::internal::CaptureStdout();
            print_report(c->ctx.con, c->build_matrices());
            testing::internal::GetCapturedStdout();
            sc3d_matrix_test::random_currents(*c, 7, false);
            c->rebuild_dA_for_group(0);
            for (int d = 0; d < 3; ++d) dA[mode][d] = dA_of(*c, d);
        }
        for (int d = 0; d < 3; ++d) EXPECT_LT(worst_rel(dA[0][d], dA[1][d]), 1e-10) << d;
    }
}

namespace {

// Index along y whose value moves to index j when a periodic tape's
// currents move one cell along y: one period is ncy + 1 cells, the planes
// of Y-surfaces fill it, the rows of X- and Z-surfaces leave its last row
// empty (-1: nothing moves in).
int from_along_y(const class_cube& c, int d, int j) {
    if (d == 1) return (j + c.ncy) % (c.ncy + 1);
    return j - 1;
}

int surface_at(const class_cube& c, int d, int i, int j, int k) {
    return c.surface_index(d, i, j, k);
}

}  // namespace

// An endless tape looks the same from every cell along it: currents moved
// one cell along y give the potential moved one cell, in both layouts, for
// block and film tapes with cells 1 to 12 times longer than wide. Without
// the images of the induced currents the ends would differ from the middle
// by some 10 %. The tolerance is the rounding of sums over some 100 terms of
// both signs; the full layout computes each pair from its own centres, and
// for the film's long thin cells the closed form of touching pairs keeps
// only some 2e-9 of its digits (see
// PairKernel.ClosedFormAndQuadratureMeetAtTheSwitch).
TEST(AMatrix, PeriodicTapeIsTheSameAlongIt) {
    const entries grids[] = {
        {{"shape", "5"}, {"Lx", "0.005"}, {"ncxs", "5"}, {"ncy", "4"}, {"Ly", "0.004"}, {"ncz", "1"}, {"Lz", "0.001"}},
        {{"shape", "5"}, {"Lx", "0.006"}, {"ncxs", "6"}, {"ncy", "3"}, {"Ly", "0.024"},
         {"Lz", "2e-6"}, {"ncz", "1"}},
    };
    for (const entries& g : grids)
        for (int mode : {0, 1}) {
            entries set = g;
            set.push_back({"matrix_mode", std::to_string(mode)});
            auto c = make_state(set);
            testing::internal::CaptureStdout();
            print_report(c->ctx.con, c->build_matrices());
            testing::internal::GetCapturedStdout();
            sc3d_matrix_test::random_currents(*c, 13, false);
            // The last row of X and Z currents would move into the empty one.
            for (int d : {0, 2})
                for (std::size_t q = 0; q < family(*c, d).size(); ++q)
                    if (family(*c, d)[q].j == c->ncy - 1) values(*c, d)[q].dJ = 0;
            std::vector<double> dJ[3], dA[3];
            for (int d = 0; d < 3; ++d)
                for (const surface_state& s : values(*c, d)) dJ[d].push_back(s.dJ);
            c->rebuild_dA_for_group(0);
            for (int d = 0; d < 3; ++d) dA[d] = dA_of(*c, d);
            for (int d = 0; d < 3; ++d)
                for (std::size_t q = 0; q < family(*c, d).size(); ++q) {
                    const surface_rec& s = family(*c, d)[q];
                    const int j = from_along_y(*c, d, s.j);
                    values(*c, d)[q].dJ =
                        j < 0 ? 0.0 : dJ[d][static_cast<size_t>(surface_at(*c, d, s.i, j, s.k))];
                }
            c->rebuild_dA_for_group(0);
            for (int d = 0; d < 3; ++d) {
                if (d == 2 && c->ncz == 1) continue;
                double worst = 0, scale = 0;
                for (std::size_t q = 0; q < family(*c, d).size(); ++q) {
                    const surface_rec& s = family(*c, d)[q];
                    const double now = values(*c, d)[q].dA;
                    const int j = from_along_y(*c, d, s.j);
                    if (j < 0) continue;
                    const double was = dA[d][static_cast<size_t>(surface_at(*c, d, s.i, j, s.k))];
                    worst = std::max(worst, std::fabs(now - was));
                    scale = std::max(scale, std::fabs(now));
                }
                EXPECT_GT(scale, 0.0);
                EXPECT_LT(worst, (mode == 0 ? 1e-12 : 1e-8) * scale)
                    << "mode " << mode << " family " << d;
            }
        }
}

// The full layout of a periodic tape is made from one entry per row pair and
// offset along y: each pair of a graded tape (cells 80 to 600 times longer
// along y than wide) against its own lattice sum from its own centres. Both
// are the same sum; they differ by the rounding of the centres, which the
// closed form of touching long thin cells magnifies to some 1e-9 of the
// largest entry (PairKernel.ClosedFormAndQuadratureMeetAtTheSwitch).
TEST(AMatrix, PeriodicTapeFullLayoutIsEachPairsOwnSum) {
    for (const char* ncy : {"2", "3"}) {
        auto c = make_state({{"shape", "5"}, {"Lx", "0.004"}, {"ncxs", "9"}, {"mesh", "3"},
                             {"Ly", "0.006"}, {"ncy", ncy}, {"Lz", "1e-6"}, {"ncz", "1"},
                             {"matrix_mode", "1"}});
        testing::internal::CaptureStdout();
        print_report(c->ctx.con, c->build_matrices());
        testing::internal::GetCapturedStdout();
        const double P = sc3d_matrix::tape_period(*c);
        for (int d : {0, 1}) {
            const std::vector<surface_rec>& s = family(*c, d);
            double worst = 0, scale = 0;
            for (size_t a = 0; a < s.size(); ++a)
                for (size_t b = a; b < s.size(); ++b) {
                    const double own = lattice_potential(s[a].X, s[a].size, s[b].X, s[b].size,
                                                         near_reach(s[a].size, s[b].size),
                                                         c->eps0, c->mu0, P);
                    const double got = read_A(*c, d, static_cast<int>(a), static_cast<int>(b));
                    worst = std::max(worst, std::fabs(got - own));
                    scale = std::max(scale, std::fabs(own));
                }
            EXPECT_GT(scale, 0.0);
            EXPECT_LT(worst, 1e-9 * scale) << "ncy " << ncy << " family " << d;
        }
    }
}

TEST(AMatrix, RebuildEqualsExplicitDoubleLoop) {
    struct Case {
        int mode, symm, threads;
    };
    const Case cases[] = {{0, 1, 1}, {1, 1, 3}, {0, 2, 4}, {1, 2, 1}};
    for (const Case& k : cases) {
        // 7 x 5 x 5 cells (mirror symmetry needs odd counts): with symm 2 the
        // boxes of the next group are proper parts of the grid along every axis.
        auto c = make_state({{"matrix_mode", std::to_string(k.mode)},
                             {"symm", std::to_string(k.symm)},
                             {"threads", std::to_string(k.threads)},
                             {"Lx", "0.007"},
                             {"ncxs", "7"},
                             {"Ly", "0.005"},
                             {"ncy", "5"},
                             {"Lz", "0.005"},
                             {"ncz", "5"},
                             {"nscx", "2"},
                             {"nscy", "2"},
                             {"nscz", "2"}});
        c->ctx.options.reference = true;  // the direct sums, term by term
        testing::internal::CaptureStdout();
        print_report(c->ctx.con, c->build_matrices());
        testing::internal::GetCapturedStdout();
        sc3d_matrix_test::random_currents(*c, 11, false);
        for (int d = 0; d < 3; ++d)
            for (surface_state& s : values(*c, d)) s.dA = 12345;  // must be overwritten
        const int g = 1;
        c->rebuild_dA_for_group(g);

        int hi[3] = {1 << 20, 1 << 20, 1 << 20};
        if (k.symm == 2) {
            const cell_range& last = c->sector_boxes.box((g + 1) % 3, c->nsall3 - 1);
            hi[0] = last.i1;
            hi[1] = last.j1;
            hi[2] = last.k1;
        }
        int boxed = 0, outside = 0;
        for (int d = 0; d < 3; ++d) {
            std::vector<surface_rec>& sur = family(*c, d);
            std::vector<surface_state>& val = values(*c, d);
            const int n = static_cast<int>(sur.size());
            for (int i = 0; i < n; ++i) {
                const int idx[3] = {sur[i].i, sur[i].j, sur[i].k};
                bool in = true;
                for (int a = 0; a < 3; ++a) in = in && idx[a] <= hi[a] + (a == d ? 1 : 0);
                if (!in) {
                    EXPECT_EQ(val[i].dA, 0.0);
                    ++outside;
                    continue;
                }
                double ref = 0;
                for (int j = 0; j < n; ++j) ref += val[j].dJ * sur[j].V * read_A(*c, d, j, i);
                // The same terms in the same order: only the sign of an exact
                // zero or a contracted multiply-add could differ.
                EXPECT_NEAR(val[i].dA, ref, 1e-14 * std::fabs(ref)) << d << " " << i;
                ++boxed;
            }
        }
        EXPECT_GT(boxed, 0);
        if (k.symm == 2) EXPECT_GT(outside, 0);
    }
}

TEST(AMatrix, RebuildDoesNotDependOnTheThreadCount) {
    std::vector<double> ref[3];
    for (int threads : {1, 4, 7}) {
        auto c = make_state({{"threads", std::to_string(threads)}, {"symm", "1"}});
        testing::internal::CaptureStdout();
        print_report(c->ctx.con, c->build_matrices());
        testing::internal::GetCapturedStdout();
        sc3d_matrix_test::random_currents(*c, 3, false);
        c->rebuild_dA_for_group(0);
        for (int d = 0; d < 3; ++d) {
            const std::vector<double> v = dA_of(*c, d);
            if (ref[d].empty())
                ref[d] = v;
            else
                EXPECT_EQ(v, ref[d]);  // bitwise
        }
    }
}

TEST(AMatrix, SymmZeroLeavesDAAlone) {
    auto c = make_state({{"symm", "0"}});
    testing::internal::CaptureStdout();
    print_report(c->ctx.con, c->build_matrices());
    testing::internal::GetCapturedStdout();
    sc3d_matrix_test::random_currents(*c, 5, false);
    for (surface_state& s : c->fld.surfaces[1]) s.dA = 0.25;
    c->rebuild_dA_for_group(0);
    for (const surface_state& s : c->fld.surfaces[1]) EXPECT_EQ(s.dA, 0.25);
}

namespace {

// Reference for the tent-profile quadrature: two elements whose current
// falls linearly along d to 0 one size from the centre. A tent of half-width
// s is a box of width s averaged over shifts in [-s/2, s/2], so the tent-tent
// coefficient is the closed-form box-box coefficient averaged over the
// relative shift v with the triangular density (1 - |v|/s)/s on [-s, s];
// a fine midpoint rule does that average to about 1e-7.
double tent_reference(const class_cube& c, const surface_rec& a, const surface_rec& b, int d) {
    const int N = 2000;
    const double s = a.size[d];
    double sum = 0;
    for (int i = 0; i < N; ++i) {
        const double v = -s + (i + 0.5) * (2 * s / N);
        double pb[3] = {b.X[0], b.X[1], b.X[2]};
        pb[d] += v;
        sum += (1 - std::fabs(v) / s) / s * (2 * s / N) * spvv(a.X, pb, 1.0, a.size, b.size) *
               c.eps0 * c.mu0;
    }
    return sum;
}

}  // namespace

TEST(AMatrix, TentQuadratureConvergesTowardsTheClosedForm) {
    auto c = make_state({{"Lx", "0.003"}, {"ncxs", "3"}, {"ncz", "3"}, {"Ly", "0.003"},
                         {"Lz", "0.003"}, {"numA", "1"}, {"tolA", "0.01"}});
    const int a = c->surface_index(0, 1, 0, 0);
    struct Case {
        const char* what;
        int b;
    };
    const Case cases[] = {
        {"self", a},
        {"neighbour along the current", c->surface_index(0, 2, 0, 0)},
        {"two cells across", c->surface_index(0, 1, 2, 0)},
    };
    for (const Case& k : cases) {
        const double ref = tent_reference(*c, c->surfaces[0][a], c->surfaces[0][k.b], 0);
        double prev_err = 1;
        for (int n : {3, 6, 12}) {
            const int cnt[3] = {n, n, n};
            const double err = sc3d_test::rel_diff(c->num_a(a, k.b, cnt, cnt, 0), ref);
            EXPECT_LT(err, prev_err) << k.what << " n=" << n;
            prev_err = err;
        }
        // The sampling starts at the tent's foot, a first-order rule: 12
        // samples per edge leave about 0.1 % on the self term.
        EXPECT_LT(prev_err, 2e-3) << k.what;
        // The adaptive refinement stops within its tolerance (tolA = 1 %).
        EXPECT_LT(sc3d_test::rel_diff(c->num_a_auto(a, k.b, 0), ref), 0.01) << k.what;
    }
}

TEST(AMatrix, TransportSourcePotential) {
    struct Case {
        int shape;
        bool reference;
    };
    const Case cases[] = {{0, false}, {5, true}, {5, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE("shape " + std::to_string(k.shape) + (k.reference ? " reference" : ""));
        // The open faces of shape 5 are for a film (or a wire) only.
        const char* ncz = k.shape == 5 ? "1" : "2";
        auto c = make_state({{"Ismax", "10"},
                             {"shape", std::to_string(k.shape)},
                             {"ncz", ncz},
                             {"threads", "2"}},
                            k.reference);
        testing::internal::CaptureStdout();
        print_report(c->ctx.con, c->build_matrices());
        c->set_us();
        print_report(c->ctx.con, c->matrix_snA());
        const std::string out = testing::internal::GetCapturedStdout();
        const char* listed = k.shape == 5 ? "snAx...\nsnAy...\n" : "snAx...\nsnAy...\nsnAz...\n";
        EXPECT_NE(out.find(std::string("Matrix for current source ... \n") + listed),
                  std::string::npos) << out;
        for (const surface_rec& s : c->surfaces[1]) EXPECT_EQ(s.us, 1 / (c->Lx * c->Lz));
        for (double v : c->snA[0]) EXPECT_EQ(v, 0.0);
        for (double v : c->snA[2]) EXPECT_EQ(v, 0.0);
        const int n = c->nsury;
        for (int i = 0; i < n; ++i) {
            double ref = 0;
            for (int j = 0; j < n; ++j) ref += c->surfaces[1][j].V * c->surfaces[1][j].us * c->read_cmA(1, j, i);
            if (k.shape == 5 && k.reference)
                // 400 periodic images add positive point potentials: about
                // 2 * sum 1/(K P) over K, of the order of the sample's own.
                EXPECT_GT(c->snA[1][i], 1.5 * ref);
            else
                // On a periodic tape the matrix holds the images.
                EXPECT_NEAR(c->snA[1][i], ref, 1e-14 * std::fabs(ref));
        }
        if (k.shape == 5 && !k.reference) {
            // ... and the source potential of an endless tape is the same
            // all along it (up to the rounding of its sums).
            double worst = 0, scale = 0;
            for (const surface_rec& s : c->surfaces[1]) {
                const double v = c->snA[1][static_cast<size_t>(c->surface_index(1, s.i, s.j, s.k))];
                worst = std::max(worst, std::fabs(v - c->snA[1][static_cast<size_t>(c->surface_index(1, s.i, 0, s.k))]));
                scale = std::max(scale, std::fabs(v));
            }
            EXPECT_LT(worst, 1e-12 * scale);
        }
    }
}

// The source potential of a periodic tape is that of an endless strip of
// width w carrying the current uniformly, A(x) = -mu0 K/(2 pi) Int_0^w
// ln|x - x'| dx' + const (K = I/w; the thickness, w/4000, does not show),
// for pieces 0.5 to 4 widths long: to 1.3e-3 of its variation across the
// strip, the difference of a sheet of 61 uniform cells from the continuous
// one; the bound leaves a factor 2. The reference method's piece is 3 % off.
TEST(AMatrix, PeriodicTapeSourceIsThatOfAnEndlessStrip) {
    const double w = 0.004, K = 1 / w;
    auto strip = [&](double x) {
        auto F = [](double u) { return u == 0 ? 0.0 : u * std::log(std::fabs(u)) - u; };
        return -2e-7 * K * (F(w - x) - F(-x));
    };
    for (int ncy : {3, 6, 24}) {
        auto c = make_state({{"shape", "5"}, {"Lx", "0.004"}, {"ncxs", "61"},
                             {"Ly", std::to_string(w * ncy / 6)}, {"ncy", std::to_string(ncy)},
                             {"Lz", "1e-6"}, {"ncz", "1"}, {"Ismax", "10"}, {"nscx", "5"},
                             {"nscy", "3"}, {"shifty1", "1"}, {"shifty2", "2"}});
        testing::internal::CaptureStdout();
        print_report(c->ctx.con, c->build_matrices());
        c->set_us();
        print_report(c->ctx.con, c->matrix_snA());
        testing::internal::GetCapturedStdout();
        const double span = strip(w / 2) - strip(w / 122);
        for (int j : {0, ncy / 2, ncy}) {
            auto at = [&](int i) { return c->surface_index(1, i, j, 0); };
            const double offset = c->snA[1][at(30)] - strip(c->surfaces[1][at(30)].X[0]);
            double worst = 0;
            for (int i = 0; i < 61; ++i)
                worst = std::max(worst, std::fabs(c->snA[1][at(i)] - strip(c->surfaces[1][at(i)].X[0]) - offset));
            EXPECT_LT(worst, 3e-3 * span) << ncy << " cells along, plane " << j;
        }
    }
}

TEST(AMatrix, AppliedPotentialHasTheAppliedFieldAsCurl) {
    // A linear in position: differences between surfaces give the field
    // components exactly up to rounding of the centres (1e-12 relative).
    auto c = make_state({{"phiBa", "40"}, {"thetaBa", "30"}});
    c->Bat = 0.02;
    const double th = 30 * c->pi / 180, ph = 40 * c->pi / 180;
    const double B[3] = {0.02 * std::sin(th) * std::cos(ph), 0.02 * std::sin(th) * std::sin(ph),
                         0.02 * std::cos(th)};
    // dAx/dz = By, dAy/dx = Bz, dAz/dy = Bx.
    const int x0 = c->surface_index(0, 0, 0, 0), x1 = c->surface_index(0, 0, 0, 1);
    EXPECT_LT(sc3d_test::rel_diff(
                  (c->applied_dA(0, x1) - c->applied_dA(0, x0)) / c->cz, B[1]),
              1e-12);
    const int y0 = c->surface_index(1, 0, 0, 0), y1 = c->surface_index(1, 3, 0, 0);
    EXPECT_LT(sc3d_test::rel_diff(
                  (c->applied_dA(1, y1) - c->applied_dA(1, y0)) / (3 * c->cx), B[2]),
              1e-12);
    const int z0 = c->surface_index(2, 0, 0, 0), z1 = c->surface_index(2, 0, 2, 0);
    EXPECT_LT(sc3d_test::rel_diff(
                  (c->applied_dA(2, z1) - c->applied_dA(2, z0)) / (2 * c->cy), B[0]),
              1e-12);
    // What was already applied is not applied again.
    c->fld.surfaces[1][y1].Aa = c->applied_dA(1, y1);
    EXPECT_EQ(c->applied_dA(1, y1), 0.0);
}
