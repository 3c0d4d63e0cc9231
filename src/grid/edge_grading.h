// Node positions of a grid graded toward both ends of an axis (mesh 3):
// fine where a thin film's currents pile up and its flux front lies at a
// small amplitude, coarser in the middle.
#pragma once

// Share of the grading: node i of n sits at L/2 (1 + g(u)), u = 2i/n - 1,
// g(u) = b sin(pi u / 2) + (1 - b) u. b = 0 is the uniform grid, b = 1 the
// Chebyshev grid (edge cells ~ 1/n^2). With b = 0.8 the edge cell is about
// a quarter of the uniform one (L/n (0.2 + 3.9/n)) and the middle cell 1.46
// times it. 0.8 was chosen by measurement: on a 4 mm tape of 81 cells at
// 0.2 Ic, b = 0.8 to 0.9 gave the loss within 1.5 % of the converged one,
// b = 0.97 (edge cells of a tenth) 3.6 % low: the front then falls across a
// few wide cells behind the fine ones.
constexpr double k_edge_grading = 0.8;

// Coordinate of node i (0..n) on [0, L].
double edge_graded_node(int i, int n, double L);
