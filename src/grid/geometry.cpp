// Grid geometry: node coordinates for both meshes and the positions, sizes,
// lengths, areas and volumes that follow from them. Every derived quantity
// goes through xnode_rc, so a graded mesh (mesh 2 or 3) or a tape stack changes only that
// one function.
#include "grid/grid_model.h"
#include "grid/edge_grading.h"
#include "kernels/vec.h"

double grid_model::xnode_rc(int i, int j, int k, int axis) const {
    // Mesh 3 grades x only; y and z are those of the uniform mesh.
    if (sw.mesh == mesh_kind::graded_edges && axis == 0) return edge_graded_node(i, ncx, Lx);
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

void grid_model::edgeX_rc(int i, int j, int k, double* out) const {
    for (int a = 0; a < 3; ++a) out[a] = (xnode_rc(i, j, k, a) + xnode_rc(i + 1, j, k, a)) / 2;
}
void grid_model::edgeY_rc(int i, int j, int k, double* out) const {
    for (int a = 0; a < 3; ++a) out[a] = (xnode_rc(i, j, k, a) + xnode_rc(i, j + 1, k, a)) / 2;
}
void grid_model::edgeZ_rc(int i, int j, int k, double* out) const {
    for (int a = 0; a < 3; ++a) out[a] = (xnode_rc(i, j, k, a) + xnode_rc(i, j, k + 1, a)) / 2;
}

double grid_model::edgeX_lenght(int i, int j, int k) const {
    return xnode_rc(i + 1, j, k, 0) - xnode_rc(i, j, k, 0);
}
double grid_model::edgeY_lenght(int i, int j, int k) const {
    return xnode_rc(i, j + 1, k, 1) - xnode_rc(i, j, k, 1);
}
double grid_model::edgeZ_lenght(int i, int j, int k) const {
    return xnode_rc(i, j, k + 1, 2) - xnode_rc(i, j, k, 2);
}

void grid_model::surfacex_rc(int i, int j, int k, double* out) const {
    for (int a = 0; a < 3; ++a)
        out[a] = (xnode_rc(i, j, k, a) + xnode_rc(i, j, k + 1, a) + xnode_rc(i, j + 1, k, a) +
                  xnode_rc(i, j + 1, k + 1, a)) / 4;
}
void grid_model::surfacey_rc(int i, int j, int k, double* out) const {
    for (int a = 0; a < 3; ++a)
        out[a] = (xnode_rc(i, j, k, a) + xnode_rc(i, j, k + 1, a) + xnode_rc(i + 1, j, k, a) +
                  xnode_rc(i + 1, j, k + 1, a)) / 4;
}
void grid_model::surfacez_rc(int i, int j, int k, double* out) const {
    for (int a = 0; a < 3; ++a)
        out[a] = (xnode_rc(i, j, k, a) + xnode_rc(i + 1, j, k, a) + xnode_rc(i, j + 1, k, a) +
                  xnode_rc(i + 1, j + 1, k, a)) / 4;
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

void grid_model::surfaceX_size(int i, int j, int k, double* out) const {
    out[0] = normal_extent(i, ncx, [&](int q) { return xnode_rc(q, j, k, 0); });
    out[1] = xnode_rc(i, j + 1, k, 1) - xnode_rc(i, j, k, 1);
    out[2] = xnode_rc(i, j, k + 1, 2) - xnode_rc(i, j, k, 2);
}
void grid_model::surfaceY_size(int i, int j, int k, double* out) const {
    out[0] = xnode_rc(i + 1, j, k, 0) - xnode_rc(i, j, k, 0);
    out[1] = normal_extent(j, ncy, [&](int q) { return xnode_rc(i, q, k, 1); });
    out[2] = xnode_rc(i, j, k + 1, 2) - xnode_rc(i, j, k, 2);
}
void grid_model::surfaceZ_size(int i, int j, int k, double* out) const {
    out[0] = xnode_rc(i + 1, j, k, 0) - xnode_rc(i, j, k, 0);
    out[1] = xnode_rc(i, j + 1, k, 1) - xnode_rc(i, j, k, 1);
    out[2] = normal_extent(k, ncz, [&](int q) { return xnode_rc(i, j, q, 2); });
}

double grid_model::surX_S(int n, int, int, int) const { return surX[n].size[1] * surX[n].size[2]; }
double grid_model::surY_S(int n, int, int, int) const { return surY[n].size[0] * surY[n].size[2]; }
double grid_model::surZ_S(int n, int, int, int) const { return surZ[n].size[0] * surZ[n].size[1]; }

// Volume attached to a surface: that of its one cell on the outer faces,
// the mean of its two cells inside. Reads the cell records (cells first).
double grid_model::vol_infX(int i, int j, int k) const {
    if (i == 0) return cells[icell(0, j, k)].vol;
    if (i == ncx) return cells[icell(ncx - 1, j, k)].vol;
    return 0.5 * (cells[icell(i - 1, j, k)].vol + cells[icell(i, j, k)].vol);
}
double grid_model::vol_infY(int i, int j, int k) const {
    if (j == 0) return cells[icell(i, 0, k)].vol;
    if (j == ncy) return cells[icell(i, ncy - 1, k)].vol;
    return 0.5 * (cells[icell(i, j - 1, k)].vol + cells[icell(i, j, k)].vol);
}
double grid_model::vol_infZ(int i, int j, int k) const {
    if (k == 0) return cells[icell(i, j, 0)].vol;
    if (k == ncz) return cells[icell(i, j, ncz - 1)].vol;
    return 0.5 * (cells[icell(i, j, k - 1)].vol + cells[icell(i, j, k)].vol);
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

// The four surfaces around an edge, from the indices stored in its record
// (some fall outside the grid on its boundary; callers check the position).
void grid_model::edgeZtosurXY(int n, int& s1, int& s2, int& s3, int& s4) const {
    const edge_rec& e = edgesZ[n];
    s1 = ijktonsurX(e.i, e.j - 1, e.k);
    s2 = ijktonsurX(e.i, e.j, e.k);
    s3 = ijktonsurY(e.i, e.j, e.k);
    s4 = ijktonsurY(e.i - 1, e.j, e.k);
}
void grid_model::edgeXtosurYZ(int n, int& s1, int& s2, int& s3, int& s4) const {
    const edge_rec& e = edgesX[n];
    s1 = ijktonsurY(e.i, e.j, e.k - 1);
    s2 = ijktonsurY(e.i, e.j, e.k);
    s3 = ijktonsurZ(e.i, e.j - 1, e.k);
    s4 = ijktonsurZ(e.i, e.j, e.k);
}
void grid_model::edgeYtosurXZ(int n, int& s1, int& s2, int& s3, int& s4) const {
    const edge_rec& e = edgesY[n];
    s1 = ijktonsurX(e.i, e.j, e.k - 1);
    s2 = ijktonsurX(e.i, e.j, e.k);
    s3 = ijktonsurZ(e.i, e.j, e.k);
    s4 = ijktonsurZ(e.i - 1, e.j, e.k);
}
