// Cell values from the surfaces and edges: each component of a cell vector
// is the mean over the cell's two faces normal to that axis (current
// density, applied potential) or over its four edges along it (T). The
// present current density of a cell, read for every trial step, is
// solver_model::interJ_cell (inline).
#pragma once

#include <vector>

class solver_model;

// J of the cell at the start of the step (the faces' J, without dJ).
void cell_committed_J(const solver_model& c, int cell, double* J);
// Component `comp` of the transport current's source density in the cell
// (only y is nonzero).
double cell_source_J(const solver_model& c, int cell, int comp);
// The applied potential Aa + dAa of the cell.
void cell_applied_A(const solver_model& c, int cell, double* A);
// T + dT of the cell, the mean over its four edges along each axis.
void cell_T(const solver_model& c, int cell, double* T);
// E(J) and E(J).J of every cell's present J, source included (4 per cell:
// Ex, Ey, Ez, E.J; resized to fit), by the law.
void cells_E(const solver_model& c, std::vector<double>& E);
// Every cell's J, moment, applied potential, T and local loss.
void interpolate_cells(solver_model& c);
