// The grid layer of the state: the configuration as read, the grid's sizes,
// records and geometry, and the run context (where results and console lines
// go). Each layer above adds its part of the state and its operations:
// grid_model <- operator_model (matrices/) <- solver_model (solver/) <-
// output_model (output/) <- class_cube (driver/).
//
// Glossary of the terse physics names:
//   T, dT    current vector potential on an edge, and its change within the
//            present time step [A/m]; dT0 is dT at the start of an iteration
//   J, dJ    current density through a surface (normal component) and its
//            change in the step [A/m^2]; Jn = J + dJ (field evaluation)
//   dA       vector-potential change at a surface caused by dJ of all
//            surfaces of the same family
//   Aa, dAa  applied vector potential (field or magnet) and its change
//   dAs      source term of the transport current (Y-surfaces)
//   V        volume attached to a surface; S its area
//   U        dissipation function of a cell at its present current [W/m^3]
//   htpz..   step sizes of T: h, t(=T), p/n (positive/negative), x/y/z edge
//   cmA*     compressed (translation-invariant) vector-potential matrices
//   mA*      full (upper-triangle) vector-potential matrices
//   cmH/mH/eH field kernels: compressed, full, observation box; the three
//            letters name field component, current component, distance axis
//   symm     0 one sector; 1 three shifted sector groups; 2 the same over the
//            lower half of each axis with mirror symmetry
//   rel      material law: 1 constant Jc, 2 Jc(B), 3 table, 4 anisotropic,
//            5 flux flow
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "grid/config.h"
#include "grid/grid_state.h"
#include "grid/records.h"
#include "grid/run_context.h"
#include "grid/switches.h"

class grid_model : public config, public grid_state {
public:
    // The configured Jol and sector layout are the entries as read
    // (config::Jol, ...); these names denote the values in effect.
    using grid_state::Jol;
    using grid_state::nscx;
    using grid_state::nscy;
    using grid_state::nscz;
    using grid_state::shiftx1;
    using grid_state::shiftx2;
    using grid_state::shifty1;
    using grid_state::shifty2;
    using grid_state::shiftz1;
    using grid_state::shiftz2;

    run_context ctx;
    // The physics switches, parsed once from the entries (switches_of) when
    // the configuration is read; a state built by hand sets them itself.
    physics_switches sw;

    // Material of a cell. The Jc updates tell the linear material by the Jc
    // it was given at set-up (Jol); the loss split tells it by the exponent
    // (Nl for the linear material, N for the superconductor). The two tests
    // differ only where a superconducting cell's Jc(B) or n(B) lands exactly
    // on the linear value.
    bool has_linear_Jc(const cell_rec& c) const { return c.Jc == Jol; }
    bool has_linear_exponent(const cell_rec& c) const { return c.N == Nl; }
    bool has_sc_exponent(const cell_rec& c) const { return c.N == N; }

    // =====================================================================
    // grid/: numbering (inline below), geometry, records, files, shapes
    // =====================================================================
    double xnode_rc(int i, int j, int k, int axis) const;
    void node_rc(int i, int j, int k, double* out) const;
    // The geometry of the families, `axis` 0 x, 1 y, 2 z: an edge along the
    // axis, a surface normal to it, at node (i, j, k) of its lower end/corner.
    void edge_rc(int axis, int i, int j, int k, double* out) const;
    double edge_length(int axis, int i, int j, int k) const;
    void surface_rc(int axis, int i, int j, int k, double* out) const;
    void surface_size(int axis, int i, int j, int k, double* out) const;
    // Area of surface n of the family (from its record's size).
    double surface_area(int axis, int n, int i, int j, int k) const;
    // Volume attached to a surface: that of its one cell on the outer faces,
    // the mean of its two cells inside. Reads the cell records (cells first).
    double attached_volume(int axis, int i, int j, int k) const;
    void cell_rc(int i, int j, int k, double* out) const;
    void cell_size(int i, int j, int k, double* out) const;
    double cell_vol(const double* size, int i, int j, int k) const;
    // The four surfaces around edge n of the family along axis, from the
    // indices in its record (some fall outside the grid on its boundary;
    // callers check the position): for the edges along z, X(j-1), X(j),
    // Y(i), Y(i-1); along x, Y(k-1), Y(k), Z(j-1), Z(j); along y, X(k-1),
    // X(k), Z(i), Z(i-1).
    void edge_surfaces(int axis, int n, int& s1, int& s2, int& s3, int& s4) const;
    void cell_lin();
    void cell_var();
    void surf_shape();
    double xnode_prc(int i, int j, int k, int axis) const;
    double cell_rc_plane(int i, int j, int k, int axis) const;
    void save_nodes();
    void save_edges();
    void save_cells();
    void save_surfaces();

    // Cells along axis 0 (x), 1 (y) or 2 (z).
    int cells_along(int axis) const { return axis == 0 ? ncx : (axis == 1 ? ncy : ncz); }
    int nodes_along(int axis) const { return axis == 0 ? nnx : (axis == 1 ? nny : nnz); }
    // Whether the edges along `axis` carry T, the potential the minimisation
    // varies: every family of a 3D block, only the family along the thin axis
    // of a film or a wire (one cell across).
    bool carries_T(int axis) const { return cells_along(axis) == 1 || cube == 1; }
    // Whether the surfaces normal to `axis` carry a current: every family of a
    // 3D block, all but the family along the thin axis of a film or a wire.
    bool carries_J(int axis) const { return cells_along(axis) != 1 || cube == 1; }

    // Numbering: n = i + A*(j + k*B), i fastest. No range checks.
    int inode(int i, int j, int k) const { return i + nnx * (j + k * nny); }
    // The edges along an axis span one cell along it and a node plane across;
    // the surfaces normal to an axis a node plane along it and cells across.
    // Inline with a constant axis in the hot loops.
    int edge_dim(int axis, int d) const { return d == axis ? cells_along(d) : nodes_along(d); }
    int surface_dim(int axis, int d) const { return d == axis ? nodes_along(d) : cells_along(d); }
    int edge_index(int axis, int i, int j, int k) const {
        return i + edge_dim(axis, 0) * (j + k * edge_dim(axis, 1));
    }
    int surface_index(int axis, int i, int j, int k) const {
        return i + surface_dim(axis, 0) * (j + k * surface_dim(axis, 1));
    }
    int icell(int i, int j, int k) const { return i + ncx * (j + k * ncy); }
    int iplanecell(int i, int j, int k) const { return i + ncxp * (j + k * ncyp); }
    static void inv_ijk(int n, int A, int B, int& i, int& j, int& k) {
        k = n / (A * B);
        j = (n - k * A * B) / A;
        i = n - A * (j + k * B);
    }
    void nnodetoijk(int n, int& i, int& j, int& k) const { inv_ijk(n, nnx, nny, i, j, k); }
    void edge_ijk(int axis, int n, int& i, int& j, int& k) const {
        inv_ijk(n, edge_dim(axis, 0), edge_dim(axis, 1), i, j, k);
    }
    void surface_ijk(int axis, int n, int& i, int& j, int& k) const {
        inv_ijk(n, surface_dim(axis, 0), surface_dim(axis, 1), i, j, k);
    }
    void ncelltoijk(int n, int& i, int& j, int& k) const { inv_ijk(n, ncx, ncy, i, j, k); }
    void ncellplanetoijk(int n, int& i, int& j, int& k) const {
        inv_ijk(n, ncxp, ncyp, i, j, k);
    }

};
