// The whole-grid sums as convolutions, by FFT.
//
// On a uniform grid the compressed matrices depend only on the index
// differences of the two entities, so the dA rebuild of a family,
// dA(t) = sum_s w_s K(t - s), and the field sums of the cells,
// S(c) = sum_s Jn_s G(c - s), are discrete convolutions. Zero-padded to at
// least 2 n - 1 points per axis (n surfaces along it), the circular
// convolution of the FFT equals the linear one on every target: for each
// family the kernels are transformed once, at the first use, and each sum is
// one forward and one inverse transform per kernel.
//
// The transforms are FFTW's serial 1D ones, planned with FFTW_ESTIMATE: the
// plans and the order of every operation are fixed by the padded size alone,
// so the result does not depend on the thread count (the lines of each
// transform are spread over threads by plane or row, every line through the
// same plan). Lines and planes of the padding that hold no source, or no
// target, are not transformed. The result differs from the direct sums only
// by rounding, some 1e-15 of the largest value.
// The observation box is a convolution too when it lies on the grid's
// spacing (matrices/fft_box_sums.h); otherwise it keeps the direct sums. On
// a periodic tape the kernel tables hold the periodic images, and the y axis
// is one period long (ncy + 1 cells) and circular: no padding along y.
#pragma once

#include <fftw3.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "matrices/fft_box_sums.h"
#include "matrices/potential_sums.h"

class fft_sums : public direct_sums {
public:
    fft_sums();
    ~fft_sums() override;
    fft_sums(const fft_sums&) = delete;
    fft_sums& operator=(const fft_sums&) = delete;

    const char* name() const override { return "FFT sums"; }
    void family_dA(operator_model& c, int d, const std::vector<int>& targets) override;
    void field_sums(operator_model& c, bool box, std::vector<double>& S) override;

    // The bytes the scheme allocates for the grid of `c` (its derived sizes
    // alone, nothing allocated): the shared work arrays, each current-carrying
    // family's three transformed kernels and surface points, the field sums
    // of the cells, and the observation box's transforms when they apply.
    static std::int64_t memory_bytes(const operator_model& c);

    // The padded length of an axis with n entities: the smallest length of
    // the form 2^a 3^b 5^c 7^d that holds 2 n - 1 points.
    static int padded_length(int n);

    struct family_fft;  // plans and transformed kernels of a family

    // The real and complex work arrays of the transforms.
    struct work_arrays {
        work_arrays(std::size_t nreal, std::size_t ncplx);
        ~work_arrays();
        work_arrays(const work_arrays&) = delete;
        work_arrays& operator=(const work_arrays&) = delete;
        std::size_t nreal, ncplx;
        double* real = nullptr;
        fftw_complex* freq = nullptr;
        fftw_complex* prod = nullptr;
    };

private:
    family_fft& prepared(operator_model& c, int d);
    std::unique_ptr<work_arrays> work_;  // made with the families, at the first sum
    std::array<std::unique_ptr<family_fft>, 3> fam_;
    std::unique_ptr<fft_box_sums> box_;  // made at the first box evaluation on the grid
};

// True when the compressed layout is exact on this grid (uniform cells and,
// for a tape stack, gaps as high as the tape cells); otherwise `why` says
// what breaks the translation invariance.
bool translation_invariant(const operator_model& c, const char** why);
