// The permanent magnet as a source of the solver: the applied potential and
// field it gives the surfaces and cells where the motion law of the
// excitation (solver/excitation.h) puts it at the present step, and its
// field and potential at a cell for the files.
#pragma once

#include <vector>

#include "kernels/magnet.h"
#include "solver/excitation.h"

class solver_model;

// The magnet's dimensions and constants, for the loop fields of kernels/.
magnet_params magnet_params_of(const solver_model& c);

// Component `dir` of the potential of the magnets `sources` at the centre of
// surface n of family `dir`.
double magnet_potential_at_surface(const solver_model& c, int n, int dir,
                                   const std::vector<magnet_place>& sources);

// The step's applied potential of every surface (dAa, Aa) and the field at
// every cell (Bmx, Bmy, Bmz) from the magnets where the motion law puts them.
void update_magnet_source(solver_model& c);

// Field (radial Bmagr and the components) and potential Aphi of the magnet
// the motion law places, at the centre of `cell`.
void magnet_field_at_cell(const solver_model& c, int cell, double& Bmagr, double& Bmagx,
                          double& Bmagy, double& Bmagz);
void magnet_potential_at_cell(const solver_model& c, int cell, double& Aphi);
