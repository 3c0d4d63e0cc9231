// Secondary result files of every time step: surface current densities,
// edge changes of T, the field on the observation box, the averages of each
// cell column over the sample thickness, and the expansion-sector table of
// the multipole scheme.
#include <string>
#include <vector>

#include "output/run_view.h"
#include "output/file_headers.h"
#include "output/result_file.h"
#include "output/text_blocks.h"

namespace {

void write_step_label(result_file& out, int it) { out << "#step: " << it - 1 << '\n'; }

// ---- header lines, written once at the start of a fresh run ----

const char* const Jx_head =
    "#1\t2\t3\t4\t5\t\t 6\t\t7\t\t 8 9\t10\n"
    "#n i j k X[0] X[1] X[2] J dJ dAa\n";
const char* const Jy_head =
    "#1\t2\t3 4 5    6    7    8 9\t10\t\t 11  12   13\n"
    "#n i j k X[0] X[1] X[2] J dJ dAa Aa0 snAy us\n";
const char* const Jz_head =
    "#1\t2\t3 4 5    6    7    8 9  10    11\n"
    "#n i j k X[0] X[1] X[2] J dJ av_dA snAz\n";
const char* const dT_head =
    "#1\t2\t\t 3    4    5\n"
    "#n X[0] X[1] X[2] dT\n";
const char* const plane_head =
    "#1 2     3     4 \t\t5   6   7   8  9  10\n"
    "#n rc[x] rc[y] rc[z] BJx BJy BJz Bx By Bz\n";
const char* const cross_plane_head =
    "#1 2 3     4 \t\t5     6\n"
    "#n t rc[x] rc[y] rc[z] Bz\n";
const char* const AV_head =
    "#1 2     3     4 \t\t5  6  7  8  9  10 11 12 13\n"
    "#n rc[x] rc[y] rc[z] Jx Jy Jz Bx By Bz Tx Ty Tz\n";

// ---- the step's block of each file ----

// Columns 1 to 10 of a surface row: index, i j k, centre, J + dJ (the
// current density reached in the step), dJ, and `last` (dAa or dA).
void write_surface_core(result_file& out, int n, int i, int j, int k, const surface_rec& g,
                        const surface_state& s, double last) {
    out << n << '\t' << i << '\t' << j << '\t' << k << '\t' << g.X[0] << '\t' << g.X[1] << '\t'
        << g.X[2] << '\t' << s.J + s.dJ << '\t' << s.dJ << '\t' << last;
}

void write_Jx(const run_view& c) {
    result_file out(c.grid.ctx.data_path("output_Jx.txt"));
    write_step_label(out, c.now.it);
    c.grid.surface_box(0).for_each([&](int i, int j, int k) {
        const int n = c.grid.surface_index(0, i, j, k);
        const surface_rec& s = c.grid.surfaces[0][n];
        const surface_state& v = c.grid.fld.surfaces[0][n];
        write_surface_core(out, n, i, j, k, s, v, v.dAa);
        out << '\n';
    });
    out.close();
}

// With a transport current also the source matrix and its share us.
void write_Jy(const run_view& c) {
    const bool source = c.grid.Ismax != 0;
    result_file out(c.grid.ctx.data_path("output_Jy.txt"));
    write_step_label(out, c.now.it);
    c.grid.surface_box(1).for_each([&](int i, int j, int k) {
        const int n = c.grid.surface_index(1, i, j, k);
        const surface_rec& s = c.grid.surfaces[1][n];
        const surface_state& v = c.grid.fld.surfaces[1][n];
        write_surface_core(out, n, i, j, k, s, v, v.dAa);
        out << '\t' << v.Aa;
        if (source) out << '\t' << c.ops.snA[1][n] << '\t' << s.us;
        out << '\n';
    });
    out.close();
}

void write_Jz(const run_view& c) {
    const bool source = c.grid.Ismax != 0;
    result_file out(c.grid.ctx.data_path("output_Jz.txt"));
    write_step_label(out, c.now.it);
    c.grid.surface_box(2).for_each([&](int i, int j, int k) {
        const int n = c.grid.surface_index(2, i, j, k);
        const surface_rec& s = c.grid.surfaces[2][n];
        const surface_state& v = c.grid.fld.surfaces[2][n];
        write_surface_core(out, n, i, j, k, s, v, v.dA);
        if (source) out << '\t' << c.ops.snA[2][n];
        out << '\n';
    });
    out.close();
}

// One edge family's dT. The two axes across the edge come first and the
// axis along it last, so each layer reads as a map of dT over the plane
// normal to the edges. The layers run along the edge's own axis `ax`, then
// the two axes across it in the order (b, cc), innermost cc; `count` is the
// number of edges along x, y and z.
template <class Number>
void write_dT(const run_view& c, const char* name, int ax, int b, int cc,
              const int (&count)[3], Number number) {
    const std::vector<edge_rec>& edges = c.grid.edges[ax];
    const std::vector<edge_state>& values = c.grid.fld.edges[ax];
    result_file out(c.grid.ctx.data_path(name));
    write_step_label(out, c.now.it);
    const int across0 = ax == 0 ? 1 : 0, across1 = ax == 2 ? 1 : 2;
    int ijk[3];
    for (ijk[ax] = 0; ijk[ax] < count[ax]; ++ijk[ax]) {
        for (ijk[b] = 0; ijk[b] < count[b]; ++ijk[b])
            for (ijk[cc] = 0; ijk[cc] < count[cc]; ++ijk[cc]) {
                const int n = number(ijk[0], ijk[1], ijk[2]);
                const edge_rec& e = edges[n];
                const edge_state& v = values[n];
                out << n << '\t' << e.rc[across0] << '\t' << e.rc[across1] << '\t' << e.rc[ax]
                    << '\t' << v.dT << '\n';
            }
        out << "\n\n";
    }
    out.close();
}

void write_vec3(result_file& out, const std::vector<double>& v, int n) {
    const std::size_t p = 3 * static_cast<std::size_t>(n);
    out << '\t' << v[p] << '\t' << v[p + 1] << '\t' << v[p + 2];
}

void write_plane(const run_view& c) {
    result_file out(c.grid.ctx.data_path("output_plane.txt"));
    write_step_label(out, c.now.it);
    for (int k = 0; k < c.grid.nczp; ++k) {
        for (int j = 0; j < c.grid.ncyp; ++j)
            for (int i = 0; i < c.grid.ncxp; ++i) {
                const int n = c.grid.iplanecell(i, j, k);
                out << n;
                write_vec3(out, c.grid.rcp, n);
                write_vec3(out, c.grid.B_Jp, n);
                write_vec3(out, c.grid.Bp, n);
                out << '\n';
            }
        out << "\n\n";
    }
    out.close();
}

// Not emptied at the start of a run: successive runs (a parameter sweep)
// collect their field profiles in this one file.
void write_cross_plane(const run_view& c) {
    result_file out(c.grid.ctx.data_path("cross_plane.txt"));
    write_step_label(out, c.now.it);
    // The row of the observation box taken is the sample's middle row
    // index, whatever the box's own size.
    const int jm = c.grid.ncy / 2;
    for (int k = 0; k < c.grid.nczp; ++k) {
        for (int j = 0; j < c.grid.ncyp; ++j) {
            if (j != jm) continue;
            for (int i = 0; i < c.grid.ncxp; ++i) {
                const int n = c.grid.iplanecell(i, j, k);
                out << n << '\t' << c.now.t;
                write_vec3(out, c.grid.rcp, n);
                write_vec3(out, c.grid.B_Jp, n);
                write_vec3(out, c.grid.Bp, n);
                out << '\n';
            }
        }
        out << "\n\n";
    }
    out.close();
}

// Tz.txt for a surface plot: the (x, y, value) grid once with rows of
// constant x and once with rows of constant y, so that a plotting tool can
// draw the mesh lines in both directions. `cell(i, j)` gives the bottom-layer
// cell, `value(i, j)` the value written.
template <class Cell, class Value>
void write_Tz(const run_view& cb, int it, Cell cell, Value value) {
    const std::string path = cb.grid.ctx.data_path("Tz.txt");
    result_file out(path);
    write_step_label(out, it);
    for (int i = 0; i < cb.grid.ncx; ++i) {
        for (int j = 0; j < cb.grid.ncy; ++j) {
            const cell_rec& c = cell(i, j);
            out << c.rc[0] << '\t' << c.rc[1] << '\t' << value(i, j) << '\n';
        }
        out << '\n';
    }
    out << '\n';
    for (int j = 0; j < cb.grid.ncy; ++j) {
        for (int i = 0; i < cb.grid.ncx; ++i) {
            const cell_rec& c = cell(i, j);
            out << c.rc[0] << '\t' << c.rc[1] << '\t' << value(i, j) << '\n';
        }
        out << '\n';
    }
    out << "\n\n";
    out.close();
}

}  // namespace

void write_secondary_file_headers(const run_view& c, bool entity_files) {
    if (entity_files) {
        append_text(c.grid.ctx.data_path("output_Jx.txt"), Jx_head);
        append_text(c.grid.ctx.data_path("output_Jy.txt"), Jy_head);
        append_text(c.grid.ctx.data_path("output_Jz.txt"), Jz_head);
        for (const char* name : {"output_dTz.txt", "output_dTx.txt", "output_dTy.txt"})
            append_text(c.grid.ctx.data_path(name), dT_head);
    }
    if (c.grid.plane == 1) {
        append_text(c.grid.ctx.data_path("output_plane.txt"), plane_head);
        append_text(c.grid.ctx.data_path("cross_plane.txt"), cross_plane_head);
    }
    if (c.grid.ncz != 1) append_text(c.grid.ctx.data_path("outputAV.txt"), AV_head);
}

void save_surface(const run_view& c) {
    write_Jx(c);
    write_Jy(c);
    write_Jz(c);
}

void save_edge(const run_view& c) {
    // Z-edges: layers z, then y, x innermost; X-edges: layers x, then z, y;
    // Y-edges: layers y, then z, x.
    const grid_model& g = c.grid;
    write_dT(c, "output_dTz.txt", 2, 1, 0, {g.ncx + 1, g.ncy + 1, g.ncz},
             [&g](int i, int j, int k) { return g.edge_index(2, i, j, k); });
    write_dT(c, "output_dTx.txt", 0, 2, 1, {g.ncx, g.ncy + 1, g.ncz + 1},
             [&g](int i, int j, int k) { return g.edge_index(0, i, j, k); });
    write_dT(c, "output_dTy.txt", 1, 2, 0, {g.ncx + 1, g.ncy, g.ncz + 1},
             [&g](int i, int j, int k) { return g.edge_index(1, i, j, k); });
}

void save_plane(const run_view& c) {
    write_plane(c);
    write_cross_plane(c);
}

void save_AV(const run_view& v) {
    const grid_model& g = v.grid;
    const step_report& r = v.now;
    {
        result_file out(g.ctx.data_path("outputAV.txt"));
        write_step_label(out, v.now.it);
        for (int j = 0; j < g.ncy; ++j)
            for (int i = 0; i < g.ncx; ++i) {
                const int c = g.icell(i, j, 0);
                const std::size_t p = static_cast<std::size_t>(c);
                const cell_rec& e = g.cells[c];
                out << c << '\t' << e.rc[0] << '\t' << e.rc[1] << '\t' << e.rc[2] << '\t'
                    << r.avJx[p] << '\t' << r.avJy[p] << '\t' << r.avJz[p] << '\t'
                    << r.avBx[p] << '\t' << r.avBy[p] << '\t' << r.avBz[p] << '\t'
                    << r.avTx[p] << '\t' << r.avTy[p] << '\t' << r.avTz[p] << '\n';
            }
        out << "\n\n";
        out.close();
    }
    write_Tz(
        v, v.now.it, [&g](int i, int j) -> const cell_rec& { return g.cells[g.icell(i, j, 0)]; },
        [&g, &r](int i, int j) { return r.avTz[static_cast<std::size_t>(g.icell(i, j, 0))]; });
}

void save_Tz(const run_view& v) {
    const grid_model& g = v.grid;
    auto cell = [&g](int i, int j) -> const cell_rec& { return g.cells[g.icell(i, j, 0)]; };
    write_Tz(v, v.now.it, cell, [&g](int i, int j) { return g.fld.cells[g.icell(i, j, 0)].T[2]; });
}

// The expansion sectors as the last sector group of the step left them: the
// mean dJ of each family and the dipole moment of the X family. Truncated
// and rewritten: the file holds the present step only.
void save_sector_table(const run_view& c) {
    result_file out(c.grid.ctx.data_path("sector.txt"), false);
    out << "#1  2  3  4  5    6    7     8  9  10 11 12 13\n"
        << "#n  i  j  k  X[0] X[1] X[2]  Jx Jy Jz Px Py Pz\n";
    for (int n = 0; n < c.ops.nseall; ++n) {
        const esector_rec& e = c.ops.esectors[n];
        out << n << "\t" << e.i << "\t" << e.j << "\t" << e.k << "\t" << e.rc[0][0] << "\t"
            << e.rc[0][1] << "\t" << e.rc[0][2] << "\t" << e.J[0] << "\t" << e.J[1] << "\t" << e.J[2]
            << "\t" << e.P[0][0] << "\t" << e.P[0][1] << "\t" << e.P[0][2] << "\n";
    }
    out.close();
}
