// What the FFT sums of one rank (fft_sums) and of slabs over ranks
// (slab_fft_sums) share: the padded-axis index differences, the field
// kernels each current component feeds, and the cache-friendly strides.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "matrices/operator_model.h"

namespace sc3d_fft {

// Index difference of padded position i on an axis of length P, for
// differences from -(neg) to +(pos); false where no pair has it.
inline bool wrap(int i, int P, int pos, int neg, int& h) {
    if (i <= pos) {
        h = i;
        return true;
    }
    if (i >= P - neg) {
        h = i - P;
        return true;
    }
    return false;
}

// The two field kernels fed by current component d: distance axes as in
// the field kernels (X: z, y; Y: z, x; Z: y, x).
constexpr int kDist[3][2] = {{2, 1}, {2, 0}, {1, 0}};

inline const std::vector<double>& cmA_of(const operator_model& c, int d) { return c.cmA[d]; }
inline const std::vector<double>& cmH_of(const operator_model& c, int d, int which) {
    static const std::vector<double> operator_model::* const k[3][2] = {
        {&operator_model::cmHyxz, &operator_model::cmHzxy},
        {&operator_model::cmHxyz, &operator_model::cmHzyx},
        {&operator_model::cmHxzy, &operator_model::cmHyzx}};
    return c.*k[d][which];
}

// The vector-potential kernel at index difference h of a family of S0 x S1
// x S2 surfaces: the compressed table at |h| (it is even in each axis).
inline double potential_kernel(const std::vector<double>& cm, int S0, int S1, const int* h) {
    return cm[static_cast<std::size_t>(std::abs(h[0])) +
              static_cast<std::size_t>(S0) *
                  (std::abs(h[1]) + static_cast<std::size_t>(S1) * std::abs(h[2]))];
}

// The field kernel of family d along distance axis `dist` at cell minus
// surface index h, on a grid of ncx x ncy cells. Along the normal the cell
// centre lies h + 1/2 cells from the face (h >= 0) or -h - 1/2 (h < 0), read
// at offset h or -h - 1; across it |h|. The distance component has the sign
// of h along the distance axis.
inline double field_kernel(const std::vector<double>& cm, int d, int dist, int ncx, int ncy,
                           const int* h) {
    if (h[dist] == 0) return 0.0;
    int o[3];
    for (int a = 0; a < 3; ++a) o[a] = a == d ? (h[a] >= 0 ? h[a] : -h[a] - 1) : std::abs(h[a]);
    const double sign = h[dist] > 0 ? 1.0 : -1.0;
    return sign * cm[static_cast<std::size_t>(o[0]) +
                     static_cast<std::size_t>(ncx) * (o[1] + static_cast<std::size_t>(ncy) * o[2])];
}

// A stride of at least n complex values that is an odd number of 64-byte
// cache lines. A stride of an even number of lines (at 48^3 the plane is
// 52 x 96 values, 1248 lines) maps the points of a line onto a fraction of
// the cache's sets, which then thrash: the z transforms took 7.4 ns a point
// there against 1.7 ns with the plane padded by one line.
inline std::size_t odd_lines(std::size_t n) {
    std::size_t lines = (n + 3) / 4;
    if (lines % 2 == 0) ++lines;
    return 4 * lines;
}

}  // namespace sc3d_fft
