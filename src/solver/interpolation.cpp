// Cell values from the surfaces and edges: each component of a cell vector
// is the mean over the cell's two faces normal to that axis (current
// density, applied potential) or over its four edges along it (T).
#include <cmath>

#include "solver/solver_model.h"

namespace {

// The six faces of a cell: lower and upper along x, y and z.
struct cell_faces {
    const surface_rec &x0, &x1, &y0, &y1, &z0, &z1;
};

inline cell_faces faces_of(const solver_model& c, const cell_rec& r) {
    const int i = r.i, j = r.j, k = r.k;
    return {c.surfaces[0][c.surface_index(0, i, j, k)], c.surfaces[0][c.surface_index(0, i + 1, j, k)],
            c.surfaces[1][c.surface_index(1, i, j, k)], c.surfaces[1][c.surface_index(1, i, j + 1, k)],
            c.surfaces[2][c.surface_index(2, i, j, k)], c.surfaces[2][c.surface_index(2, i, j, k + 1)]};
}

}  // namespace

void solver_model::interJ0_cell(int c, double* J) const {
    const cell_faces fc = faces_of(*this, cells[c]);
    J[0] = 0.5 * (fc.x0.J + fc.x1.J);
    J[1] = 0.5 * (fc.y0.J + fc.y1.J);
    J[2] = 0.5 * (fc.z0.J + fc.z1.J);
}

double solver_model::interJs_cell(int c, int comp) const {
    if (comp != 1) return 0;
    const cell_rec& r = cells[c];
    const surface_rec& y0 = surfaces[1][surface_index(1, r.i, r.j, r.k)];
    const surface_rec& y1 = surfaces[1][surface_index(1, r.i, r.j + 1, r.k)];
    return 0.5 * (y0.us * y0.Is + y1.us * y1.Is);
}

void solver_model::intercell_A(int c, double* A) const {
    const cell_rec& r = cells[c];
    const cell_faces fc = faces_of(*this, r);
    const surface_rec &x0 = fc.x0, &x1 = fc.x1, &y0 = fc.y0, &y1 = fc.y1, &z0 = fc.z0, &z1 = fc.z1;
    A[0] = 0.5 * (x0.Aa + x0.dAa + x1.Aa + x1.dAa);
    A[1] = 0.5 * (y0.Aa + y0.dAa + y1.Aa + y1.dAa);
    A[2] = 0.5 * (z0.Aa + z0.dAa + z1.Aa + z1.dAa);
}

namespace {

// Mean of dT plus mean of T over four edges.
inline double edge_mean(const edge_rec& a, const edge_rec& b, const edge_rec& c,
                        const edge_rec& d) {
    return (a.dT + b.dT + c.dT + d.dT) / 4 + (a.T + b.T + c.T + d.T) / 4;
}

}  // namespace

void solver_model::intercell_T(int c, double* Tc) const {
    const cell_rec& r = cells[c];
    const int i = r.i, j = r.j, k = r.k;
    Tc[0] = edge_mean(edges[0][edge_index(0, i, j, k)], edges[0][edge_index(0, i, j + 1, k)],
                      edges[0][edge_index(0, i, j, k + 1)], edges[0][edge_index(0, i, j + 1, k + 1)]);
    Tc[1] = edge_mean(edges[1][edge_index(1, i, j, k)], edges[1][edge_index(1, i + 1, j, k)],
                      edges[1][edge_index(1, i, j, k + 1)], edges[1][edge_index(1, i + 1, j, k + 1)]);
    Tc[2] = edge_mean(edges[2][edge_index(2, i, j, k)], edges[2][edge_index(2, i + 1, j, k)],
                      edges[2][edge_index(2, i, j + 1, k)], edges[2][edge_index(2, i + 1, j + 1, k)]);
}

void solver_model::interpolation_cell() {
    const int nc = ncells;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int c = 0; c < nc; ++c) {
        cell_rec& r = cells[c];
        interJ_cell(c, r.J);
        // The moment reads the cell's new J.
        magnetic_moment(c, r.m);
        intercell_A(c, r.A_a);
        intercell_T(c, r.T);
        local_loss(c);
    }
}
