#include "matrices/fft_sums.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kernels/assert.h"
#include "matrices/operator_model.h"
#include "matrices/fft_kernel_tables.h"
#include "matrices/fftw_planner.h"
#include "matrices/matrix_util.h"

using namespace sc3d_matrix;

namespace {

using cplx = std::complex<double>;

using sc3d_fft::cmA_of;
using sc3d_fft::cmH_of;
using sc3d_fft::kDist;
using sc3d_fft::wrap;

}  // namespace

// The 3D transforms are done as 1D transforms of lines: the x rows of each
// z plane (real to half-complex), then the y lines of each z plane, then the
// z lines of each y row, each batch planned once and run on the planes or
// rows in parallel. Every line is transformed by the same plan whichever
// thread takes it, so the result does not depend on the thread count. Rows
// and planes start on 64-byte boundaries (rows padded to 8 doubles, 4
// complex values), the alignment the plans were made with; the complex rows
// and planes are an odd number of cache lines long (odd_lines).
//
// The sources fill only the first S[a] points of each padded axis, and the
// sums are read there only: the forward transform of the sources skips the
// x rows outside the first S1 rows and S2 planes and the y lines outside the
// first S2 planes (their transforms are zero, written as zeros), and the
// inverse computes only those y lines and x rows. That leaves out about
// three quarters of the x rows and half of the y lines each way.
struct fft_sums::family_fft {
    int S[3] = {0, 0, 0};  // surfaces of the family along x, y, z
    int C[3] = {0, 0, 0};  // cells along x, y, z
    int P[3] = {0, 0, 0};  // padded lengths
    int nk = 0;            // half-complex entries of an x row, P0/2 + 1
    std::size_t rx = 0, kx = 0;                  // row strides: doubles, complex values
    std::size_t real_plane = 0, freq_plane = 0;  // plane strides
    std::size_t nreal = 0, ncplx = 0;
    int threads = 1;
    double* real = nullptr;
    fftw_complex* freq = nullptr;
    fftw_complex* prod = nullptr;
    fftw_plan fx = nullptr, fy = nullptr, fz = nullptr;  // forward, whole planes
    fftw_plan fxs = nullptr, bxs = nullptr;  // the first S1 x rows of a plane, both ways
    fftw_plan by = nullptr, bz = nullptr;    // backward
    // Transformed kernels, scaled by 1/(P0 P1 P2); empty until first used.
    std::vector<cplx> kA, kH[2];

    family_fft(const operator_model& c, int d) {
        const int nc[3] = {c.ncx, c.ncy, c.ncz};
        for (int a = 0; a < 3; ++a) {
            C[a] = nc[a];
            S[a] = nc[a] + (a == d ? 1 : 0);
            P[a] = padded_length(S[a]);
        }
        // Along a periodic tape the convolution is circular over one period,
        // ncy + 1 cells: no padding (the kernel tables are periodic, so every
        // difference that `wrap` finds there has the right value).
        if (periodic_tape(c)) P[1] = C[1] + 1;
        threads = team(c);
        nk = P[0] / 2 + 1;
        rx = (static_cast<std::size_t>(P[0]) + 7) / 8 * 8;
        kx = odd_lines(static_cast<std::size_t>(nk));
        real_plane = rx * P[1];
        freq_plane = odd_lines(kx * P[1]);
        nreal = real_plane * P[2];
        ncplx = freq_plane * P[2];
    }
    // Plans on the shared work arrays, which hold at least nreal and ncplx
    // points.
    void attach(work_arrays& w) {
        real = w.real;
        freq = w.freq;
        prod = w.prod;
        make_plans();
    }
    ~family_fft() {
        const std::lock_guard<std::mutex> lock(fftw_planner_lock());
        for (fftw_plan p : {fx, fy, fz, fxs, bxs, by, bz})
            if (p) fftw_destroy_plan(p);
    }
    family_fft(const family_fft&) = delete;
    family_fft& operator=(const family_fft&) = delete;

    // The y and z lines are read with the row and plane strides: an odd
    // number of cache lines each (sc3d_fft::odd_lines).
    static std::size_t odd_lines(std::size_t n) { return sc3d_fft::odd_lines(n); }

    static void clear(double* v, std::size_t n) {
        for (std::size_t q = 0; q < n; ++q) v[q] = 0.0;
    }

    void make_plans() {
        const int hx = P[1], hl = nk;
        const int ix = static_cast<int>(rx), kxi = static_cast<int>(kx);
        const int sp = static_cast<int>(freq_plane);
        const std::lock_guard<std::mutex> lock(fftw_planner_lock());
        fx = fftw_plan_many_dft_r2c(1, &P[0], hx, real, nullptr, 1, ix, freq, nullptr, 1, kxi,
                                    FFTW_ESTIMATE);
        fxs = fftw_plan_many_dft_r2c(1, &P[0], S[1], real, nullptr, 1, ix, freq, nullptr, 1,
                                     kxi, FFTW_ESTIMATE);
        fy = fftw_plan_many_dft(1, &P[1], hl, freq, nullptr, kxi, 1, freq, nullptr, kxi, 1,
                                FFTW_FORWARD, FFTW_ESTIMATE);
        fz = fftw_plan_many_dft(1, &P[2], hl, freq, nullptr, sp, 1, freq, nullptr, sp, 1,
                                FFTW_FORWARD, FFTW_ESTIMATE);
        bz = fftw_plan_many_dft(1, &P[2], hl, prod, nullptr, sp, 1, prod, nullptr, sp, 1,
                                FFTW_BACKWARD, FFTW_ESTIMATE);
        by = fftw_plan_many_dft(1, &P[1], hl, prod, nullptr, kxi, 1, prod, nullptr, kxi, 1,
                                FFTW_BACKWARD, FFTW_ESTIMATE);
        bxs = fftw_plan_many_dft_c2r(1, &P[0], S[1], prod, nullptr, 1, kxi, real, nullptr, 1,
                                     ix, FFTW_ESTIMATE);
        SC3D_ASSERT(fx && fy && fz && fxs && bxs && by && bz,
                    "FFTW could not plan the transforms of " + std::to_string(P[0]) + " x " +
                        std::to_string(P[1]) + " x " + std::to_string(P[2]));
    }

    std::size_t at(int i, int j, int k) const { return k * real_plane + j * rx + i; }

    // freq = transform of real, all of whose points may be non-zero.
    void forward() {
        const int nz = P[2];
#pragma omp parallel num_threads(threads)
        {
#pragma omp for schedule(static)
            for (int z = 0; z < nz; ++z) {
                fftw_execute_dft_r2c(fx, real + z * real_plane, freq + z * freq_plane);
                fftw_execute_dft(fy, freq + z * freq_plane, freq + z * freq_plane);
            }
            transform_z();
        }
    }

    // freq = transform of real, which is zero outside the first S1 rows of
    // the first S2 planes.
    void forward_sources() {
        const int nz = S[2], ny = S[1], pz = P[2];
        const std::size_t row_zero = static_cast<std::size_t>(P[1] - ny) * kx;
        double* __restrict f = reinterpret_cast<double*>(freq);
#pragma omp parallel num_threads(threads)
        {
#pragma omp for schedule(static)
            for (int z = 0; z < nz; ++z) {
                fftw_execute_dft_r2c(fxs, real + z * real_plane, freq + z * freq_plane);
                double* __restrict rest = f + 2 * (z * freq_plane + ny * kx);
                for (std::size_t q = 0; q < 2 * row_zero; ++q) rest[q] = 0.0;
                fftw_execute_dft(fy, freq + z * freq_plane, freq + z * freq_plane);
            }
            const std::int64_t nzero = static_cast<std::int64_t>(2 * freq_plane) * (pz - nz);
            double* __restrict tail = f + 2 * nz * freq_plane;
#pragma omp for schedule(static)
            for (std::int64_t q = 0; q < nzero; ++q) tail[q] = 0.0;
            transform_z();
        }
    }

    // The forward z lines of every y row of freq, in place (inside a
    // parallel region).
    void transform_z() {
        const int ny = P[1];
#pragma omp for schedule(static)
        for (int y = 0; y < ny; ++y) fftw_execute_dft(fz, freq + y * kx, freq + y * kx);
    }

    // real = inverse transform of freq * kernel. The product is formed by y
    // row, just before the z lines of that row are transformed, while its
    // values are still in the cache.
    void convolve(const std::vector<cplx>& kernel) {
        const int nz = P[2], ny = P[1], n = nk;
        const cplx* __restrict s = reinterpret_cast<const cplx*>(freq);
        cplx* __restrict p = reinterpret_cast<cplx*>(prod);
        const cplx* __restrict kr = kernel.data();
        const std::size_t kxs = kx, sp = freq_plane;
#pragma omp parallel num_threads(threads)
        {
#pragma omp for schedule(static)
            for (int y = 0; y < ny; ++y) {
                for (int z = 0; z < nz; ++z) {
                    const std::size_t row = z * sp + y * kxs;
                    for (int q = 0; q < n; ++q) p[row + q] = s[row + q] * kr[row + q];
                }
                fftw_execute_dft(bz, prod + y * kx, prod + y * kx);
            }
            // Only the first S2 planes and S1 rows hold targets.
            const int sz = S[2];
#pragma omp for schedule(static)
            for (int z = 0; z < sz; ++z) {
                fftw_execute_dft(by, prod + z * freq_plane, prod + z * freq_plane);
                fftw_execute_dft_c2r(bxs, prod + z * freq_plane, real + z * real_plane);
            }
        }
    }

    // Transforms the kernel value(hx, hy, hz) of the index differences
    // -neg[a] .. pos[a] into `out`, scaled for the inverse transform.
    template <class Value>
    void transform_kernel(const int* pos, const int* neg, Value value, std::vector<cplx>& out) {
        const double scale = 1.0 / (static_cast<double>(P[0]) * P[1] * P[2]);
        clear_real();
        for (int k = 0; k < P[2]; ++k)
            for (int j = 0; j < P[1]; ++j)
                for (int i = 0; i < P[0]; ++i) {
                    int h[3];
                    const bool ok = wrap(i, P[0], pos[0], neg[0], h[0]) &&
                                    wrap(j, P[1], pos[1], neg[1], h[1]) &&
                                    wrap(k, P[2], pos[2], neg[2], h[2]);
                    real[at(i, j, k)] = ok ? scale * value(h) : 0.0;
                }
        forward();
        const cplx* s = reinterpret_cast<const cplx*>(freq);
        out.assign(s, s + ncplx);
    }

    // Forward transform of the sources already in `real`.
    void transform_sources() { forward_sources(); }

    // Zeroes the first S1 rows of the first S2 planes, where the sources go
    // (the transforms read no other point of them).
    void clear_sources() {
        const int nz = S[2], ny = S[1];
        double* __restrict r = real;
        const std::size_t len = rx;
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y) {
                double* __restrict row = r + z * real_plane + y * len;
                for (std::size_t q = 0; q < len; ++q) row[q] = 0.0;
            }
    }

    void clear_real() {
        double* __restrict r = real;
        const std::int64_t n = static_cast<std::int64_t>(nreal);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (std::int64_t q = 0; q < n; ++q) r[q] = 0.0;
    }

    // The point of every surface of the family in `real`, in the order of
    // the records: the scatter and the gather then read no indices from the
    // records, which span four cache lines each.
    void locate(const std::vector<surface_rec>& sur) {
        if (point.size() == sur.size()) return;
        point.resize(sur.size());
        for (std::size_t q = 0; q < sur.size(); ++q) point[q] = at(sur[q].i, sur[q].j, sur[q].k);
    }

    // real at each surface = value(its index), and back: every surface has a
    // point of its own, so the loops split over threads with the same bits.
    template <class Value>
    void scatter(const std::vector<surface_rec>& sur, Value value) {
        locate(sur);
        const std::int64_t n = static_cast<std::int64_t>(sur.size());
        const std::size_t* __restrict pt = point.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (std::int64_t q = 0; q < n; ++q) real[pt[q]] = value(q);
    }

    std::vector<std::size_t> point;
};

fft_sums::fft_sums() = default;
fft_sums::~fft_sums() = default;

// FFTW's plans (FFTW_ESTIMATE) for a power of two are several times faster
// per point than for the other lengths near it: on the benchmarks' 15-core
// machine a batch of strided complex lines took 0.9 ns a point at 64 and 3.6
// at 63, 1.15 at 128 and 3.4 at 135. A power of two within 7 % of the
// smallest smooth length is taken instead.
int fft_sums::padded_length(int n) {
    const int need = 2 * n - 1;
    int smooth = need > 1 ? need : 1;
    for (;; ++smooth) {
        int r = smooth;
        for (int f : {2, 3, 5, 7})
            while (r % f == 0) r /= f;
        if (r == 1) break;
    }
    int two = 1;
    while (two < smooth) two *= 2;
    return two <= smooth + smooth * 7 / 100 ? two : smooth;
}

std::int64_t fft_sums::memory_bytes(const operator_model& c) {
    std::int64_t nreal = 0, ncplx = 0, own = 0;
    for (int d = 0; d < 3; ++d) {
        const family_fft f(c, d);
        nreal = std::max<std::int64_t>(nreal, static_cast<std::int64_t>(f.nreal));
        ncplx = std::max<std::int64_t>(ncplx, static_cast<std::int64_t>(f.ncplx));
        if (c.cells_along(d) == 1) continue;
        const std::int64_t surfaces = static_cast<std::int64_t>(f.S[0]) * f.S[1] * f.S[2];
        own += 3 * static_cast<std::int64_t>(f.ncplx) * static_cast<std::int64_t>(sizeof(cplx)) +
               surfaces * static_cast<std::int64_t>(sizeof(std::size_t));
    }
    const std::int64_t work = nreal * 8 + 2 * ncplx * static_cast<std::int64_t>(sizeof(fftw_complex));
    const std::int64_t sums = 6 * static_cast<std::int64_t>(c.ncells) * 8;
    // Whether the box lies on the grid's spacing is told from the records,
    // which are not made yet: its transforms are counted whenever it may.
    const std::int64_t box =
        c.plane == 1 && translation_invariant(c, nullptr) ? fft_box_sums::memory_bytes(c) : 0;
    return work + own + sums + box;
}

// The families run one after the other, so they share one set of work
// arrays, sized for the largest (at 100^3 that saves 384 MB). Sharing is
// sound: every transform reads only points that its own family has written
// or zeroed in the same sum (clear_sources, the zeros of forward_sources,
// clear_real before a kernel).
fft_sums::work_arrays::work_arrays(std::size_t nr, std::size_t nc) : nreal(nr), ncplx(nc) {
    real = fftw_alloc_real(nreal);
    freq = fftw_alloc_complex(ncplx);
    prod = fftw_alloc_complex(ncplx);
    SC3D_ASSERT(real && freq && prod,
                "no memory for the FFT work arrays of " + std::to_string(nreal) + " points");
    family_fft::clear(real, nreal);
    family_fft::clear(reinterpret_cast<double*>(freq), 2 * ncplx);
    family_fft::clear(reinterpret_cast<double*>(prod), 2 * ncplx);
}

fft_sums::work_arrays::~work_arrays() {
    fftw_free(real);
    fftw_free(freq);
    fftw_free(prod);
}

fft_sums::family_fft& fft_sums::prepared(operator_model& c, int d) {
    if (!work_) {
        std::size_t nr = 0, nc = 0;
        for (int f = 0; f < 3; ++f) {
            fam_[f] = std::make_unique<family_fft>(c, f);
            nr = std::max(nr, fam_[f]->nreal);
            nc = std::max(nc, fam_[f]->ncplx);
        }
        work_ = std::make_unique<work_arrays>(nr, nc);
        for (auto& f : fam_) f->attach(*work_);
    }
    return *fam_[d];
}

void fft_sums::family_dA(operator_model& c, int d, const std::vector<int>& targets) {
    family_fft& F = prepared(c, d);
    if (F.kA.empty()) {
        // M(s, t) = cm[|di| + S0 (|dj| + S1 |dk|)]: differences up to the
        // surface count minus one either way.
        const std::vector<double>& cm = cmA_of(c, d);
        const int lim[3] = {F.S[0] - 1, F.S[1] - 1, F.S[2] - 1};
        const int S0 = F.S[0], S1 = F.S[1];
        F.transform_kernel(lim, lim, [&](const int* h) { return sc3d_fft::potential_kernel(cm, S0, S1, h); }, F.kA);
    }
    const std::vector<surface_rec>& sur = family(c, d);
    const surface_rec* __restrict sg = sur.data();
    surface_state* __restrict sr = family_values(c, d).data();
    F.clear_sources();
    F.scatter(sur, [=](std::int64_t q) { return sr[q].dJ * sg[q].V; });
    F.transform_sources();
    F.convolve(F.kA);
    // The targets are distinct surfaces.
    const std::int64_t nt = static_cast<std::int64_t>(targets.size());
    const int* __restrict tg = targets.data();
    const std::size_t* __restrict pt = F.point.data();
    const double* __restrict re = F.real;
#pragma omp parallel for schedule(static) num_threads(F.threads)
    for (std::int64_t q = 0; q < nt; ++q) sr[tg[q]].dA = re[pt[tg[q]]];
}

void fft_sums::field_sums(operator_model& c, bool box, std::vector<double>& S) {
    if (box) {
        if (!fft_box_sums::on_grid(c)) {
            direct_sums::field_sums(c, box, S);
            return;
        }
        if (!box_) box_ = std::make_unique<fft_box_sums>();
        box_->field_sums(c, S);
        return;
    }
    S.assign(static_cast<std::size_t>(c.ncells) * 6, 0.0);
    for (int d = 0; d < 3; ++d) {
        if (c.cells_along(d) == 1) continue;  // the family carries no current
        family_fft& F = prepared(c, d);
        for (int m = 0; m < 2; ++m) {
            if (!F.kH[m].empty()) continue;
            // Cell minus surface index h (sc3d_fft::field_kernel).
            const std::vector<double>& cm = cmH_of(c, d, m);
            const int pos[3] = {F.C[0] - 1, F.C[1] - 1, F.C[2] - 1};
            const int neg[3] = {F.S[0] - 1, F.S[1] - 1, F.S[2] - 1};
            const int dist = kDist[d][m];
            const int ncx = c.ncx, ncy = c.ncy;
            F.transform_kernel(pos, neg, [&](const int* h) {
                return sc3d_fft::field_kernel(cm, d, dist, ncx, ncy, h);
            }, F.kH[m]);
        }
        const surface_state* __restrict sv = family_values(c, d).data();
        F.clear_sources();
        F.scatter(family(c, d), [=](std::int64_t q) { return sv[q].Jn; });
        F.transform_sources();
        for (int m = 0; m < 2; ++m) {
            F.convolve(F.kH[m]);
#pragma omp parallel for schedule(static) num_threads(F.threads)
            for (int p = 0; p < c.ncells; ++p) {
                const cell_rec& ce = c.cells[static_cast<std::size_t>(p)];
                S[6 * static_cast<std::size_t>(p) + 2 * d + m] = F.real[F.at(ce.i, ce.j, ce.k)];
            }
        }
    }
}

bool translation_invariant(const operator_model& c, const char** why) {
    const char* w = nullptr;
    if (c.sw.mesh == mesh_kind::graded_x)
        w = "mesh 2 grades the cells along x";
    else if (c.sw.mesh == mesh_kind::graded_edges)
        w = "mesh 3 grades the cells along x toward the edges";
    else if (c.sw.shape == sample_shape::tape_stack && c.nczt > 0 &&
             std::fabs(c.dgap - c.dtape / c.nczt) > 1e-9 * std::fabs(c.dtape / c.nczt))
        w = "the tape gaps (dgap) differ in height from the tape cells (dtape/nczt)";
    if (why) *why = w;
    return w == nullptr;
}
