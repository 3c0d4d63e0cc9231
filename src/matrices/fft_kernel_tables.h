// What the FFT sums of one rank (fft_sums) and of slabs over ranks
// (slab_fft_sums) share: the padded-axis index differences, the field
// kernels each current component feeds, and the cache-friendly strides.
#pragma once

#include <cstddef>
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
