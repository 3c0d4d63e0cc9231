// Sector minimisation: a trial step predicts the change of the functional
// exactly, and a sector phase keeps dT, dJ, dA and U consistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/solver_state.h"

namespace {

using sc3d_solver_test::build_state;
using sc3d_solver_test::grid_input;

// Applied-potential changes with no symmetry (so that no two candidate
// steps tie) on all three surface families.
void set_dAa(class_cube& c) {
    auto set = [&](int a, auto value) {
        for (std::size_t n = 0; n < c.surfaces[a].size(); ++n)
            c.fld.surfaces[a][n].dAa = value(c.surfaces[a][n].X);
    };
    set(0, [&](const double* X) { return 0.03 * (X[2] - 0.4 * c.Lz); });
    set(1, [&](const double* X) { return 0.1 * (X[0] - 0.3 * c.Lx); });
    set(2, [&](const double* X) { return 0.05 * (X[0] - 0.6 * c.Lx); });
}

// Step sizes a quarter of the usual cell-width times Jc, so that several
// steps are taken before the cells saturate.
void set_steps(class_cube& c) {
    const double hz = 0.25 * c.cy * c.Jc, hx = 0.25 * c.cz * c.Jc, hy = 0.25 * c.cz * c.Jc;
    const bool doz = c.ncz == 1 || c.cube == 1, dox = c.ncx == 1 || c.cube == 1,
               doy = c.ncy == 1 || c.cube == 1;
    c.htp[2] = doz ? hz : 0;
    c.htn[2] = -c.htp[2];
    c.htp[0] = dox ? (c.ncx == 1 ? 0.25 * c.cy * c.Jc : hx) : 0;
    c.htn[0] = -c.htp[0];
    c.htp[1] = doy ? hy : 0;
    c.htn[1] = -c.htp[1];
}

// The functional of the step, from the stored dA and fresh cell values.
double functional(class_cube& c) {
    double F = 0;
    for (int a = 0; a < 3; ++a)
        for (std::size_t n = 0; n < c.surfaces[a].size(); ++n) {
            const surface_state& s = c.fld.surfaces[a][n];
            const double pot = a == 1 ? s.dAa + s.dAs : s.dAa;
            F += c.surfaces[a][n].V * (0.5 * s.dJ * s.dA + s.dJ * pot) / c.dt;
        }
    for (int n = 0; n < c.ncells; ++n) F += c.cells[n].vol * c.U(n);
    return F;
}

struct step_case {
    int nx, ny, nz, matrix_mode;
};

TEST(Minimise, TrialStepPredictsFunctionalChange) {
    // One sector over the whole grid (symm 0), so every dA addition is made
    // and dA is the full sum. The functional is quadratic in dJ apart from
    // U, and the trial evaluates U at exactly the new cell currents, so the
    // prediction is exact up to round-off; 1e-9 of the magnitudes involved
    // is far above the round-off and far below any wrong term.
    const step_case cases[] = {{4, 3, 2, 0}, {4, 3, 2, 1}, {5, 4, 1, 0}, {1, 4, 3, 0}};
    for (const step_case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.nx << "x" << k.ny << "x" << k.nz << " mode "
                                        << k.matrix_mode);
        auto in = grid_input(k.nx, k.ny, k.nz, 0);
        in.set("matrix_mode", std::to_string(k.matrix_mode));
        auto c = build_state(in, true);
        set_dAa(*c);
        set_steps(*c);
        c->minimiser.enter_group(c->sector_boxes, 0);
        c->refresh_U();
        struct trial {
            int axis;
            int n;
            double h;
        };
        std::vector<trial> trials;
        auto inner = [](int v, int n) { return v > 0 && v < n; };
        for (const auto& e : c->edges[2])
            if (c->htp[2] != 0 && inner(e.i, c->ncx) && inner(e.j, c->ncy))
                trials.push_back({2, c->edge_index(2, e.i, e.j, e.k), c->htp[2]});
        for (const auto& e : c->edges[0])
            if (c->htp[0] != 0 && inner(e.j, c->ncy) && inner(e.k, c->ncz))
                trials.push_back({0, c->edge_index(0, e.i, e.j, e.k), c->htn[0]});
        for (const auto& e : c->edges[1])
            if (c->htp[1] != 0 && inner(e.i, c->ncx) && inner(e.k, c->ncz))
                trials.push_back({1, c->edge_index(1, e.i, e.j, e.k), c->htp[1]});
        ASSERT_FALSE(trials.empty());
        // Apply every trial twice in turn so that later steps see nonzero dJ
        // and dA from earlier ones.
        for (int round = 0; round < 2; ++round)
            for (const trial& t : trials) {
                EXPECT_EQ(c->minimiser.trial_value(*c, t.axis, t.n, 0), 0);  // a zero step changes nothing
                const double pred = c->minimiser.trial_value(*c, t.axis, t.n, t.h);
                const double F0 = functional(*c);
                c->minimiser.apply_step(*c, t.axis, t.n, t.h, 0);
                const double F1 = functional(*c);
                ASSERT_NEAR(F1 - F0, pred, 1e-9 * (std::fabs(F0) + std::fabs(pred)))
                    << "edge " << t.n << " round " << round;
            }
    }
}

// A bulk tape (shape 5) varies the edges on its open faces y = 0 and y = Ly
// too, whose steps change three surfaces and two cells of the grid. The
// trial value of each must be the functional's change after the step, and
// a loop of T around a node of the face (four face edges and the Y-edge
// inward) changes no current: its trial values sum to 0, so the sector
// search cannot step round it for ever, as it did with doubled face terms.
TEST(Minimise, OpenFacesOfBulkTapeTrialIsExactChange) {
    const step_case cases[] = {{4, 3, 3, 0}, {3, 4, 4, 1}};
    for (const step_case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.nx << "x" << k.ny << "x" << k.nz << " mode "
                                        << k.matrix_mode);
        auto in = grid_input(k.nx, k.ny, k.nz, 0);
        in.set("matrix_mode", std::to_string(k.matrix_mode)).set("shape", "5");
        auto c = build_state(in, true);
        ASSERT_TRUE(c->exact_open_faces());
        set_dAa(*c);
        for (std::size_t n = 0; n < c->surfaces[1].size(); ++n)  // a source term
            c->fld.surfaces[1][n].dAs = 0.02 * (c->surfaces[1][n].X[2] - 0.7 * c->Lz);
        set_steps(*c);
        c->minimiser.enter_group(c->sector_boxes, 0);
        c->refresh_U();
        // Same tolerance as for the inner edges: the prediction is exact up
        // to round-off, and a doubled term is of the size of the change.
        auto check = [&](int axis, int n, double h) {
            const double pred = c->minimiser.trial_value(*c, axis, n, h);
            const double F0 = functional(*c);
            c->minimiser.apply_step(*c, axis, n, h, 0);
            const double F1 = functional(*c);
            EXPECT_NEAR(F1 - F0, pred, 1e-9 * (std::fabs(F0) + std::fabs(pred))) << "edge " << n;
            return pred;
        };
        int faces = 0;
        for (int round = 0; round < 2; ++round)
            for (int j : {0, c->ncy}) {
                for (const auto& e : c->edges[2])
                    if (e.j == j && e.i > 0 && e.i < c->ncx)
                        check(2, c->edge_index(2, e.i, e.j, e.k), c->htp[2]), ++faces;
                for (const auto& e : c->edges[0])
                    if (e.j == j && e.k > 0 && e.k < c->ncz)
                        check(0, c->edge_index(0, e.i, e.j, e.k), c->htn[0]), ++faces;
            }
        EXPECT_GT(faces, 0);

        // The loop around node (1, 0, 1): T += H grad(delta at the node),
        // a step of -H / len on the edges leaving it, +H / len on those
        // arriving. It leaves every dJ where it was (to round-off of the
        // largest), and its trial values sum to the functional's change, 0.
        const double H = c->htp[2] * c->cz;
        std::vector<double> dJ0;
        for (const auto& sr : c->fld.surfaces[1]) dJ0.push_back(sr.dJ);
        const double F0 = functional(*c);
        const int i = 1, kk = 1;
        const int zl = c->edge_index(2, i, 0, kk), za = c->edge_index(2, i, 0, kk - 1);
        const int xl = c->edge_index(0, i, 0, kk), xa = c->edge_index(0, i - 1, 0, kk);
        const int yl = c->edge_index(1, i, 0, kk);
        double sum = 0, size = 0;
        auto add = [&](double v) { sum += v, size += std::fabs(v); };
        add(check(2, zl, -H / c->edges[2][zl].len));
        add(check(2, za, H / c->edges[2][za].len));
        add(check(0, xl, -H / c->edges[0][xl].len));
        add(check(0, xa, H / c->edges[0][xa].len));
        add(check(1, yl, -H / c->edges[1][yl].len));
        double scale = 0;
        for (double v : dJ0) scale = std::max(scale, std::fabs(v));
        for (std::size_t n = 0; n < dJ0.size(); ++n)
            ASSERT_NEAR(c->fld.surfaces[1][n].dJ, dJ0[n], 1e-12 * scale) << "Y-surface " << n;
        EXPECT_NEAR(functional(*c), F0, 1e-9 * std::fabs(F0));
        EXPECT_NEAR(sum, 0, 1e-9 * (size + std::fabs(F0)));
    }
}

struct phase_case {
    int nx, ny, nz, symm, matrix_mode, shape;
};

// Everything a sector phase writes, for comparing runs.
struct snapshot {
    std::vector<double> v;
    explicit snapshot(const class_cube& c) {
        for (auto* es : {&c.fld.edges[0], &c.fld.edges[1], &c.fld.edges[2]})
            for (const auto& e : *es) v.push_back(e.dT);
        for (auto* ss : {&c.fld.surfaces[0], &c.fld.surfaces[1], &c.fld.surfaces[2]})
            for (const auto& s : *ss) {
                v.push_back(s.dJ);
                v.push_back(s.dA);
            }
        for (const auto& cl : c.fld.cells) v.push_back(cl.U);
    }
};

// Runs the sectors of group g as the time loop does, from a zero step state.
std::unique_ptr<class_mcube> run_group(const phase_case& k, int g, int threads) {
    auto in = grid_input(k.nx, k.ny, k.nz, k.symm);
    in.set("matrix_mode", std::to_string(k.matrix_mode)).set("shape", std::to_string(k.shape));
    auto c = build_state(in, true);
    c->threads = threads;
    set_dAa(*c);
    set_steps(*c);
    c->refresh_U();
    c->minimiser.enter_group(c->sector_boxes, g);
    const int nsec = g == 0 ? c->nsall1 : g == 1 ? c->nsall2 : c->nsall3;
    class_mcube* p = c.get();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int s = 0; s < nsec; ++s) p->minimiser.search_sector(*p, s);
    return c;
}

// The trial cache holds, for every edge whose cells have not changed since,
// the very bits a fresh evaluation gives; and a second sweep of a converged
// group (scanned again or skipped as quiet) leaves the state as it was.
TEST(Minimise, TrialCacheMatchesFreshValuesAndQuietSweepChangesNothing) {
    const phase_case cases[] = {
        {4, 3, 2, 1, 0, 0},  // bulk, shifted groups
        {5, 5, 3, 2, 1, 0},  // bulk over the lower half, full layout
        {6, 5, 1, 1, 1, 0},  // film
    };
    for (const phase_case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.nx << "x" << k.ny << "x" << k.nz << " symm " << k.symm);
        auto c = run_group(k, 0, 1);
        struct fam {
            int id;
            const std::vector<edge_rec>& edges;
            const window_array<trial_entry>& cache;  // over the whole grid on one rank
            const std::vector<surface_rec>&a, &b;  // families of sur[0..1], sur[2..3]
            double sign[4];
            double h;
        } fams[] = {
            {0, c->edges[0], c->minimiser.trials.x, c->surfaces[1], c->surfaces[2], {1, -1, -1, 1}, c->htp[0]},
            {1, c->edges[1], c->minimiser.trials.y, c->surfaces[0], c->surfaces[2], {-1, 1, -1, 1}, c->htp[1]},
            {2, c->edges[2], c->minimiser.trials.z, c->surfaces[0], c->surfaces[1], {1, -1, 1, -1}, c->htp[2]},
        };
        int checked = 0;
        for (const fam& f : fams)
            for (std::size_t n = 0; n < f.edges.size(); ++n) {
                const edge_rec& e = f.edges[n];
                const trial_entry& t = f.cache[n];
                if (t.hp != f.h || t.used == 0) continue;
                bool current = true;
                for (int q = 0; q < 4; ++q)
                    if ((t.used >> q) & 1u) current = current && t.ver[q] == c->minimiser.trials.version[e.cell[q]];
                if (!current) continue;
                double d[4];
                for (int q = 0; q < 4; ++q)
                    d[q] = f.sign[q] * e.len * f.h / (q < 2 ? f.a : f.b)[e.sur[q]].S;
                EXPECT_EQ(t.up, c->minimiser.Ue(*c, f.id, static_cast<int>(n), d)) << "family " << f.id << " edge " << n;
                ++checked;
            }
        EXPECT_GT(checked, 0);

        const snapshot before(*c);
        c->minimiser.enter_group(c->sector_boxes, 0);
        for (int s = 0; s < c->nsall1; ++s) c->minimiser.search_sector(*c, s);
        EXPECT_EQ(snapshot(*c).v, before.v);
    }
}

// The scan forms the magnetic part of a trial from a table made once per
// step and level (self, potential and mutual terms) and the live dA. Its
// values must be the bits of trial_value: after the sweep that made the
// tables, after dA moves (read live), and after a new time step with other
// applied potentials (the tables remade); on the open faces of shape 5 and
// for steps that are not exactly opposite (no table) as well.
TEST(Minimise, TabledTrialValuesGiveTheBitsOfTheTrialFunctions) {
    const phase_case cases[] = {
        {4, 3, 2, 1, 0, 0},  // bulk, compressed layout
        {5, 5, 3, 2, 1, 0},  // bulk over the lower half, full layout
        {6, 5, 1, 1, 0, 0},  // film
        {5, 6, 3, 1, 0, 5},  // bulk open at y = 0 and y = Ly
    };
    for (const phase_case& k : cases) {
        auto c = run_group(k, 0, 1);
        // The edges the sweep scanned: those with a table entry of this step.
        std::vector<std::pair<int, int>> scanned;
        for (int f = 0; f < 3; ++f) {
            const double hp = f == 0 ? c->htp[0] : f == 1 ? c->htp[1] : c->htp[2];
            for (std::int64_t n = 0; n < c->minimiser.trials.mag[f].window().count; ++n) {
                const mag_entry& t = c->minimiser.trials.mag[f][n];
                if (t.it == c->it && t.h == hp) scanned.emplace_back(f, static_cast<int>(n));
            }
        }
        ASSERT_FALSE(scanned.empty());
        auto check = [&](const char* when) {
            SCOPED_TRACE(testing::Message() << k.nx << "x" << k.ny << "x" << k.nz << " shape "
                                            << k.shape << ": " << when);
            const double h[3][2] = {{c->htp[0], c->htn[0]}, {c->htp[1], c->htn[1]}, {c->htp[2], c->htn[2]}};
            for (const auto& [f, edge] : scanned) {
                double vp, vn;
                c->minimiser.trial_pair(*c, f, edge, vp, vn);
                auto direct = [&, f = f, edge = edge](double step) {
                    return c->minimiser.trial_value(*c, f, edge, step);
                };
                EXPECT_EQ(vp, direct(h[f][0])) << "family " << f << " edge " << edge;
                EXPECT_EQ(vn, direct(h[f][1])) << "family " << f << " edge " << edge;
            }
        };
        check("after the sweep");
        int m = 0;
        for (auto* ss : {&c->fld.surfaces[0], &c->fld.surfaces[1], &c->fld.surfaces[2]})
            for (auto& r : *ss) r.dA += 1e-3 * std::sin(1.3 * ++m) * (1 + std::fabs(r.dA));
        check("after dA moves");
        c->it += 1;
        for (auto* ss : {&c->fld.surfaces[0], &c->fld.surfaces[1], &c->fld.surfaces[2]})
            for (auto& r : *ss) r.dAa = -0.7 * r.dAa + 1e-4 * std::cos(++m);
        check("in the next time step");
        c->htn[0] *= 0.5;
        c->htn[1] *= 0.5;
        c->htn[2] *= 0.5;
        check("with steps not exactly opposite");
    }
}

// A sector whose cells are unchanged is passed over while the dA of its
// edges' surfaces have moved too little to bring a trial value below 0. The
// skip must be exact: after dA moves of several sizes, a sweep that may skip
// gives the bits of a sweep that scans every sector (its memos dropped).
TEST(Minimise, QuietSkipGivesTheBitsOfAFullScan) {
    const phase_case cases[] = {
        {6, 6, 4, 1, 0, 0},  // bulk, shifted groups
        {7, 6, 1, 1, 0, 0},  // film
        {5, 6, 3, 1, 0, 5},  // bulk open at y = 0 and y = Ly (doubled bounds)
    };
    for (const phase_case& k : cases) {
        int skipped = 0, scanned = 0;
        for (double eps : {1e-9, 1e-6, 1e-3, 1e-2, 0.1}) {
            SCOPED_TRACE(testing::Message() << k.nx << "x" << k.ny << "x" << k.nz << " shape "
                                            << k.shape << " eps " << eps);
            auto skip = run_group(k, 0, 1), full = run_group(k, 0, 1);
            // The same move of every dA in both: eps of the largest |dA| or
            // |dAa| times a fixed pattern in [-1, 1].
            for (class_mcube* c : {skip.get(), full.get()}) {
                double big = 0;
                for (auto* ss : {&c->fld.surfaces[0], &c->fld.surfaces[1], &c->fld.surfaces[2]})
                    for (const auto& r : *ss)
                        big = std::max(big, std::max(std::fabs(r.dA), std::fabs(r.dAa)));
                int n = 0;
                for (auto* ss : {&c->fld.surfaces[0], &c->fld.surfaces[1], &c->fld.surfaces[2]})
                    for (auto& r : *ss) r.dA += eps * big * std::sin(1.7 * ++n);
            }
            for (auto& m : full->minimiser.trials.memo[0]) m.valid = false;
            const std::vector<sector_memo> memo0 = skip->minimiser.trials.memo[0];
            skip->minimiser.enter_group(skip->sector_boxes, 0);
            full->minimiser.enter_group(full->sector_boxes, 0);
            for (int s = 0; s < skip->nsall1; ++s) {
                skip->minimiser.search_sector(*skip, s);
                full->minimiser.search_sector(*full, s);
            }
            EXPECT_EQ(snapshot(*skip).v, snapshot(*full).v);
            // A skipped sector keeps its memo; a scanned one records its new
            // smallest trial value.
            for (std::size_t s = 0; s < memo0.size(); ++s) {
                if (!memo0[s].valid) continue;
                if (skip->minimiser.trials.memo[0][s].gap == memo0[s].gap)
                    ++skipped;
                else
                    ++scanned;
            }
        }
        EXPECT_GT(skipped, 0);
        EXPECT_GT(scanned, 0);
    }
}

TEST(Minimise, SectorPhaseKeepsStateConsistent) {
    const phase_case cases[] = {
        {4, 3, 2, 0, 0, 0},  // one sector
        {4, 3, 2, 1, 0, 0},  // bulk, shifted groups
        {5, 5, 3, 2, 1, 0},  // bulk over the lower half, full layout
        {6, 5, 1, 1, 1, 0},  // film
        {6, 5, 1, 1, 0, 5},  // film open at y = 0 and y = Ly
        {4, 5, 3, 1, 0, 5},  // bulk open at y = 0 and y = Ly
    };
    for (const phase_case& k : cases) {
        const int ngroups = k.symm == 0 ? 1 : 3;
        for (int g = 0; g < ngroups; ++g) {
            SCOPED_TRACE(testing::Message() << k.nx << "x" << k.ny << "x" << k.nz << " symm "
                                            << k.symm << " shape " << k.shape << " group " << g);
            auto c = run_group(k, g, 4);
            const int nsec = g == 0 ? c->nsall1 : g == 1 ? c->nsall2 : c->nsall3;

            // Sectors never share what they write: any thread count gives
            // the same state, bit for bit.
            EXPECT_EQ(snapshot(*c).v, snapshot(*run_group(k, g, 1)).v);

            // Steps were taken, and only on edges strictly inside a sector
            // box (or on the open y faces of shape 5).
            auto inside = [&](int i, int j, int k2, int along) {
                for (int s = 0; s < nsec; ++s) {
                    const cell_range& b = c->sector_boxes.box(g, s);
                    const int lo[3] = {b.i0, b.j0, b.k0};
                    const int hi[3] = {b.i1, b.j1, b.k1};
                    const int ix[3] = {i, j, k2};
                    bool ok = true;
                    for (int a = 0; a < 3; ++a) {
                        if (a == along) {
                            ok = ok && ix[a] >= lo[a] && ix[a] <= hi[a];
                        } else {
                            const bool face_ok = k.shape == 5 && a == 1 &&
                                                 ((ix[a] == 0 && lo[a] == 0) ||
                                                  (ix[a] == c->ncy && hi[a] == c->ncy - 1));
                            ok = ok && ((ix[a] > lo[a] && ix[a] <= hi[a]) || face_ok);
                        }
                    }
                    if (ok) return true;
                }
                return false;
            };
            int changed = 0, face_changed = 0;
            for (std::size_t n = 0; n < c->edges[2].size(); ++n)
                if (const edge_rec& e = c->edges[2][n]; c->fld.edges[2][n].dT != 0) {
                    ++changed;
                    face_changed += e.j == 0 || e.j == c->ncy;
                    EXPECT_TRUE(inside(e.i, e.j, e.k, 2)) << "Z-edge " << e.i << e.j << e.k;
                }
            for (std::size_t n = 0; n < c->edges[0].size(); ++n)
                if (const edge_rec& e = c->edges[0][n]; c->fld.edges[0][n].dT != 0) {
                    ++changed;
                    EXPECT_TRUE(inside(e.i, e.j, e.k, 0)) << "X-edge " << e.i << e.j << e.k;
                }
            for (std::size_t n = 0; n < c->edges[1].size(); ++n)
                if (const edge_rec& e = c->edges[1][n]; c->fld.edges[1][n].dT != 0) {
                    ++changed;
                    EXPECT_TRUE(inside(e.i, e.j, e.k, 1)) << "Y-edge " << e.i << e.j << e.k;
                }
            EXPECT_GT(changed, 0);
            if (k.shape == 5 && g == 0) EXPECT_GT(face_changed, 0);
            // On a periodic tape (shape 5 without --reference) group 1 keeps
            // the face y = 0 and group 2 the face y = Ly: across the seam of
            // the period one of the two neighbouring planes stays put, as on
            // a sector face inside (varying both at once diverged).
            if (k.shape == 5 && g > 0) {
                const int kept = g == 1 ? 0 : c->ncy;
                for (int a : {2, 0})
                    for (std::size_t n = 0; n < c->edges[a].size(); ++n) {
                        const edge_rec& e = c->edges[a][n];
                        if (e.j == kept)
                            EXPECT_EQ(c->fld.edges[a][n].dT, 0.0) << "edge " << e.i << e.j << e.k;
                    }
            }

            // dJ is the circulation of dT on every surface. Each is a sum
            // of a few increments of equal size: 1e-12 of the largest.
            struct fam {
                std::vector<surface_rec>& s;
                std::vector<surface_state>& v;
                int axis;
            } fams[] = {{c->surfaces[0], c->fld.surfaces[0], 0},
                        {c->surfaces[1], c->fld.surfaces[1], 1},
                        {c->surfaces[2], c->fld.surfaces[2], 2}};
            for (const fam& f : fams) {
                double scale = 0;
                for (const auto& s : f.v) scale = std::max(scale, std::fabs(s.dJ));
                for (size_t n = 0; n < f.s.size(); ++n)
                    ASSERT_NEAR(f.v[n].dJ, c->dJ_of_dT(f.axis, static_cast<int>(n)), 1e-12 * scale)
                        << "surface " << n;
            }

            // dA of every surface of a sector's box is the direct sum over
            // that sector's current changes (other sectors' changes never
            // reach it). The planes shared with a neighbouring sector are
            // left to the rebuild that follows the group and stay 0. The
            // two sums add the same terms in another order: 1e-11 of the
            // sum of magnitudes.
            for (const fam& f : fams) {
                if (f.axis == 2 && c->ncz == 1) continue;  // a film has no Z matrix
                const int ncell[3] = {c->ncx, c->ncy, c->ncz};
                for (int s = 0; s < nsec; ++s) {
                    const cell_range& b = c->sector_boxes.box(g, s);
                    int lo[3] = {b.i0, b.j0, b.k0};
                    int hi[3] = {b.i1, b.j1, b.k1};
                    for (int a = 0; a < 3; ++a) hi[a] = std::min(hi[a], ncell[a] - 1);
                    hi[f.axis] += 1;
                    auto in_box = [&](const surface_rec& r) {
                        return r.i >= lo[0] && r.i <= hi[0] && r.j >= lo[1] && r.j <= hi[1] &&
                               r.k >= lo[2] && r.k <= hi[2];
                    };
                    for (size_t t = 0; t < f.s.size(); ++t) {
                        const surface_rec& rt = f.s[t];
                        if (!in_box(rt)) continue;
                        const int it[3] = {rt.i, rt.j, rt.k};
                        const bool shared = k.symm != 0 &&
                                            ((it[f.axis] == lo[f.axis] && lo[f.axis] > 0) ||
                                             (it[f.axis] == hi[f.axis] &&
                                              hi[f.axis] < ncell[f.axis]));
                        if (shared) {
                            EXPECT_EQ(f.v[t].dA, 0) << "shared-plane surface " << t;
                            continue;
                        }
                        double sum = 0, mag = 0;
                        for (size_t r = 0; r < f.s.size(); ++r) {
                            if (!in_box(f.s[r]) || f.v[r].dJ == 0) continue;
                            const double v = c->read_cmA(f.axis, static_cast<int>(r), static_cast<int>(t)) *
                                             f.s[r].V * f.v[r].dJ;
                            sum += v;
                            mag += std::fabs(v);
                        }
                        ASSERT_NEAR(f.v[t].dA, sum, 1e-11 * mag) << "sector " << s << " surface " << t;
                    }
                }
            }

            // U of every cell is the dissipation at its present current: the
            // same computation on the same values, so exactly equal.
            for (int n = 0; n < c->ncells; ++n) ASSERT_EQ(c->fld.cells[n].U, c->U(n)) << "cell " << n;
        }
    }
}

}  // namespace
