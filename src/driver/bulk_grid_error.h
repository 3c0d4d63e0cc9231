// The grid's part of the loss's estimated error for a bulk (a block, or the
// endless bar or slab of shape 5 with several cells through its thickness)
// in a sine field along one axis, constant Jc. The loss of a field below
// full penetration comes from a layer as deep as the flux front; cells as
// wide as the front put the critical current into too few of them and the
// loss comes out low (a long bar with the front in 1.8 cells: 12 % low) or,
// with the front near one cell, high or near zero.
#pragma once

class class_cube;

// The field at the centre of the fully penetrated cross-section 2a x t of a
// bar endless across that section (t along the field): (2 mu0 Jc / pi)
// [a atan(t/2a) + (t/4) ln(1 + 4a^2/t^2)]; mu0 Jc a for t = infinity (the
// long bar or the slab), (mu0 Jc t / pi)(1 + ln(2a/t)) for a thin strip.
double bulk_penetration_field(double a, double t, double Jc);

// Depth of the flux front at the peak of a field Bm, from the nearer of
// the faces 2a apart: a min(1, Bm/Bp). Bean's depth Bm/(mu0 Jc) for the long
// bar; deeper in a flat block, whose faces see the field its screening
// currents add.
double bulk_front_depth(double a, double t, double Jc, double Bm);

// Estimated relative error of the loss from cells of width w at a front of
// depth d: 1.5 (w/d)^4, at least 1 % and at most 100 % (from w = 0.93 d on:
// the front in about one cell gives anything from 0 to +7 %). A bound
// measured on the long bar against its 2D reference, 12 to 48 cells across,
// 0.1, 0.3 and 1 Bp, n = 25, 32 and 128 steps: 12.5 % low at w/d = 0.56,
// 2.1 % at 0.37, within 1.4 % at 0.28 and below.
double bulk_front_cell_error(double w, double d);

// The grid's part of the run's estimate for a bulk, or -1 where the model
// does not apply (films, a transport current, a magnet, other shapes or
// waveforms, a Jc that depends on B, a field not along an axis, mesh 2).
double bulk_grid_loss_error(const class_cube& c);

// A warning on the console when the front of a modelled bulk lies in fewer
// than two cells (not with --reference).
void warn_unresolved_bulk_front(const class_cube& c);
