// The permanent magnet as a source of the solver: where the motion law puts
// it at the present step, the applied potential and field it gives the
// surfaces and cells, and its field and potential at a cell for the files.
#pragma once

#include "kernels/magnet.h"

class solver_model;

// The magnet's dimensions and constants, for the loop fields of kernels/.
magnet_params magnet_params_of(const solver_model& c);

// Centre (x, y, z) and tilt `alpha` of the magnet at step c.it: the linear
// sweep along z (no tilt), or the first magnet of the wheel.
void magnet_linear_place(const solver_model& c, double& x, double& y, double& z, double& alpha);
void magnet_wheel_place(const solver_model& c, double& x, double& y, double& z, double& alpha);

// Component `dir` of the magnet's vector potential at the centre of surface
// n of family `dir`, in Ax, Ay or Az (the other two 0).
void magnet_potential_at_surface(const solver_model& c, int n, double& Ax, double& Ay,
                                 double& Az, int dir);

// The step's applied potential of every surface (dAa, Aa) and the field at
// every cell (Bmx, Bmy, Bmz) from the magnet where the motion law puts it.
void update_magnet_source(solver_model& c);

// Field (radial Bmagr and the components) and potential Aphi of the magnet
// the motion law places, at the centre of `cell`.
void magnet_field_at_cell(const solver_model& c, int cell, double& Bmagr, double& Bmagx,
                          double& Bmagy, double& Bmagz);
void magnet_potential_at_cell(const solver_model& c, int cell, double& Aphi);
