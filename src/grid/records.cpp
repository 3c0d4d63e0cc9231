// Geometry set-up: fills the geometric fields of the node, edge, cell and
// surface records, gives the physics fields their start values, and writes
// the geometry files. Order matters: cells before surfaces (the attached
// volume of a surface reads the cell volumes).
#include <fstream>
#include <string>

#include "grid/grid_model.h"
#include "grid/files.h"
#include "kernels/vec.h"

namespace {

// Mirror images in the order x, y, xy, z, xz, yz, xyz. `cell_type` says per
// axis whether the index counts cells (reflects to c-1-n) or node planes
// (reflects to c-n); `num` numbers an index triple of the entity kind.
template <class Num>
void mirrors(int i, int j, int k, const int* c, const bool* cell_type, Num num, int* out) {
    const int mi = cell_type[0] ? c[0] - 1 - i : c[0] - i;
    const int mj = cell_type[1] ? c[1] - 1 - j : c[1] - j;
    const int mk = cell_type[2] ? c[2] - 1 - k : c[2] - k;
    out[0] = num(mi, j, k);
    out[1] = num(i, mj, k);
    out[2] = num(mi, mj, k);
    out[3] = num(i, j, mk);
    out[4] = num(mi, j, mk);
    out[5] = num(i, mj, mk);
    out[6] = num(mi, mj, mk);
}

// One data line of a geometry file: n, i, j, k, the position, the
// (never computed) cylindrical coordinates.
void write_line(std::ofstream& o, int n, int i, int j, int k, const double* x, const double* r,
                bool trailing_tab) {
    o << n << "\t" << i << "\t" << j << "\t" << k << "\t" << x[0] << "\t" << x[1] << "\t" << x[2]
      << "\t" << r[0] << "\t" << r[1] << "\t" << r[2] << (trailing_tab ? "\t\n" : "\n");
}

void write_edges(const std::string& path, const std::vector<edge_rec>& edges) {
    std::ofstream o = open_out(path, true);
    o << "#1\t2\t 3\t4\t 5\t6\t 7\t8  9  10\n" << "#n  i  j  k  x  y  z  r  fi z\n";
    for (size_t n = 0; n < edges.size(); ++n) {
        const edge_rec& e = edges[n];
        write_line(o, static_cast<int>(n), e.i, e.j, e.k, e.rc, e.rec, false);
    }
    close_out(o, path);
}

void write_surfaces(const std::string& path, const std::vector<surface_rec>& sur) {
    std::ofstream o = open_out(path, false);
    o << "#1  2  3  4  5  6  7\t8  9   10\n" << "#n  i  j  k  x  y  z  r  FI  z\n";
    for (size_t n = 0; n < sur.size(); ++n) {
        const surface_rec& s = sur[n];
        write_line(o, static_cast<int>(n), s.i, s.j, s.k, s.X, s.rec, false);
    }
    close_out(o, path);
}

}  // namespace

void grid_model::save_nodes() {
    for (int n = 0; n < nnodes; ++n) {
        node_rec& r = nodes[n];
        nnodetoijk(n, r.i, r.j, r.k);
        node_rc(r.i, r.j, r.k, r.rc);
        r.rec[0] = r.rec[1] = r.rec[2] = 0;
    }
    if (!ctx.writes_files()) return;
    const std::string path = ctx.data_path("nodes.txt");
    std::ofstream o = open_out(path, false);
    o << "#1\t2\t 3  4  5\t6\t 7\t8\t 9  10\n" << "#n  i  j  k\t x\ty  z  r\t fi  z\n";
    for (int n = 0; n < nnodes; ++n) {
        const node_rec& r = nodes[n];
        write_line(o, n, r.i, r.j, r.k, r.rc, r.rec, false);
    }
    close_out(o, path);
}

void grid_model::save_edges() {
    const int c[3] = {ncx, ncy, ncz};
    for (int n = 0; n < nedgex; ++n) {
        edge_rec& e = edges[0][n];
        edge_ijk(0, n, e.i, e.j, e.k);
        const int i = e.i, j = e.j, k = e.k;
        edge_surfaces(0, n, e.sur[0], e.sur[1], e.sur[2], e.sur[3]);
        e.cell[0] = icell(i, j, k - 1);
        e.cell[1] = icell(i, j, k);
        e.cell[2] = icell(i, j - 1, k);
        e.cell[3] = icell(i, j - 1, k - 1);
        const bool ct[3] = {true, false, false};
        mirrors(i, j, k, c, ct, [&](int a, int b, int d) { return edge_index(0, a, b, d); }, e.mirror);
        edge_rc(0, i, j, k, e.rc);
        e.rec[0] = e.rec[1] = e.rec[2] = 0;
        e.len = edge_length(0, i, j, k);
        e.T = e.dT = e.dT0 = 0;
    }
    for (int n = 0; n < nedgey; ++n) {
        edge_rec& e = edges[1][n];
        edge_ijk(1, n, e.i, e.j, e.k);
        const int i = e.i, j = e.j, k = e.k;
        edge_surfaces(1, n, e.sur[0], e.sur[1], e.sur[2], e.sur[3]);
        e.cell[0] = icell(i, j, k - 1);
        e.cell[1] = icell(i, j, k);
        e.cell[2] = icell(i - 1, j, k);
        e.cell[3] = icell(i - 1, j, k - 1);
        const bool ct[3] = {false, true, false};
        mirrors(i, j, k, c, ct, [&](int a, int b, int d) { return edge_index(1, a, b, d); }, e.mirror);
        edge_rc(1, i, j, k, e.rc);
        e.rec[0] = e.rec[1] = e.rec[2] = 0;
        e.len = edge_length(1, i, j, k);
        e.T = e.dT = e.dT0 = 0;
    }
    for (int n = 0; n < nedgez; ++n) {
        edge_rec& e = edges[2][n];
        edge_ijk(2, n, e.i, e.j, e.k);
        const int i = e.i, j = e.j, k = e.k;
        edge_surfaces(2, n, e.sur[0], e.sur[1], e.sur[2], e.sur[3]);
        e.cell[0] = icell(i, j - 1, k);
        e.cell[1] = icell(i, j, k);
        e.cell[2] = icell(i - 1, j, k);
        e.cell[3] = icell(i - 1, j - 1, k);
        const bool ct[3] = {false, false, true};
        mirrors(i, j, k, c, ct, [&](int a, int b, int d) { return edge_index(2, a, b, d); }, e.mirror);
        edge_rc(2, i, j, k, e.rc);
        e.rec[0] = e.rec[1] = e.rec[2] = 0;
        e.len = edge_length(2, i, j, k);
        e.T = e.dT = e.dT0 = 0;
    }
    // Appended: clear_files has emptied them at the start of the run.
    if (!output.entity_files || !ctx.writes_files()) return;
    write_edges(ctx.data_path("edgesX.txt"), edges[0]);
    write_edges(ctx.data_path("edgesY.txt"), edges[1]);
    write_edges(ctx.data_path("edgesZ.txt"), edges[2]);
}

void grid_model::save_cells() {
    for (int n = 0; n < ncells; ++n) {
        cell_rec& c = cells[n];
        ncelltoijk(n, c.i, c.j, c.k);
        cell_size(c.i, c.j, c.k, c.size);
        c.vol = cell_vol(c.size, c.i, c.j, c.k);
        cell_rc(c.i, c.j, c.k, c.rc);
        c.rec[0] = c.rec[1] = c.rec[2] = 0;
        for (double* v : {c.J, c.eJ, c.B_J, c.B, c.pB, c.A_a, c.T, c.m, c.E})
            v[0] = v[1] = v[2] = 0;
        c.loss = 0;
        c.U = 0;
        c.N = N;
        c.Jc = Jc;
    }
    if (plane == 1) {
        for (int n = 0; n < ncp; ++n) {
            int i, j, k;
            ncellplanetoijk(n, i, j, k);
            for (int a = 0; a < 3; ++a) {
                rcp[3 * n + a] = cell_rc_plane(i, j, k, a);
                B_Jp[3 * n + a] = 0;
                Bp[3 * n + a] = 0;
            }
        }
    }
    if (ncxl != 0 || sw.shape == sample_shape::striated_tape ||
        sw.shape == sample_shape::tape_stack)
        cell_lin();
    if (cellvar == 1) cell_var();

    if (!ctx.writes_files()) return;
    const std::string path = ctx.data_path("cells.txt");
    std::ofstream o = open_out(path, false);
    o << "#1\t2\t 3\t4\t 5\t6\t 7  8  9  10 11 12 13\n" << "#n  i\t j  k  x\ty\t z\tr\t FI z  i  j  k \n";
    for (int n = 0; n < ncells; ++n) {
        const cell_rec& c = cells[n];
        write_line(o, n, c.i, c.j, c.k, c.rc, c.rec, true);
    }
    close_out(o, path);
}

void grid_model::save_surfaces() {
    const int c[3] = {ncx, ncy, ncz};
    auto start_values = [](surface_rec& s) {
        s.rec[0] = s.rec[1] = s.rec[2] = 0;
        s.J = s.dJ = s.Aa = s.dAa = s.dA = 0;
        s.us = s.Is = s.dIs = s.dAs = 0;
    };
    for (int n = 0; n < nsurx; ++n) {
        surface_rec& s = surfaces[0][n];
        surface_ijk(0, n, s.i, s.j, s.k);
        const int i = s.i, j = s.j, k = s.k;
        s.edge[0] = edge_index(1, i, j, k);
        s.edge[1] = edge_index(1, i, j, k + 1);
        s.edge[2] = edge_index(2, i, j + 1, k);
        s.edge[3] = edge_index(2, i, j, k);
        const bool ct[3] = {false, true, true};
        mirrors(i, j, k, c, ct, [&](int a, int b, int d) { return surface_index(0, a, b, d); }, s.mirror);
        s.V = attached_volume(0, i, j, k);
        surface_rc(0, i, j, k, s.X);
        surface_size(0, i, j, k, s.size);
        s.S = surface_area(0, n, i, j, k);
        start_values(s);
    }
    for (int n = 0; n < nsury; ++n) {
        surface_rec& s = surfaces[1][n];
        surface_ijk(1, n, s.i, s.j, s.k);
        const int i = s.i, j = s.j, k = s.k;
        s.edge[0] = edge_index(0, i, j, k);
        s.edge[1] = edge_index(0, i, j, k + 1);
        s.edge[2] = edge_index(2, i + 1, j, k);
        s.edge[3] = edge_index(2, i, j, k);
        const bool ct[3] = {true, false, true};
        mirrors(i, j, k, c, ct, [&](int a, int b, int d) { return surface_index(1, a, b, d); }, s.mirror);
        s.V = attached_volume(1, i, j, k);
        surface_rc(1, i, j, k, s.X);
        surface_size(1, i, j, k, s.size);
        s.S = surface_area(1, n, i, j, k);
        start_values(s);
    }
    for (int n = 0; n < nsurz; ++n) {
        surface_rec& s = surfaces[2][n];
        surface_ijk(2, n, s.i, s.j, s.k);
        const int i = s.i, j = s.j, k = s.k;
        s.edge[0] = edge_index(0, i, j, k);
        s.edge[1] = edge_index(0, i, j + 1, k);
        s.edge[2] = edge_index(1, i + 1, j, k);
        s.edge[3] = edge_index(1, i, j, k);
        const bool ct[3] = {true, true, false};
        mirrors(i, j, k, c, ct, [&](int a, int b, int d) { return surface_index(2, a, b, d); }, s.mirror);
        s.V = attached_volume(2, i, j, k);
        surface_rc(2, i, j, k, s.X);
        surface_size(2, i, j, k, s.size);
        s.S = surface_area(2, n, i, j, k);
        start_values(s);
    }
    surf_shape();
    if (!output.entity_files || !ctx.writes_files()) return;
    write_surfaces(ctx.data_path("surfaces_X.txt"), surfaces[0]);
    write_surfaces(ctx.data_path("surfaces_Y.txt"), surfaces[1]);
    write_surfaces(ctx.data_path("surfaces_Z.txt"), surfaces[2]);
}
