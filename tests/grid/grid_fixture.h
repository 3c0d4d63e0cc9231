// A grid state built by hand, for cases the configuration reader refuses on
// purpose (a 1 x 1 x 1 block is one cell thick in every direction) and for
// sector layouts tested without a whole configuration.
#pragma once

#include "driver/class_cube.h"
#include "state_util.h"

namespace sc3d_test {

// Uniform nx x ny x nz block of Lx x Ly x Lz with allocated, empty records.
inline void hand_grid(class_cube& c, int nx, int ny, int nz, double Lx, double Ly, double Lz) {
    c.Lx = Lx;
    c.Ly = Ly;
    c.Lz = Lz;
    c.mesh = 1;
    c.ncxs = c.ncx = nx;
    c.ncy = ny;
    c.ncz = nz;
    c.cx = Lx / nx;
    c.cy = Ly / ny;
    c.cz = Lz / nz;
    c.N = 30;
    c.Jc = 1e8;
    c.Nl = 1;
    c.Jol = 1e4;
    c.nnx = nx + 1;
    c.nny = ny + 1;
    c.nnz = nz + 1;
    c.ncells = nx * ny * nz;
    c.nnodes = c.nnx * c.nny * c.nnz;
    c.nsurx = c.nnx * ny * nz;
    c.nsury = nx * c.nny * nz;
    c.nsurz = nx * ny * c.nnz;
    c.nedgex = nx * c.nny * c.nnz;
    c.nedgey = c.nnx * ny * c.nnz;
    c.nedgez = c.nnx * c.nny * nz;
    c.edges[0].assign(c.nedgex, edge_rec{});
    c.edges[1].assign(c.nedgey, edge_rec{});
    c.edges[2].assign(c.nedgez, edge_rec{});
    c.surfaces[0].assign(c.nsurx, surface_rec{});
    c.surfaces[1].assign(c.nsury, surface_rec{});
    c.surfaces[2].assign(c.nsurz, surface_rec{});
    c.cells.assign(c.ncells, cell_rec{});
    c.fld = fields_of(c);
}

}  // namespace sc3d_test
