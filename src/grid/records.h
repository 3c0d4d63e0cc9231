// Error types and the entity records of the grid.
//
// A record carries an entity's geometry, fixed after set-up; the values a
// time step changes are in `fields` (grid/fields.h), by the same index.
#pragma once

#include <stdexcept>
#include <string>

// A configuration or input error: reported as one line and exit status 2.
struct config_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure to write or read a data file: reported as one line, exit status 1.
struct io_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A time step whose state is not finite (NaN or infinite) after it was
// computed: reported as one line, exit status 3. Nothing of that step is
// written; the result files keep the steps before it.
struct nonfinite_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct node_rec {
    int i, j, k;
    double rc[3];
};

struct edge_rec {
    int i, j, k;
    int sur[4];
    int cell[4];
    double rc[3];
    double len;
};

// The expansion-sector near lists and distance tables (rijk, dis3, disx,
// disy, disz) are kept outside the record, in `operators`, because all
// surfaces of one expansion sector share them or they are large.
struct surface_rec {
    int i, j, k;
    int edge[4];
    double X[3];
    double size[3];
    double S;
    // The attached volume.
    double V;
    // The transport current's source density per unit current (Y-surfaces),
    // set with the matrices.
    double us;
};

struct cell_rec {
    int i, j, k;
    double rc[3];
    double size[3];
    double vol;
};

struct esector_rec {
    int i, j, k;
    double J[3];
    // Per family (axis 0 x, 1 y, 2 z): the centroid of the sector's
    // surfaces, its superconducting volume and its dipole moment.
    double rc[3][3];
    double vol[3];
    double P[3][3];
};

// One entry of the measured Jc(B, theta) table.
struct jcb_entry {
    double pos, B, theta, Jc, n;
};
