// The records built from the grid: geometry and the start values of the
// physics fields. Order matters: cells before surfaces (the attached volume
// of a surface reads the cell volumes). The geometry files are written from
// the built records by output/ (geometry_files.h).
#include <algorithm>
#include <string>

#include "grid/grid_model.h"
#include "grid/record_builders.h"
#include "kernels/vec.h"

namespace {

// The four cells around an edge: the cells of the edge's own index and of one
// lower index across it, in the order of each family.
void edge_cells(const mesh& m, int axis, int i, int j, int k, int* cell) {
    if (axis == 0) {
        cell[0] = m.icell(i, j, k - 1);
        cell[1] = m.icell(i, j, k);
        cell[2] = m.icell(i, j - 1, k);
        cell[3] = m.icell(i, j - 1, k - 1);
    } else if (axis == 1) {
        cell[0] = m.icell(i, j, k - 1);
        cell[1] = m.icell(i, j, k);
        cell[2] = m.icell(i - 1, j, k);
        cell[3] = m.icell(i - 1, j, k - 1);
    } else {
        cell[0] = m.icell(i, j - 1, k);
        cell[1] = m.icell(i, j, k);
        cell[2] = m.icell(i - 1, j, k);
        cell[3] = m.icell(i - 1, j - 1, k);
    }
}

// The four edges around a surface: along the first axis across it at the
// lower and the upper side of the second, then along the second at the
// upper and the lower side of the first.
void surface_edges(const mesh& m, int axis, int i, int j, int k, int* edge) {
    if (axis == 0) {
        edge[0] = m.edge_index(1, i, j, k);
        edge[1] = m.edge_index(1, i, j, k + 1);
        edge[2] = m.edge_index(2, i, j + 1, k);
        edge[3] = m.edge_index(2, i, j, k);
    } else if (axis == 1) {
        edge[0] = m.edge_index(0, i, j, k);
        edge[1] = m.edge_index(0, i, j, k + 1);
        edge[2] = m.edge_index(2, i + 1, j, k);
        edge[3] = m.edge_index(2, i, j, k);
    } else {
        edge[0] = m.edge_index(0, i, j, k);
        edge[1] = m.edge_index(0, i, j + 1, k);
        edge[2] = m.edge_index(1, i + 1, j, k);
        edge[3] = m.edge_index(1, i, j, k);
    }
}

}  // namespace

std::vector<node_rec> build_nodes(const grid_model& g) {
    std::vector<node_rec> nodes(static_cast<std::size_t>(g.nnodes));
    for (int n = 0; n < g.nnodes; ++n) {
        node_rec& r = nodes[n];
        g.nnodetoijk(n, r.i, r.j, r.k);
        g.node_rc(r.i, r.j, r.k, r.rc);
    }
    return nodes;
}

std::vector<edge_rec> build_edges(const grid_model& g, int axis) {
    std::vector<edge_rec> edges(static_cast<std::size_t>(g.edge_count(axis)));
    for (int n = 0; n < g.edge_count(axis); ++n) {
        edge_rec& e = edges[n];
        g.edge_ijk(axis, n, e.i, e.j, e.k);
        const int i = e.i, j = e.j, k = e.k;
        g.edge_surfaces(axis, i, j, k, e.sur);
        edge_cells(g, axis, i, j, k, e.cell);
        g.edge_rc(axis, i, j, k, e.rc);
        e.len = g.edge_length(axis, i, j, k);
    }
    return edges;
}

// The geometry of the cells.
std::vector<cell_rec> build_cells(const grid_model& g) {
    std::vector<cell_rec> cells(static_cast<std::size_t>(g.ncells));
    for (int n = 0; n < g.ncells; ++n) {
        cell_rec& c = cells[n];
        g.ncelltoijk(n, c.i, c.j, c.k);
        g.cell_size(c.i, c.j, c.k, c.size);
        c.vol = g.cell_vol(c.size, c.i, c.j, c.k);
        g.cell_rc(c.i, c.j, c.k, c.rc);
    }
    return cells;
}

// Reads the cell records (the attached volume): cells first.
std::vector<surface_rec> build_surfaces(const grid_model& g, int axis) {
    std::vector<surface_rec> sur(static_cast<std::size_t>(g.surface_count(axis)));
    for (int n = 0; n < g.surface_count(axis); ++n) {
        surface_rec& s = sur[n];
        g.surface_ijk(axis, n, s.i, s.j, s.k);
        const int i = s.i, j = s.j, k = s.k;
        surface_edges(g, axis, i, j, k, s.edge);
        s.V = g.attached_volume(axis, i, j, k);
        g.surface_rc(axis, i, j, k, s.X);
        g.surface_size(axis, i, j, k, s.size);
        s.S = surface_area(s, axis);
        s.us = 0;
    }
    return sur;
}

std::vector<double> observation_centres(const grid_model& g) {
    std::vector<double> rc(3 * static_cast<std::size_t>(g.ncp));
    for (int n = 0; n < g.ncp; ++n) {
        int i, j, k;
        g.ncellplanetoijk(n, i, j, k);
        for (int a = 0; a < 3; ++a) rc[3 * n + a] = g.cell_rc_plane(i, j, k, a);
    }
    return rc;
}

namespace {
// Frees a record array before its rebuild: the old and the new one are
// never held together.
template <class T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}
}  // namespace

// Every value 0 but the material, the superconductor's (Jc, n) in every
// cell until cell_lin, cell_var and surf_shape mark the others.
void grid_model::start_fields() {
    fld = fields();
    fld = fields_of(*this);
    for (cell_state& c : fld.cells) {
        c.N = N;
        c.Jc = Jc;
    }
}

// The nodes' records are not held: only nodes.txt prints them, from
// build_nodes.
void grid_model::build_records() {
    for (int a = 0; a < 3; ++a) {
        release(edges[a]);
        edges[a] = build_edges(*this, a);
    }
    release(cells);
    cells = build_cells(*this);
    start_fields();
    if (plane == 1) {
        rcp = observation_centres(*this);
        std::fill(B_Jp.begin(), B_Jp.end(), 0.0);
        std::fill(Bp.begin(), Bp.end(), 0.0);
    }
    if (ncxl != 0 || sw.shape == sample_shape::striated_tape ||
        sw.shape == sample_shape::tape_stack)
        cell_lin();
    if (cellvar == 1) cell_var();
    for (int a = 0; a < 3; ++a) {
        release(surfaces[a]);
        surfaces[a] = build_surfaces(*this, a);
    }
    surf_shape();
}
