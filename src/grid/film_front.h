// The depth of a thin film's flux front at the peak of its excitation, in
// the critical state: what the grid must resolve at a small amplitude (the
// edge-graded mesh sizes its edge cells from it, the loss estimate reads the
// cell that holds it).
#pragma once

class grid_model;

// Depth of the flux front from the edge of a strip of half-width a carrying
// a transport current of i Ic (the critical state): a (1 - sqrt(1 - i^2)),
// a at or above Ic.
double strip_front_depth(double a, double i);

// Depth of the flux front from the edge of a strip of half-width a in a
// normal field of x times Bd = mu0 Jc d / pi (the critical state):
// a (1 - 1/cosh x).
double strip_field_front_depth(double a, double x);

// Depth of a film's flux front at the peak of its excitation, or -1 where
// the model does not apply (bulks, thicker tapes, other shapes, a Jc that
// depends on B, a field along the film, a current and a field together).
double film_front_depth(const grid_model& c);
