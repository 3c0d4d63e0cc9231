// Small helpers shared by the vector-potential and field matrix builders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/assert.h"
#include "driver/class_cube.h"

namespace sc3d_matrix {

// Thread count of a parallel region (a non-positive setting runs serially).
inline int team(const class_cube& c) { return c.threads > 0 ? c.threads : 1; }

// The surface family carrying current component d (0 x, 1 y, 2 z).
inline const std::vector<surface_rec>& family(const class_cube& c, int d) {
    return d == 0 ? c.surX : (d == 1 ? c.surY : c.surZ);
}
inline std::vector<surface_rec>& family(class_cube& c, int d) {
    return d == 0 ? c.surX : (d == 1 ? c.surY : c.surZ);
}
inline int family_size(const class_cube& c, int d) {
    return d == 0 ? c.nsurx : (d == 1 ? c.nsury : c.nsurz);
}
// Cells along axis d.
inline int cells_along(const class_cube& c, int d) {
    return d == 0 ? c.ncx : (d == 1 ? c.ncy : c.ncz);
}

// Index strides of the surface numbering of family d along x, y, z.
inline void family_strides(const class_cube& c, int d, int* st) {
    const int A = d == 0 ? c.nnx : c.ncx;
    const int B = d == 1 ? c.nny : c.ncy;
    st[0] = 1;
    st[1] = A;
    st[2] = A * B;
}

// The arrays are allocated by the configuration reader; a builder called on a
// state that did not allocate them (a hand-made state) sizes them itself. An
// array allocated with another size means the reader and the builder
// disagree on the layout.
inline void fit(std::vector<double>& v, std::int64_t n) {
    if (static_cast<std::int64_t>(v.size()) == n) return;
    SC3D_ASSERT(v.empty(), "an array of " + std::to_string(v.size()) +
                               " values where the layout needs " + std::to_string(n));
    v.assign(static_cast<size_t>(n), 0.0);
}

}  // namespace sc3d_matrix
