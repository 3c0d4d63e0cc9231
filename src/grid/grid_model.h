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
//   htp, htn step sizes of T of the edges of each axis (htp[axis] > 0, htn[axis] < 0)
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
    // The cell counts are those in effect (ncx = ncxs + ncxl), set with
    // the mesh's sizes; config::ncy and config::ncz are the entries as read.
    using grid_state::ncy;
    using grid_state::ncz;
    // `mesh` in this class's scope is the entry (the node spacing kind); the
    // mesh part of the state is the base ::mesh.
    using config::mesh;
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
    bool has_linear_Jc(const cell_state& c) const { return c.Jc == Jol; }
    bool has_linear_exponent(const cell_state& c) const { return c.N == Nl; }
    bool has_sc_exponent(const cell_state& c) const { return c.N == N; }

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
    // Volume attached to a surface: that of its one cell on the outer faces,
    // the mean of its two cells inside. Reads the cell records (cells first).
    double attached_volume(int axis, int i, int j, int k) const;
    void cell_rc(int i, int j, int k, double* out) const;
    void cell_size(int i, int j, int k, double* out) const;
    double cell_vol(const double* size, int i, int j, int k) const;
    void cell_lin();
    void cell_var();
    void surf_shape();
    double xnode_prc(int i, int j, int k, int axis) const;
    double cell_rc_plane(int i, int j, int k, int axis) const;
    // Builds every record (grid/record_builders.h) and the observation
    // box's centres, then marks the linear material and the shape's cells
    // and surfaces. Writes no file (output/geometry_files.h does).
    void build_records();
    // Sizes `fld` from the mesh, with the start values of a run.
    void start_fields();

    // Numbering of the observation box's cells (plane 1).
    int iplanecell(int i, int j, int k) const { return i + ncxp * (j + k * ncyp); }
    void ncellplanetoijk(int n, int& i, int& j, int& k) const {
        inv_ijk(n, ncxp, ncyp, i, j, k);
    }
};
