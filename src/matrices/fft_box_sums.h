// The field sums of the observation box as convolutions, by FFT.
//
// The six Biot-Savart sums of a box point p from the surfaces s of a family,
// S(p) = sum_s Jn_s V_s G(P_p - X_s), depend on p and s only through the
// index difference when the box's points lie on the grid's spacing: along
// every axis on which both the box and the family have more than one point,
// the two lattices have the same step (their offset is free). The kernel of
// a difference u is then the field kernel of any pair with that difference;
// it is taken from a real pair, so that it is the direct sum's entry for
// that pair. Zero-padded to at least (surfaces + box points - 1) per axis,
// the circular convolution equals the linear one on every box point.
//
// The transforms are FFTW's serial 3D ones, planned once per family with
// FFTW_ESTIMATE: the result does not depend on the thread count. It differs
// from the direct sums only by rounding, some 1e-15 of the largest value.
#pragma once

#include <cstdint>

#include <array>
#include <memory>
#include <vector>

class operator_model;

class fft_box_sums {
public:
    fft_box_sums();
    ~fft_box_sums();
    fft_box_sums(const fft_box_sums&) = delete;
    fft_box_sums& operator=(const fft_box_sums&) = delete;

    // True when the observation box lies on the grid's spacing (above).
    static bool on_grid(const operator_model& c);
    // The bytes of the box's transforms (three families' work arrays and two
    // kernels each, and the sums) for the derived sizes of `c`.
    static std::int64_t memory_bytes(const operator_model& c);

    // S[6 p + m] for every box point p, m in the kernel order of
    // potential_sums::field_sums, from Jn of every surface.
    void field_sums(operator_model& c, std::vector<double>& S);

    struct family_plan;  // plans, buffers and transformed kernels of a family

private:
    std::array<std::unique_ptr<family_plan>, 3> fam_;
};
