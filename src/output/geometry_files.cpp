/*
 * Writes the mesh as tab-separated text tables, one row per record under two '#' lines. Each table
 * has its own function, which opens the file, streams the rows through the shared write_line and
 * closes it. The row number n is the record's place in its vector, so it serves as the index into
 * that vector. Cells, edges and surfaces come straight from the grid, while the node list is built
 * for the call.
 */
#include "output/geometry_files.h"

#include <fstream>
#include <string>
#include <vector>

#include "grid/files.h"
#include "grid/grid_model.h"
#include "grid/record_builders.h"

namespace {

// A double zero prints as a plain 0 in the stream's default format.
constexpr double k_none = 0.0;

// One data line of a geometry file: n, i, j, k, the position, the
// cylindrical coordinates (never computed: 0).
void write_line(std::ofstream& o, int n, int i, int j, int k, const double* x, bool trailing_tab) {
    // Ten columns in every case; with trailing_tab the row ends in a tab before its newline, as
    // the cell table has it.
    o << n << "\t" << i << "\t" << j << "\t" << k << "\t" << x[0] << "\t" << x[1] << "\t" << x[2]
      << "\t" << k_none << "\t" << k_none << "\t" << k_none << (trailing_tab ? "\t\n" : "\n");
}

void write_nodes(const std::string& path, const std::vector<node_rec>& nodes) {
    std::ofstream o = open_out(path, false);
    o << "#1\t2\t 3  4  5\t6\t 7\t8\t 9  10\n" << "#n  i  j  k\t x\ty  z  r\t fi  z\n";
    for (size_t n = 0; n < nodes.size(); ++n) {
        const node_rec& r = nodes[n];
        write_line(o, static_cast<int>(n), r.i, r.j, r.k, r.rc, false);
    }
    close_out(o, path);
}

// Appended: clear_files has emptied them at the start of the run.
void write_edges(const std::string& path, const std::vector<edge_rec>& edges) {
    // Opened with true, unlike the other three tables, so a second call in one run would add a
    // second header and table.
    std::ofstream o = open_out(path, true);
    o << "#1\t2\t 3\t4\t 5\t6\t 7\t8  9  10\n" << "#n  i  j  k  x  y  z  r  fi z\n";
    for (size_t n = 0; n < edges.size(); ++n) {
        const edge_rec& e = edges[n];
        write_line(o, static_cast<int>(n), e.i, e.j, e.k, e.rc, false);
    }
    close_out(o, path);
}

void write_cells(const std::string& path, const std::vector<cell_rec>& cells) {
    std::ofstream o = open_out(path, false);
    o << "#1\t2\t 3\t4\t 5\t6\t 7  8  9  10 11 12 13\n" << "#n  i\t j  k  x\ty\t z\tr\t FI z  i  j  k \n";
    for (size_t n = 0; n < cells.size(); ++n) {
        const cell_rec& c = cells[n];
        write_line(o, static_cast<int>(n), c.i, c.j, c.k, c.rc, true);
    }
    close_out(o, path);
}

// The position of a surface is its X member, where nodes, edges and cells use rc.
void write_surfaces(const std::string& path, const std::vector<surface_rec>& sur) {
    std::ofstream o = open_out(path, false);
    o << "#1  2  3  4  5  6  7\t8  9   10\n" << "#n  i  j  k  x  y  z  r  FI  z\n";
    for (size_t n = 0; n < sur.size(); ++n) {
        const surface_rec& s = sur[n];
        write_line(o, static_cast<int>(n), s.i, s.j, s.k, s.X, false);
    }
    close_out(o, path);
}

}  // namespace

void write_geometry_files(const grid_model& g) {
    // Tested first, so that a run without files doesn't build the node list either.
    if (!g.ctx.writes_files()) return;
    const bool entities = g.output.entity_files;
    write_nodes(g.ctx.data_path("nodes.txt"), build_nodes(g));
    if (entities) {
        // The family index is the axis: 0 for x, 1 for y, 2 for z, here and for the surfaces.
        write_edges(g.ctx.data_path("edgesX.txt"), g.edges[0]);
        write_edges(g.ctx.data_path("edgesY.txt"), g.edges[1]);
        write_edges(g.ctx.data_path("edgesZ.txt"), g.edges[2]);
    }
    write_cells(g.ctx.data_path("cells.txt"), g.cells);
    if (entities) {
        write_surfaces(g.ctx.data_path("surfaces_X.txt"), g.surfaces[0]);
        write_surfaces(g.ctx.data_path("surfaces_Y.txt"), g.surfaces[1]);
        write_surfaces(g.ctx.data_path("surfaces_Z.txt"), g.surfaces[2]);
    }
}
