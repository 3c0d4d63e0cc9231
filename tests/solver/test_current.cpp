// Current from the edge potential, its mirror completion, and the cell
// interpolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/cell_values.h"
#include "solver/solver_state.h"

namespace {

using sc3d_solver_test::build_state;
using sc3d_solver_test::grid_input;

// A reproducible value per entity that is nowhere symmetric.
double pattern(int n, int fam) { return std::sin(1.7 * n + 0.9 * fam + 0.3) * 1e3; }

// Sign of mirror image m (order x, y, xy, z, xz, yz, xyz) for parities
// p[axis] = +1 even, -1 odd.
double image_sign(int m, const int* p) {
    const int mask = m + 1;
    return ((mask & 1) ? p[0] : 1) * ((mask & 2) ? p[1] : 1) * ((mask & 4) ? p[2] : 1);
}

// The mirror images of entity n of the records r of family `axis`.
void images(const mesh& g, int axis, const edge_rec& e, int* out) { g.edge_mirrors(axis, e.i, e.j, e.k, out); }
void images(const mesh& g, int axis, const surface_rec& s, int* out) {
    g.surface_mirrors(axis, s.i, s.j, s.k, out);
}

// The values v of the records r of family `axis` (their mirror images), by parity.
template <class Rec, class Value, class Get>
void expect_symmetric(const mesh& g, int axis, const std::vector<Rec>& r, const std::vector<Value>& v,
                      const int* parity, Get get, const char* what) {
    int bad = 0;
    for (size_t n = 0; n < r.size(); ++n) {
        int img[7];
        images(g, axis, r[n], img);
        for (int m = 0; m < 7; ++m)
            if (get(v[img[m]]) != image_sign(m, parity) * get(v[n]) && bad++ < 3)
                ADD_FAILURE() << what << " " << n << " image " << m << ": " << get(v[img[m]])
                              << " vs " << get(v[n]);
    }
}

struct grid_case {
    int nx, ny, nz;
};
// Odd counts on every axis: a bulk, a film and an elongated bulk.
const grid_case odd_grids[] = {{5, 5, 5}, {5, 3, 1}, {3, 5, 3}};

auto dT_of = [](const edge_state& e) { return e.dT; };
auto dJ_of = [](const surface_state& s) { return s.dJ; };

TEST(Mirror, EdgePotentialCompletesSymmetricPattern) {
    const int pX[3] = {-1, 1, -1}, pY[3] = {1, -1, -1}, pZ[3] = {1, 1, 1};
    for (const grid_case& g : odd_grids) {
        SCOPED_TRACE(testing::Message() << g.nx << "x" << g.ny << "x" << g.nz);
        auto c = build_state(grid_input(g.nx, g.ny, g.nz, 2), false);
        const bool doz = c->ncz == 1 || c->cube == 1;
        const bool dox = c->ncx == 1 || c->cube == 1;
        const bool doy = c->ncy == 1 || c->cube == 1;
        auto fill = [&]() {
            for (int n = 0; n < c->nedgez; ++n) c->fld.edges[2][n].dT = doz ? pattern(n, 0) : 0;
            for (int n = 0; n < c->nedgex; ++n) c->fld.edges[0][n].dT = dox ? pattern(n, 1) : 0;
            for (int n = 0; n < c->nedgey; ++n) c->fld.edges[1][n].dT = doy ? pattern(n, 2) : 0;
        };
        fill();
        c->threads = 1;
        c->mirror_dT();
        if (doz) expect_symmetric(*c, 2, c->edges[2], c->fld.edges[2], pZ, dT_of, "Z-edge");
        if (dox) expect_symmetric(*c, 0, c->edges[0], c->fld.edges[0], pX, dT_of, "X-edge");
        if (doy) expect_symmetric(*c, 1, c->edges[1], c->fld.edges[1], pY, dT_of, "Y-edge");

        // Mirroring a mirrored pattern changes nothing, and the layers
        // split over threads give the same values as one thread.
        const auto z1 = c->fld.edges[2], x1 = c->fld.edges[0], y1 = c->fld.edges[1];
        c->mirror_dT();
        fill();
        c->threads = 4;
        c->mirror_dT();
        for (int n = 0; n < c->nedgez; ++n) ASSERT_EQ(c->fld.edges[2][n].dT, z1[n].dT);
        for (int n = 0; n < c->nedgex; ++n) ASSERT_EQ(c->fld.edges[0][n].dT, x1[n].dT);
        for (int n = 0; n < c->nedgey; ++n) ASSERT_EQ(c->fld.edges[1][n].dT, y1[n].dT);

        // The current of the computed octant, mirrored, is the circulation
        // of the symmetric dT on every surface. The image sums add the same
        // four terms in another order: 1e-12 of the largest dJ.
        c->remake_dJ_from_dT();
        c->mirror_dJ();
        struct fam {
            const std::vector<surface_state>& s;
            bool on;
            int axis;
        } fams[] = {{c->fld.surfaces[0], c->ncx != 1 || c->cube == 1, 0},
                    {c->fld.surfaces[1], c->ncy != 1 || c->cube == 1, 1},
                    {c->fld.surfaces[2], c->ncz != 1 || c->cube == 1, 2}};
        for (const fam& f : fams) {
            if (!f.on) continue;
            double scale = 0;
            for (const auto& s : f.s) scale = std::max(scale, std::fabs(s.dJ));
            ASSERT_GT(scale, 0);
            for (size_t n = 0; n < f.s.size(); ++n)
                ASSERT_NEAR(f.s[n].dJ, c->dJ_of_dT(f.axis, static_cast<int>(n)), 1e-12 * scale)
                    << "surface " << n;
        }
    }
}

TEST(Mirror, CurrentDensityZeroingAndImages) {
    const int pX[3] = {1, -1, 1}, pY[3] = {-1, 1, 1}, pZ[3] = {-1, -1, -1};
    for (const grid_case& g : odd_grids) {
        SCOPED_TRACE(testing::Message() << g.nx << "x" << g.ny << "x" << g.nz);
        auto c = build_state(grid_input(g.nx, g.ny, g.nz, 2), false);
        for (int n = 0; n < c->nsurx; ++n) c->fld.surfaces[0][n].dJ = pattern(n, 0);
        for (int n = 0; n < c->nsury; ++n) c->fld.surfaces[1][n].dJ = pattern(n, 1);
        for (int n = 0; n < c->nsurz; ++n) c->fld.surfaces[2][n].dJ = pattern(n, 2);
        c->mirror_dJ();
        // Symmetry implies the zeroing rules: a self-image with odd parity
        // (X-surfaces on the middle y layer, Y on the middle x layer, Z on
        // either) holds 0.
        if (c->ncx != 1 || c->cube == 1) expect_symmetric(*c, 0, c->surfaces[0], c->fld.surfaces[0], pX, dJ_of, "X-surface");
        if (c->ncy != 1 || c->cube == 1) expect_symmetric(*c, 1, c->surfaces[1], c->fld.surfaces[1], pY, dJ_of, "Y-surface");
        if (c->ncz != 1 || c->cube == 1) expect_symmetric(*c, 2, c->surfaces[2], c->fld.surfaces[2], pZ, dJ_of, "Z-surface");
        const int mx = c->ncx / 2, my = c->ncy / 2;
        for (int k = 0; k < c->ncz; ++k)
            for (int i = 0; i <= c->ncx; ++i) EXPECT_EQ(c->fld.surfaces[0][c->surface_index(0, i, my, k)].dJ, 0);
        if (c->ncz == 1) {
            // A film has no Z-surface current: that family is left alone.
            EXPECT_EQ(c->fld.surfaces[2][c->surface_index(2, mx, my, 0)].dJ, pattern(c->surface_index(2, mx, my, 0), 2));
        }
    }
}

TEST(Interpolation, CellValuesAreFaceAndEdgeMeans) {
    auto c = build_state(grid_input(4, 3, 2, 1), false);
    const int i = 1, j = 2, k = 0, cell = c->icell(i, j, k);
    auto setJ = [](surface_state& s, double J, double dJ) {
        s.J = J;
        s.dJ = dJ;
    };
    setJ(c->fld.surfaces[0][c->surface_index(0, i, j, k)], 1, 2);
    setJ(c->fld.surfaces[0][c->surface_index(0, i + 1, j, k)], 3, 4);
    setJ(c->fld.surfaces[1][c->surface_index(1, i, j, k)], -5, 6);
    setJ(c->fld.surfaces[1][c->surface_index(1, i, j + 1, k)], 7, -8);
    setJ(c->fld.surfaces[2][c->surface_index(2, i, j, k)], 9, 10);
    setJ(c->fld.surfaces[2][c->surface_index(2, i, j, k + 1)], 11, 12);
    c->fld.cells[cell].Js[1] = 100;

    double J[3], J0[3];
    c->Ismax = 0;  // without a transport current the cell's Js is ignored
    c->interJ_cell(cell, J);
    cell_committed_J(*c, cell, J0);
    EXPECT_EQ(J[0], 5);
    EXPECT_EQ(J[1], 0);
    EXPECT_EQ(J[2], 21);
    EXPECT_EQ(J0[0], 2);
    EXPECT_EQ(J0[1], 1);
    EXPECT_EQ(J0[2], 10);
    c->Ismax = 1;
    c->interJ_cell(cell, J);
    EXPECT_EQ(J[1], 100);

    // Source density: mean of us Is over the two Y faces, y component only.
    c->surfaces[1][c->surface_index(1, i, j, k)].us = 2;
    c->fld.surfaces[1][c->surface_index(1, i, j, k)].Is = 3;
    c->surfaces[1][c->surface_index(1, i, j + 1, k)].us = 2;
    c->fld.surfaces[1][c->surface_index(1, i, j + 1, k)].Is = 5;
    EXPECT_EQ(cell_source_J(*c, cell, 1), 8);
    EXPECT_EQ(cell_source_J(*c, cell, 0), 0);

    // T: mean of dT plus mean of T over the four Z-edges of the cell.
    const int ez[4] = {c->edge_index(2, i, j, k), c->edge_index(2, i + 1, j, k),
                       c->edge_index(2, i, j + 1, k), c->edge_index(2, i + 1, j + 1, k)};
    for (int q = 0; q < 4; ++q) {
        c->fld.edges[2][ez[q]].T = 4 * q;
        c->fld.edges[2][ez[q]].dT = 1;
    }
    double T[3];
    cell_T(*c, cell, T);
    EXPECT_EQ(T[2], 1 + 6);
    EXPECT_EQ(T[0], 0);
}

}  // namespace
