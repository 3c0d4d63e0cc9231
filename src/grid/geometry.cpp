// Grid geometry: node coordinates for both meshes and the positions, sizes,
// lengths, areas and volumes that follow from them. Every derived quantity
// goes through xnode_rc, so a graded mesh (mesh 2 or 3) or a tape stack changes only that
// one function.
#include "grid/grid_model.h"
#include "grid/edge_grading.h"
#include "grid/film_front.h"
#include "kernels/vec.h"

double grid_model::xnode_rc(int i, int j, int k, int axis) const {
    // Mesh 3 grades x only; y and z are those of the uniform mesh.
    if (sw.mesh == mesh_kind::graded_edges && axis == 0)
        return edge_graded_node(i, ncx, Lx, graded_edge_share(film_front_depth(*this), ncx, Lx));
    if (sw.mesh == mesh_kind::uniform || sw.mesh == mesh_kind::graded_edges) {
        if (axis == 0) return i * cx;
        if (axis == 1) return j * cy;
        if (axis == 2) {
            if (sw.shape == sample_shape::tape_stack) {
                // Tape stack: nczt cells per tape, one cell of height dgap
                // between tapes (every (nczt+1)-th layer).
                const int m = k / (nczt + 1);
                return m * dgap + (k - m) * dtape / nczt;
            }
            return k * cz;
        }
        return 0;
    }
    if (sw.mesh == mesh_kind::graded_x) {
        if (axis == 1) return j * Ly / ncy;
        if (axis == 2) return k * Lz / ncz;
        if (axis != 0) return 0;
        // Graded x: the superconductor (width w, nscx cells) is split in two
        // halves around a central linear region of ncxl cells over Llx.
        if (i == 0 || Lx == 0) return 0;
        const double w = Lx - Llx;
        const int h = nscx / 2, l = ncxl;
        if (i <= h) return i * w / nscx;
        if (i <= h + l) return (i - h) * Llx / l + w / 2;
        if (i == ncx) return Lx;
        return (i - h - l) * w / nscx + w / 2 + Llx;
    }
    return 0;
}

void grid_model::node_rc(int i, int j, int k, double* out) const {
    for (int a = 0; a < 3; ++a) out[a] = xnode_rc(i, j, k, a);
}

// The node one step along `axis` from (i, j, k), as offsets.
namespace {
int unit_step(int axis, int d) { return axis == d ? 1 : 0; }
}  // namespace

void grid_model::edge_rc(int axis, int i, int j, int k, double* out) const {
    const int di = unit_step(axis, 0), dj = unit_step(axis, 1), dk = unit_step(axis, 2);
    for (int a = 0; a < 3; ++a) out[a] = (xnode_rc(i, j, k, a) + xnode_rc(i + di, j + dj, k + dk, a)) / 2;
}

double grid_model::edge_length(int axis, int i, int j, int k) const {
    return xnode_rc(i + unit_step(axis, 0), j + unit_step(axis, 1), k + unit_step(axis, 2), axis) -
           xnode_rc(i, j, k, axis);
}

// The centre of the face: the mean of its four corners, summed in the order
// (i,j,k), (i,j,k+1), (i,j+1,k), (i,j+1,k+1) for x; (i,j,k), (i,j,k+1),
// (i+1,j,k), (i+1,j,k+1) for y; (i,j,k), (i+1,j,k), (i,j+1,k), (i+1,j+1,k)
// for z (the order fixes the rounding).
void grid_model::surface_rc(int axis, int i, int j, int k, double* out) const {
    // the two in-plane steps, in the summation order above
    const int u = axis == 0 ? 2 : (axis == 1 ? 2 : 0);
    const int v = axis == 0 ? 1 : (axis == 1 ? 0 : 1);
    const int ui = unit_step(u, 0), uj = unit_step(u, 1), uk = unit_step(u, 2);
    const int vi = unit_step(v, 0), vj = unit_step(v, 1), vk = unit_step(v, 2);
    for (int a = 0; a < 3; ++a)
        out[a] = (xnode_rc(i, j, k, a) + xnode_rc(i + ui, j + uj, k + uk, a) +
                  xnode_rc(i + vi, j + vj, k + vk, a) +
                  xnode_rc(i + ui + vi, j + uj + vj, k + uk + vk, a)) / 4;
}

namespace {

// Extent of a surface element along its normal at node plane n of an axis
// with c cells: one full cell at the outer faces, the mean of the two
// neighbouring cells inside (the surface carries the current of half of each).
template <class F>
double normal_extent(int n, int c, F x) {
    if (n == 0) return x(1) - x(0);
    if (n == c) return x(c) - x(c - 1);
    return 0.5 * (x(n) - x(n - 1)) + 0.5 * (x(n + 1) - x(n));
}

}  // namespace

void grid_model::surface_size(int axis, int i, int j, int k, double* out) const {
    const int n[3] = {i, j, k};
    for (int d = 0; d < 3; ++d) {
        if (d == axis) {
            out[d] = normal_extent(n[d], cells_along(d), [&](int q) {
                int m[3] = {i, j, k};
                m[d] = q;
                return xnode_rc(m[0], m[1], m[2], d);
            });
        } else {
            out[d] = xnode_rc(i + unit_step(d, 0), j + unit_step(d, 1), k + unit_step(d, 2), d) -
                     xnode_rc(i, j, k, d);
        }
    }
}

double grid_model::attached_volume(int axis, int i, int j, int k) const {
    int lo[3] = {i, j, k}, hi[3] = {i, j, k};
    const int n = lo[axis], c = cells_along(axis);
    if (n == 0) {
        hi[axis] = 0;
        return cells[icell(hi[0], hi[1], hi[2])].vol;
    }
    if (n == c) {
        lo[axis] = c - 1;
        return cells[icell(lo[0], lo[1], lo[2])].vol;
    }
    lo[axis] = n - 1;
    return 0.5 * (cells[icell(lo[0], lo[1], lo[2])].vol + cells[icell(hi[0], hi[1], hi[2])].vol);
}

void grid_model::cell_rc(int i, int j, int k, double* out) const {
    for (int a = 0; a < 3; ++a) {
        double s = 0;
        for (int dk = 0; dk < 2; ++dk)
            for (int dj = 0; dj < 2; ++dj)
                for (int di = 0; di < 2; ++di) s += xnode_rc(i + di, j + dj, k + dk, a);
        out[a] = s / 8;
    }
}

void grid_model::cell_size(int i, int j, int k, double* out) const {
    out[0] = xnode_rc(i + 1, j, k, 0) - xnode_rc(i, j, k, 0);
    out[1] = xnode_rc(i, j + 1, k, 1) - xnode_rc(i, j, k, 1);
    out[2] = xnode_rc(i, j, k + 1, 2) - xnode_rc(i, j, k, 2);
}

double grid_model::cell_vol(const double* size, int, int, int) const { return vol(size); }
