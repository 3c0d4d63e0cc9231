// Node positions of a grid graded toward both ends of an axis (mesh 3):
// fine where a thin film's currents pile up and its flux front lies at a
// small amplitude, coarser in the middle.
#pragma once

// The cells grow from each end in proportion to their depth: a cell at
// depth s is w0 + alpha s wide (the continuous form of a geometric series),
// up to wmax, and alpha is what fills the axis. w0 = k_edge_cell L/n,
// wmax = k_widest_cell L/n. A front at depth d then lies in a cell of
// about (alpha + w0/d) d: a share of its depth that shrinks as 1/n at every
// depth, where the cells of a grading by sin(pi u / 2) (the first form of
// this mesh, an edge cell of 0.22 L/n) grow with the square of the depth
// and the front's cell at 0.02 of the half-width (a current of 0.2 Ic) was
// 0.39 of the depth on 81 cells (0.24 here). The loss of a 4 mm tape,
// n = 100, at 0.15 and 0.2 Ic read +4.9 % and +2.9 % from the strip's
// integral equation on 81 cells of the sine grading, +0.4 % and -0.04 % on
// 81 of this one.
constexpr double k_edge_cell = 0.12;
constexpr double k_widest_cell = 2.0;

// A shallow front (a small amplitude) gets edge cells of an eighth of its
// depth, down to 0.02 L/n. The periodic-tape template's 101 cells of a
// 12 mm strip at 0.1 Ic and 0.1 Bd (the front 30 um deep, in two cells of
// 0.12 L/n) read +1.5 / +3.7 % (current, n = 25 / 100) and +2.5 / +4.0 %
// (field) from the strip's integral equation; with edge cells of a fifth
// of the depth +0.6 / +2.1 and +0.6 / +2.3 %, an eighth +1.4 / +1.4 and
// +1.6 / +1.7 %, in about the same run time (the tolerance follows the
// narrowest cell). From 0.2 Ic or Bd up the front is deep enough for
// 0.12 L/n and the grid is as before.
constexpr double k_front_cells = 8;
constexpr double k_narrowest_edge_cell = 0.02;

// The edge cell's share of the mean width L/n for a front of depth d (none
// known: d < 0): k_edge_cell, or less for a shallow front.
double graded_edge_share(double d, int n, double L);

// Coordinate of node i (0..n) on [0, L], the edge cells `edge` L/n wide.
double edge_graded_node(int i, int n, double L, double edge = k_edge_cell);
