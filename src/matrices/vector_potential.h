// The vector-potential matrices of the surface families, built from the grid
// and returned: M(a, b) is the potential at surface a of a unit current
// density through surface b, with the closed-form near field for pairs
// closer than the radius R.
#pragma once

#include <vector>

class operator_model;

// Against surface 0 only (exact when every element of the family has the
// same size): entry n for the pair (stand-in of n, 0).
std::vector<double> compressed_A(const operator_model& c, int axis, double R);
// The upper triangle, row p from operator_model::full_row_offset(p, nsur).
std::vector<double> full_A(const operator_model& c, int axis, double R);
