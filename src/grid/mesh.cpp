/*
 * Derives the mesh's entity counts from its cells per axis and sizes the step's value arrays by
 * them, so set_sizes must run before fields_of.
 */
#include "grid/mesh.h"

#include "grid/fields.h"

void mesh::set_sizes(int nx, int ny, int nz, double lx, double ly, double lz) {
    ncx = nx;
    ncy = ny;
    ncz = nz;
    cube = (ncx == 1 || ncy == 1 || ncz == 1) ? 0 : 1;
    cx = lx / ncx;
    cy = ly / ncy;
    cz = lz / ncz;
    ncells = ncx * ncy * ncz;
    nnx = ncx + 1;
    nny = ncy + 1;
    nnz = ncz + 1;
    nnodes = nnx * nny * nnz;
    // For example, 4 x 3 x 1 cells give 5*3*1 = 15 x-surfaces but 4*4*2 = 32 x-edges.
    nsurx = (ncx + 1) * ncy * ncz;
    nsury = ncx * (ncy + 1) * ncz;
    nsurz = ncx * ncy * (ncz + 1);
    nedgex = ncx * (ncy + 1) * (ncz + 1);
    nedgey = (ncx + 1) * ncy * (ncz + 1);
    nedgez = (ncx + 1) * (ncy + 1) * ncz;
}

fields fields_of(const mesh& m) {
    fields f;
    for (int a = 0; a < 3; ++a) {
        // With the counts still at their initial 0, the arrays come out empty.
        f.edges[a].assign(static_cast<std::size_t>(m.edge_count(a)), edge_state{});
        f.surfaces[a].assign(static_cast<std::size_t>(m.surface_count(a)), surface_state{});
    }
    f.cells.assign(static_cast<std::size_t>(m.ncells), cell_state{});
    return f;
}
