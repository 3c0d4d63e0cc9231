// Node positions of a grid graded toward both ends of an axis (mesh 3):
// fine where a thin film's currents pile up and its flux front lies at a
// small amplitude, coarser in the middle.
#pragma once

// Share of the grading: node i of n sits at L/2 (1 + g(u)), u = 2i/n - 1,
// g(u) = b sin(pi u / 2) + (1 - b) u. b = 0 is the uniform grid, b = 1 the
// Chebyshev grid (edge cells ~ 1/n^2). With b = 0.8 the edge cell is about
// a quarter of the uniform one (L/n (0.2 + 3.9/n)) and the middle cell 1.46
// times it. Chosen by measurement on a 4 mm tape, n = 100, at 0.2 Ic: with
// 61 cells b = 0.8 gave the loss 0.1 % from the converged one, b = 0.9
// 2.6 % above and b = 0.97 3.6 % below.
constexpr double k_edge_grading = 0.8;

// Coordinate of node i (0..n) on [0, L].
double edge_graded_node(int i, int n, double L);
