#include "matrices/fft_box_sums.h"

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>

#include "kernels/assert.h"
#include "matrices/operator_model.h"
#include "kernels/box_kernel.h"
#include "matrices/fft_sums.h"
#include "matrices/fftw_planner.h"
#include "matrices/matrix_util.h"

using namespace sc3d_matrix;

namespace {

using cplx = std::complex<double>;

// Distance axes of the two kernels fed by current component d, as in the
// field sums of the cells (X: z, y; Y: z, x; Z: y, x).
const int kDist[3][2] = {{2, 1}, {2, 0}, {1, 0}};

// The smallest length of the form 2^a 3^b 5^c 7^d that is at least m.
int smooth_length(int m) {
    for (int p = m > 1 ? m : 1;; ++p) {
        int r = p;
        for (int f : {2, 3, 5, 7})
            while (r % f == 0) r /= f;
        if (r == 1) return p;
    }
}

// Whether family d carries current: as in the direct field sums.
bool carries(const operator_model& c, int d) { return c.carries_J(d); }

void surfaces_along(const operator_model& c, int d, int* S) {
    const int nc[3] = {c.ncx, c.ncy, c.ncz};
    for (int a = 0; a < 3; ++a) S[a] = nc[a] + (a == d ? 1 : 0);
}

int surface_number(const operator_model& c, int d, int i, int j, int k) {
    return c.surface_index(d, i, j, k);
}

int box_point(const operator_model& c, int a, int b, int k) { return a + c.ncxp * (b + c.ncyp * k); }

// Mean step of the box's points and of family d's surfaces along `axis`,
// over the whole lattice (rounding of single steps averages out).
double box_step(const operator_model& c, int axis) {
    const int B[3] = {c.ncxp, c.ncyp, c.nczp};
    int last[3] = {0, 0, 0};
    last[axis] = B[axis] - 1;
    const double* p0 = &c.rcp[3 * static_cast<std::size_t>(box_point(c, 0, 0, 0))];
    const double* p1 = &c.rcp[3 * static_cast<std::size_t>(box_point(c, last[0], last[1], last[2]))];
    return (p1[axis] - p0[axis]) / (B[axis] - 1);
}

double surface_step(const operator_model& c, int d, int axis, int count) {
    int last[3] = {0, 0, 0};
    last[axis] = count - 1;
    const std::vector<surface_rec>& sur = family(c, d);
    const surface_rec& s0 = sur[static_cast<std::size_t>(surface_number(c, d, 0, 0, 0))];
    const surface_rec& s1 =
        sur[static_cast<std::size_t>(surface_number(c, d, last[0], last[1], last[2]))];
    return (s1.X[axis] - s0.X[axis]) / (count - 1);
}

// Steps equal to this share: the kernel of a difference is then the same
// for every pair that has it, to far below the 1e-12 the sums are held to.
constexpr double step_tolerance = 1e-12;

}  // namespace

// Index order (z, y, x), x fastest; P[] is along x, y, z.
struct fft_box_sums::family_plan {
    int S[3] = {0, 0, 0};  // surfaces along x, y, z
    int B[3] = {0, 0, 0};  // box points along x, y, z
    int P[3] = {0, 0, 0};  // padded lengths
    std::size_t nreal = 0, ncplx = 0;
    double* real = nullptr;
    fftw_complex* freq = nullptr;
    fftw_complex* prod = nullptr;
    fftw_plan fwd = nullptr, bwd = nullptr;
    std::vector<cplx> kH[2];  // transformed kernels, scaled for the inverse

    family_plan(const operator_model& c, int d) {
        surfaces_along(c, d, S);
        const int b[3] = {c.ncxp, c.ncyp, c.nczp};
        for (int a = 0; a < 3; ++a) {
            B[a] = b[a];
            P[a] = smooth_length(S[a] + B[a] - 1);
        }
        nreal = static_cast<std::size_t>(P[0]) * P[1] * P[2];
        ncplx = static_cast<std::size_t>(P[0] / 2 + 1) * P[1] * P[2];
        real = fftw_alloc_real(nreal);
        freq = fftw_alloc_complex(ncplx);
        prod = fftw_alloc_complex(ncplx);
        SC3D_ASSERT(real && freq && prod, "no memory for the FFT buffers of the observation box, " +
                                              std::to_string(nreal) + " points");
        std::unique_lock<std::mutex> lock(fftw_planner_lock());
        fwd = fftw_plan_dft_r2c_3d(P[2], P[1], P[0], real, freq, FFTW_ESTIMATE);
        bwd = fftw_plan_dft_c2r_3d(P[2], P[1], P[0], prod, real, FFTW_ESTIMATE);
        lock.unlock();
        SC3D_ASSERT(fwd && bwd, "FFTW could not plan the observation box's transforms of " +
                                    std::to_string(P[0]) + " x " + std::to_string(P[1]) + " x " +
                                    std::to_string(P[2]));
    }
    ~family_plan() {
        {
            const std::lock_guard<std::mutex> lock(fftw_planner_lock());
            fftw_destroy_plan(fwd);
            fftw_destroy_plan(bwd);
        }
        fftw_free(real);
        fftw_free(freq);
        fftw_free(prod);
    }
    family_plan(const family_plan&) = delete;
    family_plan& operator=(const family_plan&) = delete;

    std::size_t at(int i, int j, int k) const {
        return (static_cast<std::size_t>(k) * P[1] + j) * P[0] + i;
    }
    void clear_real() {
        for (std::size_t q = 0; q < nreal; ++q) real[q] = 0.0;
    }

    // The kernel of distance axis `dist` for every index difference u = box
    // point - surface, from -(S - 1) to B - 1 per axis, at u mod P, from the
    // pair (max(u, 0), max(u, 0) - u) of each axis.
    void transform_kernel(const operator_model& c, int d, int dist, std::vector<cplx>& out) {
        const double scale = 1.0 / static_cast<double>(nreal);
        const std::vector<surface_rec>& sur = family(c, d);
        clear_real();
        for (int w = 1 - S[2]; w < B[2]; ++w)
            for (int v = 1 - S[1]; v < B[1]; ++v)
                for (int u = 1 - S[0]; u < B[0]; ++u) {
                    const int pa = u > 0 ? u : 0, pb = v > 0 ? v : 0, pc = w > 0 ? w : 0;
                    const double* p = &c.rcp[3 * static_cast<std::size_t>(box_point(c, pa, pb, pc))];
                    const surface_rec& s =
                        sur[static_cast<std::size_t>(surface_number(c, d, pa - u, pb - v, pc - w))];
                    real[at((u + P[0]) % P[0], (v + P[1]) % P[1], (w + P[2]) % P[2])] =
                        scale * Bvv(p, s.X, 1.0, dist);
                }
        fftw_execute_dft_r2c(fwd, real, freq);
        const cplx* f = reinterpret_cast<const cplx*>(freq);
        out.assign(f, f + ncplx);
    }

    // real = inverse transform of freq * kernel.
    void convolve(const std::vector<cplx>& kernel) {
        const cplx* __restrict f = reinterpret_cast<const cplx*>(freq);
        cplx* __restrict p = reinterpret_cast<cplx*>(prod);
        const cplx* __restrict k = kernel.data();
        for (std::size_t q = 0; q < ncplx; ++q) p[q] = f[q] * k[q];
        fftw_execute_dft_c2r(bwd, prod, real);
    }
};

fft_box_sums::fft_box_sums() = default;
fft_box_sums::~fft_box_sums() = default;

bool fft_box_sums::on_grid(const operator_model& c) {
    if (c.plane != 1 || c.ncp <= 0 || !translation_invariant(c, nullptr)) return false;
    const int B[3] = {c.ncxp, c.ncyp, c.nczp};
    for (int d = 0; d < 3; ++d) {
        if (!carries(c, d)) continue;
        int S[3];
        surfaces_along(c, d, S);
        for (int a = 0; a < 3; ++a) {
            if (B[a] < 2 || S[a] < 2) continue;  // a single point on either side pairs exactly
            const double ds = surface_step(c, d, a, S[a]);
            if (!(std::fabs(box_step(c, a) - ds) <= step_tolerance * std::fabs(ds))) return false;
        }
    }
    return true;
}

std::int64_t fft_box_sums::memory_bytes(const operator_model& c) {
    std::int64_t bytes = 6 * static_cast<std::int64_t>(c.ncp) * 8;  // the sums
    const int B[3] = {c.ncxp, c.ncyp, c.nczp};
    for (int d = 0; d < 3; ++d) {
        if (!carries(c, d)) continue;
        int S[3];
        surfaces_along(c, d, S);
        std::int64_t nreal = 1, ncplx = 1;
        for (int a = 0; a < 3; ++a) {
            const std::int64_t p = smooth_length(S[a] + B[a] - 1);
            nreal *= p;
            ncplx *= a == 0 ? p / 2 + 1 : p;
        }
        // real, freq and prod, and the two transformed kernels
        bytes += nreal * 8 + 4 * ncplx * static_cast<std::int64_t>(sizeof(cplx));
    }
    return bytes;
}

void fft_box_sums::field_sums(operator_model& c, std::vector<double>& S) {
    S.assign(static_cast<std::size_t>(c.ncp) * 6, 0.0);
    for (int d = 0; d < 3; ++d) {
        if (!carries(c, d)) continue;
        if (!fam_[d]) fam_[d] = std::make_unique<family_plan>(c, d);
        family_plan& F = *fam_[d];
        for (int m = 0; m < 2; ++m)
            if (F.kH[m].empty()) F.transform_kernel(c, d, kDist[d][m], F.kH[m]);
        F.clear_real();
        const std::vector<surface_rec>& sur = family(c, d);
        const std::vector<surface_state>& val = family_values(c, d);
        for (std::size_t q = 0; q < sur.size(); ++q) {
            const surface_rec& s = sur[q];
            F.real[F.at(s.i, s.j, s.k)] = val[q].Jn * s.V;
        }
        fftw_execute_dft_r2c(F.fwd, F.real, F.freq);
        for (int m = 0; m < 2; ++m) {
            F.convolve(F.kH[m]);
            for (int k = 0; k < c.nczp; ++k)
                for (int j = 0; j < c.ncyp; ++j)
                    for (int i = 0; i < c.ncxp; ++i)
                        S[6 * static_cast<std::size_t>(box_point(c, i, j, k)) + 2 * d + m] =
                            F.real[F.at(i, j, k)];
        }
    }
}
