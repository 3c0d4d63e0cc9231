// The mesh: the cell counts and spacings in effect, the numbering of nodes,
// edges, surfaces and cells, the entity records, and the three edge and
// surface families indexed by axis (0 x, 1 y, 2 z). A `box` is a range of
// indices with the loop every whole-grid pass uses.
//
// Numbering: n = i + A*(j + k*B), i fastest, where A and B are the entity
// kind's extents along x and y: the edges along an axis span one cell along
// it and a node plane across, the surfaces normal to an axis a node plane
// along it and cells across. No range checks; inline, and with a constant
// axis folded to the arithmetic of one family, for the hot loops.
//
// The records hold the geometry of each entity; the values a step changes
// are in `fields` (grid/fields.h), by the same numbering.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "grid/records.h"

// Indices lo[a] <= n[a] < hi[a] along each axis a.
struct box {
    int lo[3] = {0, 0, 0};
    int hi[3] = {0, 0, 0};

    // The box of (i, j, k) with 0 <= i < nx, 0 <= j < ny, 0 <= k < nz.
    static box of_extent(int nx, int ny, int nz) { return {{0, 0, 0}, {nx, ny, nz}}; }
    // The box of i0 <= i <= i1, j0 <= j <= j1, k0 <= k <= k1 (empty where a
    // last index is below its first).
    static box inclusive(int i0, int i1, int j0, int j1, int k0, int k1) {
        return {{i0, j0, k0}, {i1 + 1, j1 + 1, k1 + 1}};
    }
    // Its layer at index k along z (a parallel loop over k visits the box
    // layer by layer).
    box layer(int k) const { return {{lo[0], lo[1], k}, {hi[0], hi[1], k + 1}}; }
    int extent(int axis) const { return hi[axis] > lo[axis] ? hi[axis] - lo[axis] : 0; }
    std::int64_t count() const {
        return static_cast<std::int64_t>(extent(0)) * extent(1) * extent(2);
    }
    bool contains(int i, int j, int k) const {
        return i >= lo[0] && i < hi[0] && j >= lo[1] && j < hi[1] && k >= lo[2] && k < hi[2];
    }
    // f(i, j, k) for every index of the box in numbering order: k slowest,
    // i fastest (the order fixes the rounding of sums over the box).
    template <class F>
    void for_each(F&& f) const {
        for (int k = lo[2]; k < hi[2]; ++k)
            for (int j = lo[1]; j < hi[1]; ++j)
                for (int i = lo[0]; i < hi[0]; ++i) f(i, j, k);
    }
};

struct mesh {
    // ---- cells per axis in effect (ncx = ncxs + ncxl), their spacing ----
    int ncx = 0, ncy = 0, ncz = 0;
    // 1 for a 3D block, 0 for a film or a wire (one cell across an axis).
    int cube = 0;
    double cx = 0, cy = 0, cz = 0;
    // ---- counts ----
    int ncells = 0, nnx = 0, nny = 0, nnz = 0, nnodes = 0;
    int nsurx = 0, nsury = 0, nsurz = 0;
    int nedgex = 0, nedgey = 0, nedgez = 0;

    // ---- records; the families indexed by axis: edges along the axis,
    // surfaces normal to it (the nodes' are made only for nodes.txt,
    // build_nodes) ----
    std::array<std::vector<edge_rec>, 3> edges;
    std::array<std::vector<surface_rec>, 3> surfaces;
    std::vector<cell_rec> cells;

    // The counts and spacings of nx x ny x nz cells over a box of lx x ly x lz.
    void set_sizes(int nx, int ny, int nz, double lx, double ly, double lz);

    // Cells and node planes along axis 0 (x), 1 (y) or 2 (z).
    int cells_along(int axis) const { return axis == 0 ? ncx : (axis == 1 ? ncy : ncz); }
    int nodes_along(int axis) const { return axis == 0 ? nnx : (axis == 1 ? nny : nnz); }
    // Whether the edges along `axis` carry T, the potential the minimisation
    // varies: every family of a 3D block, only the family along the thin axis
    // of a film or a wire (one cell across).
    bool carries_T(int axis) const { return cells_along(axis) == 1 || cube == 1; }
    // Whether the surfaces normal to `axis` carry a current: every family of a
    // 3D block, all but the family along the thin axis of a film or a wire.
    bool carries_J(int axis) const { return cells_along(axis) != 1 || cube == 1; }

    int edge_dim(int axis, int d) const { return d == axis ? cells_along(d) : nodes_along(d); }
    int surface_dim(int axis, int d) const { return d == axis ? nodes_along(d) : cells_along(d); }
    int edge_count(int axis) const { return axis == 0 ? nedgex : (axis == 1 ? nedgey : nedgez); }
    int surface_count(int axis) const { return axis == 0 ? nsurx : (axis == 1 ? nsury : nsurz); }

    // ---- whole-grid boxes ----
    box cell_box() const { return box::of_extent(ncx, ncy, ncz); }
    box node_box() const { return box::of_extent(nnx, nny, nnz); }
    box edge_box(int axis) const {
        return box::of_extent(edge_dim(axis, 0), edge_dim(axis, 1), edge_dim(axis, 2));
    }
    box surface_box(int axis) const {
        return box::of_extent(surface_dim(axis, 0), surface_dim(axis, 1), surface_dim(axis, 2));
    }

    // ---- numbering ----
    int inode(int i, int j, int k) const { return i + nnx * (j + k * nny); }
    int icell(int i, int j, int k) const { return i + ncx * (j + k * ncy); }
    int edge_index(int axis, int i, int j, int k) const {
        return i + edge_dim(axis, 0) * (j + k * edge_dim(axis, 1));
    }
    int surface_index(int axis, int i, int j, int k) const {
        return i + surface_dim(axis, 0) * (j + k * surface_dim(axis, 1));
    }
    static void inv_ijk(int n, int A, int B, int& i, int& j, int& k) {
        k = n / (A * B);
        j = (n - k * A * B) / A;
        i = n - A * (j + k * B);
    }
    void nnodetoijk(int n, int& i, int& j, int& k) const { inv_ijk(n, nnx, nny, i, j, k); }
    void ncelltoijk(int n, int& i, int& j, int& k) const { inv_ijk(n, ncx, ncy, i, j, k); }
    void edge_ijk(int axis, int n, int& i, int& j, int& k) const {
        inv_ijk(n, edge_dim(axis, 0), edge_dim(axis, 1), i, j, k);
    }
    void surface_ijk(int axis, int n, int& i, int& j, int& k) const {
        inv_ijk(n, surface_dim(axis, 0), surface_dim(axis, 1), i, j, k);
    }
    // The seven mirror images of the edge (i, j, k) along `axis`, or of the
    // surface (i, j, k) normal to it, reflected about the grid's centre, in
    // the order x, y, xy, z, xz, yz, xyz (the bit mask m + 1 of the
    // reflected axes). An index that counts cells reflects to c-1-n, one that
    // counts node planes to c-n (c the cells along that axis): an edge counts
    // cells along its own axis, a surface node planes along its normal.
    void edge_mirrors(int axis, int i, int j, int k, int* out) const {
        mirrors(axis, i, j, k, true, out);
    }
    void surface_mirrors(int axis, int i, int j, int k, int* out) const {
        mirrors(axis, i, j, k, false, out);
    }
    // The four surfaces around the edge (i, j, k) along axis (some fall
    // outside the grid on its boundary; callers check the position): along
    // z, X(j-1), X(j), Y(i), Y(i-1); along x, Y(k-1), Y(k), Z(j-1), Z(j);
    // along y, X(k-1), X(k), Z(i), Z(i-1).
    void edge_surfaces(int axis, int i, int j, int k, int* s) const {
        if (axis == 2) {
            s[0] = surface_index(0, i, j - 1, k);
            s[1] = surface_index(0, i, j, k);
            s[2] = surface_index(1, i, j, k);
            s[3] = surface_index(1, i - 1, j, k);
        } else if (axis == 0) {
            s[0] = surface_index(1, i, j, k - 1);
            s[1] = surface_index(1, i, j, k);
            s[2] = surface_index(2, i, j - 1, k);
            s[3] = surface_index(2, i, j, k);
        } else {
            s[0] = surface_index(0, i, j, k - 1);
            s[1] = surface_index(0, i, j, k);
            s[2] = surface_index(2, i, j, k);
            s[3] = surface_index(2, i - 1, j, k);
        }
    }

private:
    // `edge`: the images of an edge along `axis`, else of a surface normal to it.
    void mirrors(int axis, int i, int j, int k, bool edge, int* out) const {
        const int n[3] = {i, j, k};
        int m[3];
        for (int d = 0; d < 3; ++d) {
            const bool counts_cells = (d == axis) == edge;
            m[d] = cells_along(d) - n[d] - (counts_cells ? 1 : 0);
        }
        auto index = [&](int a, int b, int c) {
            return edge ? edge_index(axis, a, b, c) : surface_index(axis, a, b, c);
        };
        out[0] = index(m[0], j, k);
        out[1] = index(i, m[1], k);
        out[2] = index(m[0], m[1], k);
        out[3] = index(i, j, m[2]);
        out[4] = index(m[0], j, m[2]);
        out[5] = index(i, m[1], m[2]);
        out[6] = index(m[0], m[1], m[2]);
    }
};

// Area of a surface normal to axis, from its record's size.
inline double surface_area(const surface_rec& s, int axis) {
    return s.size[axis == 0 ? 1 : 0] * s.size[axis == 2 ? 1 : 2];
}
