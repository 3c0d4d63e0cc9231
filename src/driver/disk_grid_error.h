// The grid's part of the loss's estimated error for a thin disk (the
// cylinder, shape 2, one cell thick) in a sine field along its axis,
// constant Jc. Its flux front comes in from the rim to r = R / cosh(Bm/Bd),
// Bd = mu0 Jc d / 2: a front a cell or more deep is resolved as a strip's
// is; one inside the outermost cell leaves almost no loss. The circle's
// staircase of square cells adds an error of its own, largest once the
// disk is well penetrated: the current turns at every step of the rim.
#pragma once

class class_cube;

// Depth of a thin disk's flux front from its rim at the peak of a field of
// x Bd: R (1 - 1/cosh x).
double disk_front_depth(double R, double x);

// Estimated relative error of a disk's loss from square cells of width w
// at a front of depth d from the rim of radius R: 100 % with the front in
// about one cell or less (w >= 0.9 d), else the strip's 12 % (w/d)^1.5
// plus 0.6 w/R for the staircase rim, at most 100 %. A bound measured on a
// disk 6 mm in radius and 1 um thick against its axisymmetric integral
// equation (n = 25 and 100) and the critical-state closed form (n = 100),
// 15 and 45 cells across, 0.1 to 2 Bd: 6.7 to 7 % low at 2 Bd with w/R =
// 0.13 (15 cells), 1.7 % at 0.044 (45); with 15 cells, below the closed
// form (2 to 3 % under the n = 100 integral equation), 4.3 % at w/d = 0.85,
// 9 % at 0.90, 21 % at 0.97; 0.34 to 0.61 of the loss at 1.1 to 1.2.
double disk_front_cell_error(double w, double d, double R);

// The grid's part of the run's estimate for a thin disk, or -1 where the
// model does not apply (other shapes, several cells thick or a disk less
// than 20 times as wide as thick, a transport current, a magnet, a field
// off the axis, a waveform other than the sine, a Jc that depends on B,
// graded cells).
double disk_grid_loss_error(const class_cube& c);
