// The field kernels of the surface families, built from the grid and
// returned: the Biot-Savart point kernel mu0/(4 pi) V R_k/|R|^3 of a field
// point and a current element, per pair of field component and current
// component. Source family `axis` feeds two kernels, in the order
// X: Hyxz, Hzxy; Y: Hxyz, Hzyx; Z: Hxzy, Hyzx.
#pragma once

#include <vector>

class operator_model;

struct field_kernel_pair {
    std::vector<double> first, second;
};

// Of the cells against surface 0 only (the compressed layout): entry n for
// the pair (cell n, surface 0); sized by the family, entries from ncells on 0.
field_kernel_pair compressed_H(const operator_model& c, int axis);
// Of every cell against every surface of the family, row-major
// [cell * nsur + surface].
field_kernel_pair full_H(const operator_model& c, int axis);
// Of every observation cell against every surface of the family.
field_kernel_pair observation_H(const operator_model& c, int axis);
