// The per-entity state of a time step: the values a step changes, by
// entity, beside the mesh that holds the geometry of the same entities.
//
// `fields` is sized from a mesh (`fields_of`): one value record per edge,
// surface and cell, in the mesh's numbering, the edge and surface families
// indexed by axis (0 x, 1 y, 2 z) as the mesh's are. A second mesh (a
// coarser level, a rank's part of the grid) makes a second `fields`.
//
// Each record is a few doubles, contiguous per family: the hot loops of the
// minimisation read the values of neighbouring entities together and the
// geometry (sizes, volumes, indices) from the mesh's records apart.
#pragma once

#include <array>
#include <vector>

struct mesh;

// An edge: the current vector potential T the steps commit, its change dT
// in the step in progress, and dT0, dT at the start of an iteration.
struct edge_state {
    double T, dT, dT0;
};

// A surface: the normal current density J and its change dJ in the step,
// Jn = J + dJ for the field sums, the applied vector potential Aa and its
// change dAa, the change dA of the vector potential from dJ of its family,
// the transport current Is and its change dIs, and the transport current's
// source term dAs (Y-surfaces).
struct surface_state {
    double J, dJ, Jn;
    double Aa, dAa, dA;
    double Is, dIs;
    double dAs;
};

// A cell: the current density J and its interpolated eJ, the loss, the
// field of the currents B_J and in all B, the field's angle theta, pB, the
// applied vector potential A_a, the material (critical current density Jc,
// Jcpar for the anisotropic law, the exponent N), the cell means of T, the
// moment m, the dissipation U, the electric field E and the transport
// current's source density Js.
struct cell_state {
    double J[3];
    double eJ[3];
    double loss;
    double B_J[3];
    double B[3];
    double theta;
    double pB[3];
    double A_a[3];
    double Jc;
    double Jcpar;
    double N;
    double T[3];
    double m[3];
    double U;
    double E[3];
    double Js[3];
};

struct fields {
    std::array<std::vector<edge_state>, 3> edges;
    std::array<std::vector<surface_state>, 3> surfaces;
    std::vector<cell_state> cells;
};

// The fields of mesh `m`, every value 0.
fields fields_of(const mesh& m);
