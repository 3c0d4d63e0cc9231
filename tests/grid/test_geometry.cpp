// Grid numbering, node placement for both meshes and the tape stack, surface
// extents, attached volumes and the neighbour and mirror relations.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "driver/class_cube.h"
#include "grid/edge_grading.h"
#include "grid/film_front.h"
#include "grid/grid_fixture.h"
#include "grid/record_builders.h"
#include "test_util.h"

using namespace sc3d_test;

namespace {

std::unique_ptr<class_mcube> configured(const input_file& in) { return geometry_state(in); }

// Coordinates are sums and products of a few exactly given lengths: a few
// units in the last place.
constexpr double k_pos_tol = 1e-15;

}  // namespace

TEST(Numbering, RoundTripsForEveryEntityKind) {
    class_cube c;
    hand_grid(c, 3, 2, 4, 3, 2, 4);
    using num_fn = std::function<int(int, int, int)>;
    using inv_fn = std::function<void(int, int&, int&, int&)>;
    struct kind {
        const char* name;
        int ni, nj, nk, count;
        num_fn num;
        inv_fn inv;
    };
    const kind kinds[] = {
        {"node", 4, 3, 5, c.nnodes, [&](int i, int j, int k) { return c.inode(i, j, k); },
         [&](int n, int& i, int& j, int& k) { c.nnodetoijk(n, i, j, k); }},
        {"edgeX", 3, 3, 5, c.nedgex, [&](int i, int j, int k) { return c.edge_index(0, i, j, k); },
         [&](int n, int& i, int& j, int& k) { c.edge_ijk(0, n, i, j, k); }},
        {"edgeY", 4, 2, 5, c.nedgey, [&](int i, int j, int k) { return c.edge_index(1, i, j, k); },
         [&](int n, int& i, int& j, int& k) { c.edge_ijk(1, n, i, j, k); }},
        {"edgeZ", 4, 3, 4, c.nedgez, [&](int i, int j, int k) { return c.edge_index(2, i, j, k); },
         [&](int n, int& i, int& j, int& k) { c.edge_ijk(2, n, i, j, k); }},
        {"surX", 4, 2, 4, c.nsurx, [&](int i, int j, int k) { return c.surface_index(0, i, j, k); },
         [&](int n, int& i, int& j, int& k) { c.surface_ijk(0, n, i, j, k); }},
        {"surY", 3, 3, 4, c.nsury, [&](int i, int j, int k) { return c.surface_index(1, i, j, k); },
         [&](int n, int& i, int& j, int& k) { c.surface_ijk(1, n, i, j, k); }},
        {"surZ", 3, 2, 5, c.nsurz, [&](int i, int j, int k) { return c.surface_index(2, i, j, k); },
         [&](int n, int& i, int& j, int& k) { c.surface_ijk(2, n, i, j, k); }},
        {"cell", 3, 2, 4, c.ncells, [&](int i, int j, int k) { return c.icell(i, j, k); },
         [&](int n, int& i, int& j, int& k) { c.ncelltoijk(n, i, j, k); }},
    };
    for (const kind& kd : kinds) {
        ASSERT_EQ(kd.count, kd.ni * kd.nj * kd.nk) << kd.name;
        int expect = 0;  // i fastest, then j, then k
        for (int k = 0; k < kd.nk; ++k)
            for (int j = 0; j < kd.nj; ++j)
                for (int i = 0; i < kd.ni; ++i, ++expect) {
                    ASSERT_EQ(kd.num(i, j, k), expect) << kd.name;
                    int a, b, d;
                    kd.inv(expect, a, b, d);
                    ASSERT_TRUE(a == i && b == j && d == k) << kd.name << " " << expect;
                }
    }
    c.ncxp = 2;
    c.ncyp = 3;
    int i, j, k;
    c.ncellplanetoijk(c.iplanecell(1, 2, 4), i, j, k);
    EXPECT_TRUE(i == 1 && j == 2 && k == 4);
}

TEST(Numbering, SingleCellCounts) {
    enter_scratch_dir();
    class_cube c;
    hand_grid(c, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(c.nnodes, 8);
    EXPECT_EQ(c.nedgex + c.nedgey + c.nedgez, 12);
    EXPECT_EQ(c.nsurx + c.nsury + c.nsurz, 6);
    build_geometry(c);
    EXPECT_TRUE(c.edges[0][3].i == 0 && c.edges[0][3].j == 1 && c.edges[0][3].k == 1);
    EXPECT_TRUE(c.surfaces[0][1].i == 1 && c.surfaces[0][1].j == 0 && c.surfaces[0][1].k == 0);
    // One cell: every surface is an outer one and takes the whole cell.
    for (const auto* fam : {&c.surfaces[0], &c.surfaces[1], &c.surfaces[2]})
        for (const surface_rec& s : *fam) {
            EXPECT_EQ(s.V, 1.0);
            EXPECT_EQ(s.S, 1.0);
        }
}

// Two tapes of two cells each and one gap cell make up ncz = 5.
TEST(Geometry, TapeStackNodePlanes) {
    input_file in;
    in.set("shape", "4").set("Jol", "1e6").set("ntapes", "2").set("nczt", "2").set("ncz", "5");
    in.set("dtape", "2e-6").set("dgap", "5e-7");
    auto c = configured(in);
    const double t = 2e-6, g = 5e-7;
    const double tol = k_pos_tol * 1e-5;  // the same few ulps, at micrometre lengths
    // In micrometres the planes are 0, 1, 2, 2.5, 3.5 and 4.5: half a tape per cell, with the gap
    // between planes 2 and 3.
    const double z[6] = {0, t / 2, t, t + g, 1.5 * t + g, 2 * t + g};
    for (int k = 0; k <= 5; ++k) EXPECT_NEAR(c->xnode_rc(0, 0, k, 2), z[k], tol) << k;
    // The gap layer is one cell of height dgap.
    EXPECT_NEAR(c->cells[c->icell(0, 0, 2)].size[2], g, tol);
}

TEST(Geometry, GradedMeshPlanesAndSurfaceExtents) {
    // 4 superconducting cells (two each side) around 2 linear cells.
    input_file in;
    in.set("mesh", "2").set("ncxs", "4").set("nscx", "4");
    in.set("ncxl", "2").set("Lx", "0.01").set("Llx", "0.002");
    auto c = configured(in);
    const double w = 0.01 - 0.002;
    const double x[7] = {0, w / 4, w / 2, w / 2 + 0.001, w / 2 + 0.002, w / 2 + 0.002 + w / 4, 0.01};
    for (int i = 0; i <= 6; ++i) EXPECT_NEAR(c->xnode_rc(i, 0, 0, 0), x[i], k_pos_tol) << i;
    EXPECT_EQ(c->xnode_rc(6, 2, 1, 0), 0.01);  // the last plane is Lx exactly
    EXPECT_EQ(c->xnode_rc(0, 1, 1, 0), 0.0);
    // Outer X-surface: the full width of its one cell; inner at the
    // superconductor/linear boundary: the mean width of its two cells.
    EXPECT_NEAR(c->surfaces[0][c->surface_index(0, 0, 1, 1)].size[0], w / 4, k_pos_tol);
    EXPECT_NEAR(c->surfaces[0][c->surface_index(0, 6, 1, 1)].size[0], w / 4, k_pos_tol);
    EXPECT_NEAR(c->surfaces[0][c->surface_index(0, 2, 1, 1)].size[0], 0.5 * (w / 4) + 0.5 * 0.001, k_pos_tol);
    const double vl = c->cells[c->icell(1, 1, 1)].vol, vr = c->cells[c->icell(2, 1, 1)].vol;
    EXPECT_DOUBLE_EQ(c->surfaces[0][c->surface_index(0, 2, 1, 1)].V, 0.5 * (vl + vr));
    EXPECT_EQ(c->surfaces[0][c->surface_index(0, 0, 1, 1)].V, c->cells[c->icell(0, 1, 1)].vol);
    // Cell centres sit midway between their node planes.
    EXPECT_NEAR(c->cells[c->icell(3, 0, 0)].rc[0], w / 2 + 0.0015, k_pos_tol);
}

// Mesh 3: nodes symmetric about the middle, fine at both edges (0.12 of the
// uniform cell), growing with the depth up to twice the uniform cell, y and
// z uniform; the cells fill the sample. What the loss needs of it: a front
// at a small depth d (0.02 of the half-width, a current of 0.2 Ic) lies in
// a cell well below d, and a deeper one in a cell of about the same share
// of its depth (the former sine grading: 0.39 of d at 0.02 on 81 cells).
TEST(Geometry, EdgeGradedMeshIsSymmetricAndFineAtTheEdges) {
    for (int n : {5, 61, 81}) {
        const double L = 0.004;
        EXPECT_EQ(edge_graded_node(0, n, L), 0.0);
        EXPECT_EQ(edge_graded_node(n, n, L), L);
        for (int i = 0; i < n; ++i) {
            EXPECT_LT(edge_graded_node(i, n, L), edge_graded_node(i + 1, n, L)) << n << " " << i;
            EXPECT_NEAR(edge_graded_node(i, n, L) + edge_graded_node(n - i, n, L), L, 4 * k_pos_tol);
        }
        if (n < 61) continue;
        const double uniform = L / n, edge = edge_graded_node(1, n, L);
        EXPECT_GT(edge, 0.12 * uniform);
        EXPECT_LT(edge, 0.14 * uniform);
        const double mid = edge_graded_node(n / 2 + 1, n, L) - edge_graded_node(n / 2, n, L);
        EXPECT_NEAR(mid / uniform, 2.0, 1e-9);
        // The cell that holds depth d, over d.
        auto share = [&](double d) {
            int i = 0;
            while (edge_graded_node(i + 1, n, L) < d) ++i;
            return (edge_graded_node(i + 1, n, L) - edge_graded_node(i, n, L)) / d;
        };
        if (n != 81) continue;  // the periodic-tape template's count
        EXPECT_LT(share(0.01 * L), 0.25);
        EXPECT_LT(share(0.05 * L), 0.2);
    }
    input_file in;
    in.set("mesh", "3").set("matrix_mode", "1").set("ncxs", "7").set("Lx", "0.007");
    auto c = configured(in);
    double vol = 0;
    for (const cell_rec& ce : c->cells) vol += ce.vol;
    EXPECT_NEAR(vol, c->Lx * c->Ly * c->Lz, 1e-12 * vol);
    for (int i = 0; i <= 7; ++i) {
        EXPECT_EQ(c->xnode_rc(i, 2, 1, 0), edge_graded_node(i, 7, 0.007)) << i;
        EXPECT_NEAR(c->xnode_rc(i, i % 4, 1, 1), (i % 4) * c->cy, k_pos_tol) << i;
    }
}

// A shallow front gets edge cells of an eighth of its depth, a deep one (or
// none known) the usual 0.12 L/n, and no edge cell falls below 0.02 L/n.
// The periodic tape of a 12 mm strip at 0.1 Ic (a front 30 um deep): its
// mesh's edge cell is an eighth of it, and the front spans several cells.
TEST(Geometry, EdgeCellsFollowAShallowFront) {
    const double L = 0.012;
    const int n = 101;
    const double mean = L / n;
    const struct {
        double depth, share;
    } rows[] = {{-1, 0.12}, {0, 0.12}, {1e-3, 0.12}, {8 * 0.05 * mean, 0.05}, {1e-9, 0.02}};
    for (const auto& r : rows) EXPECT_NEAR(graded_edge_share(r.depth, n, L), r.share, 1e-12) << r.depth;

    input_file in;
    in.set("shape", "5").set("mesh", "3").set("matrix_mode", "1").set("ncxs", "101").set("ncy", "2");
    in.set("ncz", "1").set("Lx", "0.012").set("Ly", "0.012").set("Lz", "1e-6").set("Jc", "2.5e10");
    in.set("Bamax", "0").set("Ismax", "30");
    auto c = configured(in);
    const double depth = strip_front_depth(0.006, 0.1);
    // The first cell is w0 (e^alpha - 1)/alpha of the grading, a little above w0.
    EXPECT_GT(c->xnode_rc(1, 0, 0, 0), depth / 8);
    EXPECT_LT(c->xnode_rc(1, 0, 0, 0), depth / 6);
    int cells = 0;
    while (c->xnode_rc(cells, 0, 0, 0) < depth) ++cells;
    EXPECT_GE(cells, 5);
}

TEST(Geometry, UniformPositionsAndAreas) {
    auto c = configured(input_file());
    const std::vector<node_rec> nodes = build_nodes(*c);
    for (int i = 0; i <= 4; ++i) EXPECT_NEAR(nodes[c->inode(i, 2, 1)].rc[0], i * 1e-3, k_pos_tol);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(c->cells[c->icell(i, 0, 0)].rc[0], (i + 0.5) * 1e-3, k_pos_tol);
    const surface_rec& s = c->surfaces[1][c->surface_index(1, 1, 2, 1)];
    EXPECT_NEAR(s.X[0], 1.5e-3, k_pos_tol);
    EXPECT_NEAR(s.X[1], 2e-3, k_pos_tol);
    EXPECT_NEAR(s.X[2], 1.5e-3, k_pos_tol);
    EXPECT_NEAR(s.S, 1e-6, 1e-6 * k_pos_tol);
    const edge_rec& e = c->edges[2][c->edge_index(2, 4, 3, 1)];
    EXPECT_NEAR(e.rc[2], 1.5e-3, k_pos_tol);
    EXPECT_NEAR(e.len, 1e-3, k_pos_tol);
}

TEST(Geometry, NeighboursAreMutual) {
    // Every in-grid surface listed around an edge has that edge on its
    // boundary; the cells of an edge share it (within the grid).
    auto c = configured(input_file());
    auto has = [](const int* l, int v) { return l[0] == v || l[1] == v || l[2] == v || l[3] == v; };
    for (int n = 0; n < c->nedgez; ++n) {
        const edge_rec& e = c->edges[2][n];
        if (e.i > 0 && e.i < c->ncx && e.j > 0 && e.j < c->ncy) {
            EXPECT_TRUE(has(c->surfaces[0][e.sur[0]].edge, n) && has(c->surfaces[0][e.sur[1]].edge, n));
            EXPECT_TRUE(has(c->surfaces[1][e.sur[2]].edge, n) && has(c->surfaces[1][e.sur[3]].edge, n));
            for (int q = 0; q < 4; ++q) {
                const cell_rec& cl = c->cells[e.cell[q]];
                EXPECT_TRUE((cl.i == e.i || cl.i == e.i - 1) && (cl.j == e.j || cl.j == e.j - 1));
            }
        }
    }
    for (int n = 0; n < c->nedgex; ++n) {
        const edge_rec& e = c->edges[0][n];
        if (e.j > 0 && e.j < c->ncy && e.k > 0 && e.k < c->ncz) {
            EXPECT_TRUE(has(c->surfaces[1][e.sur[0]].edge, n) && has(c->surfaces[1][e.sur[1]].edge, n));
            EXPECT_TRUE(has(c->surfaces[2][e.sur[2]].edge, n) && has(c->surfaces[2][e.sur[3]].edge, n));
        }
    }
    for (int n = 0; n < c->nedgey; ++n) {
        const edge_rec& e = c->edges[1][n];
        if (e.i > 0 && e.i < c->ncx && e.k > 0 && e.k < c->ncz) {
            EXPECT_TRUE(has(c->surfaces[0][e.sur[0]].edge, n) && has(c->surfaces[0][e.sur[1]].edge, n));
            EXPECT_TRUE(has(c->surfaces[2][e.sur[2]].edge, n) && has(c->surfaces[2][e.sur[3]].edge, n));
        }
    }
}

TEST(Geometry, MirrorOfMirrorIsItself) {
    input_file in;
    in.set("ncxs", "5").set("ncz", "3").set("Lx", "0.005");
    auto c = configured(in);
    // `mirrors(n, out)`: the seven images of entity n of a family of `count`.
    auto check = [](int count, auto mirrors, const char* name) {
        for (int n = 0; n < count; ++n) {
            int img[7];
            mirrors(n, img);
            for (int m = 0; m < 7; ++m) {
                ASSERT_GE(img[m], 0) << name;
                ASSERT_LT(img[m], count) << name;
                int back[7];
                mirrors(img[m], back);
                ASSERT_EQ(back[m], n) << name << " " << n << " " << m;
            }
        }
    };
    const char* edge_names[] = {"edgesX", "edgesY", "edgesZ"};
    const char* surface_names[] = {"surX", "surY", "surZ"};
    for (int a = 0; a < 3; ++a) {
        check(c->edge_count(a), [&](int n, int* out) {
            int i, j, k;
            c->edge_ijk(a, n, i, j, k);
            c->edge_mirrors(a, i, j, k, out);
        }, edge_names[a]);
        check(c->surface_count(a), [&](int n, int* out) {
            int i, j, k;
            c->surface_ijk(a, n, i, j, k);
            c->surface_mirrors(a, i, j, k, out);
        }, surface_names[a]);
    }
    // The x image of X-edge (0, 1, 2) is (ncx-1, 1, 2); of X-surface (0, 1, 2) it is (ncx, 1, 2).
    int img[7];
    c->edge_mirrors(0, 0, 1, 2, img);
    EXPECT_EQ(img[0], c->edge_index(0, 4, 1, 2));
    c->surface_mirrors(0, 0, 1, 2, img);
    EXPECT_EQ(img[0], c->surface_index(0, 5, 1, 2));
    c->surface_mirrors(2, 1, 0, 0, img);
    EXPECT_EQ(img[6], c->surface_index(2, 3, 2, 3));
}
