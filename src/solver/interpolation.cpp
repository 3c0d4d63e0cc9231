// Cell values from the surfaces and edges: each component of a cell vector
// is the mean over the cell's two faces normal to that axis (current
// density, applied potential) or over its four edges along it (T).
#include <cmath>

#include "solver/cell_values.h"
#include "solver/solver_model.h"

namespace {

// The six faces of a cell: lower and upper along x, y and z.
struct cell_faces {
    const surface_state &x0, &x1, &y0, &y1, &z0, &z1;
};

inline cell_faces faces_of(const solver_model& c, const cell_rec& r) {
    const int i = r.i, j = r.j, k = r.k;
    const auto& s = c.fld.surfaces;
    return {s[0][c.surface_index(0, i, j, k)], s[0][c.surface_index(0, i + 1, j, k)],
            s[1][c.surface_index(1, i, j, k)], s[1][c.surface_index(1, i, j + 1, k)],
            s[2][c.surface_index(2, i, j, k)], s[2][c.surface_index(2, i, j, k + 1)]};
}

}  // namespace

void cell_committed_J(const solver_model& c, int cell, double* J) {
    const cell_faces fc = faces_of(c, c.cells[cell]);
    J[0] = 0.5 * (fc.x0.J + fc.x1.J);
    J[1] = 0.5 * (fc.y0.J + fc.y1.J);
    J[2] = 0.5 * (fc.z0.J + fc.z1.J);
}

double cell_source_J(const solver_model& c, int cell, int comp) {
    if (comp != 1) return 0;
    const cell_rec& r = c.cells[cell];
    const int s0 = c.surface_index(1, r.i, r.j, r.k), s1 = c.surface_index(1, r.i, r.j + 1, r.k);
    const surface_state& y0 = c.fld.surfaces[1][s0];
    const surface_state& y1 = c.fld.surfaces[1][s1];
    return 0.5 * (c.surfaces[1][s0].us * y0.Is + c.surfaces[1][s1].us * y1.Is);
}

void cell_applied_A(const solver_model& c, int cell, double* A) {
    const cell_rec& r = c.cells[cell];
    const cell_faces fc = faces_of(c, r);
    const surface_state &x0 = fc.x0, &x1 = fc.x1, &y0 = fc.y0, &y1 = fc.y1, &z0 = fc.z0, &z1 = fc.z1;
    A[0] = 0.5 * (x0.Aa + x0.dAa + x1.Aa + x1.dAa);
    A[1] = 0.5 * (y0.Aa + y0.dAa + y1.Aa + y1.dAa);
    A[2] = 0.5 * (z0.Aa + z0.dAa + z1.Aa + z1.dAa);
}

namespace {

// Mean of dT plus mean of T over four edges.
inline double edge_mean(const edge_state& a, const edge_state& b, const edge_state& c,
                        const edge_state& d) {
    return (a.dT + b.dT + c.dT + d.dT) / 4 + (a.T + b.T + c.T + d.T) / 4;
}

}  // namespace

void cell_T(const solver_model& c, int cell, double* Tc) {
    const cell_rec& r = c.cells[cell];
    const int i = r.i, j = r.j, k = r.k;
    const auto& e = c.fld.edges;
    Tc[0] = edge_mean(e[0][c.edge_index(0, i, j, k)], e[0][c.edge_index(0, i, j + 1, k)],
                      e[0][c.edge_index(0, i, j, k + 1)], e[0][c.edge_index(0, i, j + 1, k + 1)]);
    Tc[1] = edge_mean(e[1][c.edge_index(1, i, j, k)], e[1][c.edge_index(1, i + 1, j, k)],
                      e[1][c.edge_index(1, i, j, k + 1)], e[1][c.edge_index(1, i + 1, j, k + 1)]);
    Tc[2] = edge_mean(e[2][c.edge_index(2, i, j, k)], e[2][c.edge_index(2, i + 1, j, k)],
                      e[2][c.edge_index(2, i, j + 1, k)], e[2][c.edge_index(2, i + 1, j + 1, k)]);
}

void cells_E(const solver_model& c, std::vector<double>& E) {
    const int nc = c.ncells;
    E.resize(4 * static_cast<std::size_t>(nc));
    double* __restrict e = E.data();
#pragma omp parallel for schedule(static) num_threads(c.threads)
    for (int n = 0; n < nc; ++n) {
        const cell_state& r = c.fld.cells[n];
        double J[3];
        c.interJ_cell(n, J);
        double* en = e + 4 * static_cast<std::size_t>(n);
        c.electric_field(J, n, r.N, r.Jc, r.B, en);
        en[3] = en[0] * J[0] + en[1] * J[1] + en[2] * J[2];
    }
}

void interpolate_cells(solver_model& c) {
    const int nc = c.ncells;
#pragma omp parallel for schedule(static) num_threads(c.threads)
    for (int n = 0; n < nc; ++n) {
        cell_state& r = c.fld.cells[n];
        c.interJ_cell(n, r.J);
        // The moment reads the cell's new J.
        c.magnetic_moment(n, r.m);
        cell_applied_A(c, n, r.A_a);
        cell_T(c, n, r.T);
        c.local_loss(n);
    }
}
