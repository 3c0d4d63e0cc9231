// The part of the loss's estimated error that the grid leaves, where a flux
// front of known depth sets it and the model was measured: a film one cell
// thick of the endless tape (shape 5, constant Jc) carrying a transport
// current or in a field normal to it, not both. The loss of a small
// amplitude comes from a front a few cells deep at the edges; once a cell
// is wider than the front the current spreads over it below Jc and the loss
// falls away.
#pragma once

#include "grid/film_front.h"

class class_cube;

// Estimated relative error of the loss from cells of width w at a front of
// depth d: 12 % (w/d)^1.5 while the front spans a cell or more, 12 % (w/d)^5
// beyond (the loss falls away: 0.35 of the converged one at w/d = 1.6), at
// least 0.25 % and at most 100 %. A bound measured on tapes 4 and 12 mm wide,
// n = 25 and 100, 0.15 to 0.9 Ic, uniform and edge-graded cells, against the
// strip's integral equation (README, "How accurate is the loss").
double front_cell_error(double w, double d);

// Width of the cell across x that holds the point at depth d from the edge
// x = 0 (the grids are symmetric about the middle).
double cell_at_depth(const class_cube& c, double d);

// Whether the run is a film (as film_front_depth takes it) in a field normal
// to it with no transport current.
bool film_in_normal_field(const class_cube& c);

// The grid's part of a film's estimate (front_cell_error at its front), or
// -1 where film_front_depth has none.
double film_grid_error(const class_cube& c);

// The grid's part of the run's estimate (a bulk's, a thin disk's or a
// film's model), or -1 where none applies.
double grid_loss_error(const class_cube& c);
