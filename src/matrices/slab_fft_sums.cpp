#include "matrices/slab_fft_sums.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "kernels/assert.h"
#include "kernels/communicator.h"
#include "matrices/fft_sums.h"
#include "matrices/fft_kernel_tables.h"
#include "matrices/fftw_planner.h"
#include "matrices/matrix_util.h"
#include "matrices/operator_model.h"

using namespace sc3d_matrix;

namespace {

using cplx = std::complex<double>;
using i64 = std::int64_t;

using sc3d_fft::cmA_of;
using sc3d_fft::cmH_of;
using sc3d_fft::kDist;
using sc3d_fft::odd_lines;
using sc3d_fft::wrap;

int ceil_div(int n, int parts) { return (n + parts - 1) / parts; }

}  // namespace

block_range block_of(int n, int parts, int r) {
    const int base = n / parts, extra = n % parts;
    const int first = r * base + std::min(r, extra);
    return {first, first + base + (r < extra ? 1 : 0)};
}

// The work arrays of the transforms, shared by the families (which run one
// after the other), sized for the largest: the real and half-complex values
// of this rank's planes, two sets of its rows (the transform of the sources
// and the product with a kernel) and the send buffer of the exchanges. The
// product's rows receive the exchanges too: their values are not needed
// while the planes become rows, and are packed before the rows become
// planes.
struct slab_fft_sums::buffers {
    std::size_t nreal = 0, nplane = 0, nrow = 0, nx = 0;
    double* real = nullptr;
    fftw_complex* planes = nullptr;
    fftw_complex* rows = nullptr;
    fftw_complex* prod = nullptr;
    std::vector<double> send;

    buffers(std::size_t nr, std::size_t np, std::size_t nw, std::size_t x)
        : nreal(nr), nplane(np), nrow(std::max(nw, x)), nx(x), send(2 * x) {
        real = fftw_alloc_real(std::max<std::size_t>(nreal, 1));
        planes = fftw_alloc_complex(std::max<std::size_t>(nplane, 1));
        rows = fftw_alloc_complex(std::max<std::size_t>(nrow, 1));
        prod = fftw_alloc_complex(std::max<std::size_t>(nrow, 1));
        SC3D_ASSERT(real && planes && rows && prod,
                    "no memory for the FFT work arrays of " + std::to_string(nreal) + " points");
        std::fill(real, real + nreal, 0.0);
        for (fftw_complex* a : {planes, rows, prod})
            std::fill(reinterpret_cast<double*>(a), reinterpret_cast<double*>(a) + 2 * (a == planes ? nplane : nrow), 0.0);
    }
    ~buffers() {
        fftw_free(real);
        fftw_free(planes);
        fftw_free(rows);
        fftw_free(prod);
    }
    buffers(const buffers&) = delete;
    buffers& operator=(const buffers&) = delete;
};

// One family's transforms on this rank. The planes of the sources and
// targets (the first S2 of the padded P2) are cut among the ranks by the
// planes of cells plus one, the same cut for every family, so that a cell
// plane belongs to the same rank in every family; the P2 planes of a
// kernel's transform by their own cut; the P1 rows by a third. Rows are
// stored row after row, each the P2 z values of its nk half-complex points
// with the row stride kx between z planes.
struct slab_fft_sums::family_slab {
    int S[3] = {0, 0, 0};
    int C[3] = {0, 0, 0};
    int P[3] = {0, 0, 0};
    int nk = 0;
    std::size_t rx = 0, kx = 0, real_plane = 0, freq_plane = 0, row_len = 0;
    int threads = 1, ranks = 1, rank = 0, zcut = 1, zfirst = 0;
    const communicator* comm = nullptr;
    buffers* w = nullptr;
    fftw_plan fx = nullptr, fxs = nullptr, fy = nullptr, fz = nullptr;
    fftw_plan bz = nullptr, by = nullptr, bxs = nullptr;
    std::vector<cplx> kA, kH[2];  // this rank's rows, scaled by 1/(P0 P1 P2)
    std::vector<int> owner;       // the rank of each source plane
    std::vector<int> mine;        // the surfaces in this rank's planes
    std::vector<std::size_t> mine_at;
    std::vector<double> mine_V;   // their volumes
    bool located = false;

    family_slab(const operator_model& c, int d, int nranks, int r) : ranks(nranks), rank(r) {
        const int nc[3] = {c.ncx, c.ncy, c.ncz};
        for (int a = 0; a < 3; ++a) {
            C[a] = nc[a];
            S[a] = nc[a] + (a == d ? 1 : 0);
            P[a] = fft_sums::padded_length(S[a]);
        }
        if (periodic_tape(c)) P[1] = C[1] + 1;
        threads = team(c);
        nk = P[0] / 2 + 1;
        rx = (static_cast<std::size_t>(P[0]) + 7) / 8 * 8;
        kx = odd_lines(static_cast<std::size_t>(nk));
        real_plane = rx * P[1];
        freq_plane = odd_lines(kx * P[1]);
        row_len = kx * P[2];
        zcut = c.ncz + 1;
        zfirst = src(rank).first;
        owner.resize(static_cast<std::size_t>(S[2]));
        for (int q = 0; q < ranks; ++q) {
            const block_range b = src(q);
            for (int z = b.first; z < b.last; ++z) owner[static_cast<std::size_t>(z)] = q;
        }
    }
    ~family_slab() {
        const std::lock_guard<std::mutex> lock(fftw_planner_lock());
        for (fftw_plan p : {fx, fxs, fy, fz, bz, by, bxs})
            if (p) fftw_destroy_plan(p);
    }
    family_slab(const family_slab&) = delete;
    family_slab& operator=(const family_slab&) = delete;

    // The source planes, kernel planes and rows of rank q.
    block_range src(int q) const {
        block_range b = block_of(zcut, ranks, q);
        return {std::min(b.first, S[2]), std::min(b.last, S[2])};
    }
    block_range ker(int q) const { return block_of(P[2], ranks, q); }
    block_range rows_of(int q) const { return block_of(P[1], ranks, q); }

    // What the work arrays must hold for this family on any rank.
    std::size_t plane_cap() const {
        return static_cast<std::size_t>(std::max(ceil_div(P[2], ranks), ceil_div(zcut, ranks)));
    }
    std::size_t row_cap() const { return static_cast<std::size_t>(ceil_div(P[1], ranks)); }
    std::size_t need_real() const { return plane_cap() * real_plane; }
    std::size_t need_planes() const { return plane_cap() * freq_plane; }
    std::size_t need_rows() const { return row_cap() * row_len; }
    std::size_t need_exchange() const {
        return std::max(plane_cap() * P[1], row_cap() * P[2]) * static_cast<std::size_t>(nk);
    }

    void attach(buffers& b, const communicator& cm) {
        w = &b;
        comm = &cm;
        make_plans();
    }

    void make_plans() {
        const int ix = static_cast<int>(rx), kxi = static_cast<int>(kx);
        const int hl = nk;
        const std::lock_guard<std::mutex> lock(fftw_planner_lock());
        fx = fftw_plan_many_dft_r2c(1, &P[0], P[1], w->real, nullptr, 1, ix, w->planes, nullptr, 1,
                                    kxi, FFTW_ESTIMATE);
        fxs = fftw_plan_many_dft_r2c(1, &P[0], S[1], w->real, nullptr, 1, ix, w->planes, nullptr,
                                     1, kxi, FFTW_ESTIMATE);
        fy = fftw_plan_many_dft(1, &P[1], hl, w->planes, nullptr, kxi, 1, w->planes, nullptr, kxi,
                                1, FFTW_FORWARD, FFTW_ESTIMATE);
        fz = fftw_plan_many_dft(1, &P[2], hl, w->rows, nullptr, kxi, 1, w->rows, nullptr, kxi, 1,
                                FFTW_FORWARD, FFTW_ESTIMATE);
        bz = fftw_plan_many_dft(1, &P[2], hl, w->prod, nullptr, kxi, 1, w->prod, nullptr, kxi, 1,
                                FFTW_BACKWARD, FFTW_ESTIMATE);
        by = fftw_plan_many_dft(1, &P[1], hl, w->planes, nullptr, kxi, 1, w->planes, nullptr, kxi,
                                1, FFTW_BACKWARD, FFTW_ESTIMATE);
        bxs = fftw_plan_many_dft_c2r(1, &P[0], S[1], w->planes, nullptr, 1, kxi, w->real, nullptr,
                                     1, ix, FFTW_ESTIMATE);
        SC3D_ASSERT(fx && fxs && fy && fz && bz && by && bxs,
                    "FFTW could not plan the transforms of " + std::to_string(P[0]) + " x " +
                        std::to_string(P[1]) + " x " + std::to_string(P[2]));
    }

    fftw_complex* plane(int zl) const { return w->planes + zl * freq_plane; }
    double* real_at(int zl) const { return w->real + zl * real_plane; }
    fftw_complex* row(fftw_complex* base, int yl) const { return base + yl * row_len; }

    // The counts of an exchange in doubles, and the offset of each rank's
    // part in the buffer.
    struct layout {
        std::vector<int> counts;
        std::vector<std::size_t> at;
    };
    layout layout_of(const std::vector<std::size_t>& lines) const {
        layout l{std::vector<int>(lines.size()), std::vector<std::size_t>(lines.size() + 1, 0)};
        const std::size_t line = 2 * static_cast<std::size_t>(nk);
        for (std::size_t q = 0; q < lines.size(); ++q) {
            const std::size_t n = lines[q] * line;
            SC3D_ASSERT(n <= 2147483647u, "an FFT exchange of " + std::to_string(n) +
                                               " values, more than an MPI count holds");
            l.counts[q] = static_cast<int>(n);
            l.at[q + 1] = l.at[q] + n;
        }
        return l;
    }

    // Copies line (a, b) of an a x b block of lines from `get(a, b)` to
    // consecutive lines at `out`, or back; parallel over a.
    template <class Line>
    void pack(int na, int nb, double* out, Line get) const {
        const std::size_t line = 2 * static_cast<std::size_t>(nk);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int a = 0; a < na; ++a)
            for (int b = 0; b < nb; ++b) {
                const double* in = get(a, b);
                std::copy(in, in + line, out + (static_cast<std::size_t>(a) * nb + b) * line);
            }
    }
    template <class Line>
    void unpack(int na, int nb, const double* in, Line put) const {
        const std::size_t line = 2 * static_cast<std::size_t>(nk);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int a = 0; a < na; ++a)
            for (int b = 0; b < nb; ++b) {
                const double* from = in + (static_cast<std::size_t>(a) * nb + b) * line;
                std::copy(from, from + line, put(a, b));
            }
    }
    double* received() const { return reinterpret_cast<double*>(w->prod); }
    double* at(fftw_complex* base, std::size_t offset) const {
        return reinterpret_cast<double*>(base + offset);
    }

    // Planes to rows: the half-complex points of this rank's planes (of the
    // cut `cut`) to the ranks owning their rows; the planes from `end` to P2
    // are zero.
    template <class Cut>
    void to_rows(Cut cut, int end) {
        const block_range pm = cut(rank), rm = rows_of(rank);
        std::vector<std::size_t> out_lines, in_lines;
        for (int q = 0; q < ranks; ++q) {
            out_lines.push_back(static_cast<std::size_t>(pm.size()) * rows_of(q).size());
            in_lines.push_back(static_cast<std::size_t>(cut(q).size()) * rm.size());
        }
        const layout so = layout_of(out_lines), ri = layout_of(in_lines);
        for (int q = 0; q < ranks; ++q) {
            const block_range rq = rows_of(q);
            pack(pm.size(), rq.size(), w->send.data() + so.at[q], [&](int z, int y) {
                return at(plane(z), (rq.first + y) * kx);
            });
        }
        comm->alltoallv(w->send.data(), so.counts, received(), ri.counts);
        for (int q = 0; q < ranks; ++q) {
            const block_range pq = cut(q);
            unpack(pq.size(), rm.size(), received() + ri.at[q], [&](int z, int yl) {
                return at(row(w->rows, yl), (pq.first + z) * kx);
            });
        }
        const std::size_t line = 2 * static_cast<std::size_t>(nk);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int yl = 0; yl < rm.size(); ++yl)
            for (int z = end; z < P[2]; ++z) {
                double* r = at(row(w->rows, yl), z * kx);
                std::fill(r, r + line, 0.0);
            }
    }

    // Rows to planes: the products of this rank's rows, for the source
    // planes of every rank, into this rank's planes.
    void to_planes() {
        const block_range pm = src(rank), rm = rows_of(rank);
        std::vector<std::size_t> out_lines, in_lines;
        for (int q = 0; q < ranks; ++q) {
            out_lines.push_back(static_cast<std::size_t>(src(q).size()) * rm.size());
            in_lines.push_back(static_cast<std::size_t>(pm.size()) * rows_of(q).size());
        }
        const layout so = layout_of(out_lines), ri = layout_of(in_lines);
        for (int q = 0; q < ranks; ++q) {
            const block_range pq = src(q);
            pack(pq.size(), rm.size(), w->send.data() + so.at[q], [&](int z, int yl) {
                return at(row(w->prod, yl), (pq.first + z) * kx);
            });
        }
        comm->alltoallv(w->send.data(), so.counts, received(), ri.counts);
        for (int q = 0; q < ranks; ++q) {
            const block_range rq = rows_of(q);
            unpack(pm.size(), rq.size(), received() + ri.at[q], [&](int z, int y) {
                return at(plane(z), (rq.first + y) * kx);
            });
        }
    }

    // The z lines of this rank's rows, forward, in place.
    void transform_rows() {
        const int nr = rows_of(rank).size();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int yl = 0; yl < nr; ++yl) fftw_execute_dft(fz, row(w->rows, yl), row(w->rows, yl));
    }

    // The kernel value(h) of the index differences -neg .. pos, transformed,
    // into `out` (this rank's rows).
    template <class Value>
    void transform_kernel(const int* pos, const int* neg, Value value, std::vector<cplx>& out) {
        const double scale = 1.0 / (static_cast<double>(P[0]) * P[1] * P[2]);
        const block_range pm = ker(rank);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int k = pm.first; k < pm.last; ++k) {
            double* r = real_at(k - pm.first);
            std::fill(r, r + real_plane, 0.0);
            for (int j = 0; j < P[1]; ++j)
                for (int i = 0; i < P[0]; ++i) {
                    int h[3];
                    const bool ok = wrap(i, P[0], pos[0], neg[0], h[0]) &&
                                    wrap(j, P[1], pos[1], neg[1], h[1]) &&
                                    wrap(k, P[2], pos[2], neg[2], h[2]);
                    r[j * rx + i] = ok ? scale * value(h) : 0.0;
                }
            fftw_execute_dft_r2c(fx, r, plane(k - pm.first));
            fftw_execute_dft(fy, plane(k - pm.first), plane(k - pm.first));
        }
        to_rows([this](int q) { return ker(q); }, P[2]);
        transform_rows();
        const cplx* s = reinterpret_cast<const cplx*>(w->rows);
        out.assign(s, s + static_cast<std::size_t>(rows_of(rank).size()) * row_len);
    }

    // The surfaces of this rank's planes, their points in its slab and their
    // volumes. The family is numbered i fastest, then j, then k, so that the
    // surfaces of a rank's planes are one range of the numbering and the
    // gathers find a surface's point from its index alone (append_range).
    void locate(const std::vector<surface_rec>& sur) {
        if (located) return;
        located = true;
        SC3D_ASSERT(static_cast<i64>(sur.size()) == static_cast<i64>(S[0]) * S[1] * S[2],
                    "the FFT slabs of a family of " + std::to_string(sur.size()) +
                        " surfaces, not the " + std::to_string(S[0]) + " x " +
                        std::to_string(S[1]) + " x " + std::to_string(S[2]) + " of its box");
        const block_range pm = src(rank);
        const i64 plane = static_cast<i64>(S[0]) * S[1];
        for (i64 q = plane * pm.first; q < plane * pm.last; ++q) {
            const surface_rec& s = sur[static_cast<std::size_t>(q)];
            SC3D_ASSERT(s.i + S[0] * (s.j + static_cast<i64>(S[1]) * s.k) == q,
                        "surface " + std::to_string(q) + " out of the numbering of its box");
            mine.push_back(static_cast<int>(q));
            mine_at.push_back(local(s.i, s.j, s.k));
            mine_V.push_back(s.V);
        }
    }
    std::size_t local(int i, int j, int k) const {
        return (k - zfirst) * real_plane + j * rx + i;
    }
    // The surfaces [first, last) of the family in this rank's planes (the
    // range the planes of src(rank) number).
    void planes_range(int q, i64& first, i64& last) const {
        const i64 plane = static_cast<i64>(S[0]) * S[1];
        const block_range b = src(q);
        first = plane * b.first;
        last = plane * b.last;
    }
    // Appends the values of this rank's planes at the surfaces [lo, hi) (in
    // its planes) to `out`, row by row (the rows in parallel).
    void append_range(i64 lo, i64 hi, std::vector<double>& out) const {
        if (hi <= lo) return;
        const std::size_t base = out.size();
        out.resize(base + static_cast<std::size_t>(hi - lo));
        double* const to = out.data() + base;
        const i64 first = lo / S[0], last = (hi - 1) / S[0];  // the rows, numbered j + S1 k
#pragma omp parallel for schedule(static) num_threads(threads)
        for (i64 row = first; row <= last; ++row) {
            const i64 t0 = std::max(lo, row * S[0]), t1 = std::min(hi, (row + 1) * S[0]);
            const int k = static_cast<int>(row / S[1]), j = static_cast<int>(row - (row / S[1]) * S[1]);
            const double* p = w->real + local(static_cast<int>(t0 - row * S[0]), j, k);
            std::copy(p, p + (t1 - t0), to + (t0 - lo));
        }
    }

    // The sources value(n) of this rank's planes (n: the place in `mine` of
    // the surface), transformed: x and y lines by plane here, z lines by row
    // on the owners of the rows.
    template <class Value>
    void transform_sources(const std::vector<surface_rec>& sur, Value value) {
        locate(sur);
        const block_range pm = src(rank);
        const int ny = S[1];
        const std::size_t row_zero = static_cast<std::size_t>(P[1] - ny) * kx;
#pragma omp parallel num_threads(threads)
        {
#pragma omp for schedule(static)
            for (int zl = 0; zl < pm.size(); ++zl) {
                double* r = real_at(zl);
                std::fill(r, r + static_cast<std::size_t>(ny) * rx, 0.0);
            }
            const std::int64_t n = static_cast<std::int64_t>(mine.size());
#pragma omp for schedule(static)
            for (std::int64_t q = 0; q < n; ++q) w->real[mine_at[q]] = value(static_cast<std::size_t>(q));
#pragma omp for schedule(static)
            for (int zl = 0; zl < pm.size(); ++zl) {
                fftw_execute_dft_r2c(fxs, real_at(zl), plane(zl));
                double* rest = reinterpret_cast<double*>(plane(zl) + ny * kx);
                std::fill(rest, rest + 2 * row_zero, 0.0);
                fftw_execute_dft(fy, plane(zl), plane(zl));
            }
        }
        to_rows([this](int q) { return src(q); }, S[2]);
        transform_rows();
    }

    // real (this rank's source planes) = inverse transform of the sources
    // times `kernel`.
    void convolve(const std::vector<cplx>& kernel) {
        const int nr = rows_of(rank).size(), nz = P[2], n = nk;
        const cplx* __restrict s = reinterpret_cast<const cplx*>(w->rows);
        cplx* __restrict p = reinterpret_cast<cplx*>(w->prod);
        const cplx* __restrict kr = kernel.data();
        const std::size_t kxs = kx, rl = row_len;
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int yl = 0; yl < nr; ++yl) {
            for (int z = 0; z < nz; ++z) {
                const std::size_t at = yl * rl + z * kxs;
                for (int q = 0; q < n; ++q) p[at + q] = s[at + q] * kr[at + q];
            }
            fftw_execute_dft(bz, row(w->prod, yl), row(w->prod, yl));
        }
        to_planes();
        const int np = src(rank).size();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int zl = 0; zl < np; ++zl) {
            fftw_execute_dft(by, plane(zl), plane(zl));
            fftw_execute_dft_c2r(bxs, plane(zl), real_at(zl));
        }
    }
};

slab_fft_sums::slab_fft_sums() = default;
slab_fft_sums::~slab_fft_sums() = default;

slab_fft_sums::family_slab& slab_fft_sums::prepared(operator_model& c, int d) {
    if (!work_) {
        const communicator& comm = *c.ctx.comm;
        std::size_t nr = 0, np = 0, nw = 0, nx = 0;
        for (int f = 0; f < 3; ++f) {
            fam_[f] = std::make_unique<family_slab>(c, f, comm.size(), comm.rank());
            nr = std::max(nr, fam_[f]->need_real());
            np = std::max(np, fam_[f]->need_planes());
            nw = std::max(nw, fam_[f]->need_rows());
            nx = std::max(nx, fam_[f]->need_exchange());
        }
        work_ = std::make_unique<buffers>(nr, np, nw, nx);
        for (auto& f : fam_) f->attach(*work_, comm);
    }
    return *fam_[d];
}

std::int64_t slab_fft_sums::memory_bytes(const operator_model& c, int ranks) {
    const int r = std::max(1, ranks);
    i64 nr = 0, np = 0, nw = 0, nx = 0, own = 0;
    for (int d = 0; d < 3; ++d) {
        const family_slab f(c, d, r, 0);
        nr = std::max<i64>(nr, static_cast<i64>(f.need_real()));
        np = std::max<i64>(np, static_cast<i64>(f.need_planes()));
        nw = std::max<i64>(nw, static_cast<i64>(f.need_rows()));
        nx = std::max<i64>(nx, static_cast<i64>(f.need_exchange()));
        if (c.cells_along(d) == 1) continue;
        const i64 surfaces = static_cast<i64>(f.S[0]) * f.S[1] * f.S[2];
        own += 3 * static_cast<i64>(f.need_rows()) * static_cast<i64>(sizeof(cplx)) +
               (surfaces + r - 1) / r * static_cast<i64>(sizeof(int) + sizeof(std::size_t));
    }
    const i64 cx = sizeof(fftw_complex);
    const i64 work = nr * 8 + (np + nw + std::max(nw, nx)) * cx + 2 * nx * 8;
    // The field sums of every cell and this rank's part of them (the cells
    // of a block run plane by plane and are gathered in place).
    const i64 sums = 6 * static_cast<i64>(c.ncells) * 8 + 6 * (static_cast<i64>(c.ncells) / r + 1) * 8;
    const i64 box =
        c.plane == 1 && translation_invariant(c, nullptr) ? fft_box_sums::memory_bytes(c) : 0;
    return work + own + sums + box;
}

void slab_fft_sums::family_dA(operator_model& c, int d, const std::vector<int>& targets) {
    family_slab& F = prepared(c, d);
    if (F.kA.empty()) {
        const std::vector<double>& cm = cmA_of(c, d);
        const int lim[3] = {F.S[0] - 1, F.S[1] - 1, F.S[2] - 1};
        const int S0 = F.S[0], S1 = F.S[1];
        F.transform_kernel(lim, lim, [&](const int* h) { return sc3d_fft::potential_kernel(cm, S0, S1, h); }, F.kA);
    }
    const std::vector<surface_rec>& sur = family(c, d);
    std::vector<surface_state>& val = family_values(c, d);
    F.transform_sources(sur, [&](std::size_t n) {
        return val[static_cast<std::size_t>(F.mine[n])].dJ * F.mine_V[n];
    });
    F.convolve(F.kA);
    if (targets.size() == sur.size()) {  // every surface, in order
        if (for_readers_ && !readers_first_[d].empty()) return deal_to_readers(F, val, d);
        return gather_all(F, val);
    }
    // Each rank the targets in its planes, in the targets' order; gathered
    // in rank order and dealt back by the same rule.
    std::vector<double> mine, all;
    for (int t : targets) {
        const surface_rec& s = sur[static_cast<std::size_t>(t)];
        if (F.owner[static_cast<std::size_t>(s.k)] == F.rank) mine.push_back(F.w->real[F.local(s.i, s.j, s.k)]);
    }
    std::vector<int> counts;
    F.comm->allgatherv(mine, all, counts);
    std::vector<std::size_t> next(counts.size(), 0);
    for (std::size_t q = 1; q < counts.size(); ++q) next[q] = next[q - 1] + counts[q - 1];
    for (int t : targets) {
        const surface_rec& s = sur[static_cast<std::size_t>(t)];
        val[static_cast<std::size_t>(t)].dA = all[next[static_cast<std::size_t>(F.owner[static_cast<std::size_t>(s.k)])]++];
    }
}

void slab_fft_sums::set_group_readers(int d, std::vector<std::int64_t> first,
                                      std::vector<std::int64_t> last) {
    readers_first_[d] = std::move(first);
    readers_last_[d] = std::move(last);
}

// The planes of family_slab::src: the surface planes cut by the cell planes
// plus one among the ranks.
void slab_fft_sums::source_surfaces(const operator_model& c, int d, std::int64_t& first,
                                    std::int64_t& last) const {
    const communicator& comm = *c.ctx.comm;
    const int nc[3] = {c.ncx, c.ncy, c.ncz};
    const int S2 = nc[2] + (d == 2 ? 1 : 0);
    const std::int64_t plane =
        static_cast<std::int64_t>(nc[0] + (d == 0 ? 1 : 0)) * (nc[1] + (d == 1 ? 1 : 0));
    const block_range b = block_of(c.ncz + 1, comm.size(), comm.rank());
    first = plane * std::min(b.first, S2);
    last = plane * std::min(b.last, S2);
}

// The ranks' source planes are consecutive ranges of the numbering, in rank
// order: gathered in rank order they are the family in order.
void slab_fft_sums::gather_sources(operator_model& c, double surface_state::*v) {
    for (int d = 0; d < 3; ++d) {
        if (c.cells_along(d) == 1) continue;
        std::int64_t lo = 0, hi = 0;
        source_surfaces(c, d, lo, hi);
        std::vector<surface_state>& val = family_values(c, d);
        send_.resize(static_cast<std::size_t>(hi - lo));
        for (std::int64_t t = lo; t < hi; ++t)
            send_[static_cast<std::size_t>(t - lo)] = val[static_cast<std::size_t>(t)].*v;
        std::vector<int> counts;
        c.ctx.comm->allgatherv(send_, recv_, counts);
        SC3D_ASSERT(recv_.size() == val.size(), "the ranks' planes hold " +
                                                    std::to_string(recv_.size()) + " values for " +
                                                    std::to_string(val.size()) + " surfaces");
        const std::int64_t n = static_cast<std::int64_t>(val.size());
        const double* __restrict all = recv_.data();
        surface_state* __restrict s = val.data();
#pragma omp parallel for schedule(static) num_threads(team(c))
        for (std::int64_t t = 0; t < n; ++t) s[t].*v = all[t];
    }
}

void slab_fft_sums::group_dA_for_readers(operator_model& c, int g) {
    for_readers_ = true;
    group_dA(c, g);
    for_readers_ = false;
}

namespace {

// [lo, hi) = [a0, a1) and [b0, b1) in common (empty: lo = hi).
void overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1,
             std::int64_t& lo, std::int64_t& hi) {
    lo = std::max(a0, b0);
    hi = std::max(lo, std::min(a1, b1));
}

}  // namespace

// Every surface of the family is a target: the surfaces of a rank's planes
// are one range of the numbering (z runs slowest), and each rank receives,
// from each plane owner, the dA of the part of that range it reads, widened
// to its own planes (so that gather_sources completes the family).
void slab_fft_sums::deal_to_readers(family_slab& F, std::vector<surface_state>& val, int d) {
    std::vector<std::int64_t> first(static_cast<std::size_t>(F.ranks)), last(first.size());
    for (int q = 0; q < F.ranks; ++q) {
        const std::size_t qs = static_cast<std::size_t>(q);
        std::int64_t lo = 0, hi = 0;
        F.planes_range(q, lo, hi);
        const std::int64_t r0 = readers_first_[d][qs], r1 = readers_last_[d][qs];
        first[qs] = r1 > r0 ? std::min(lo, r0) : lo;
        last[qs] = r1 > r0 ? std::max(hi, r1) : hi;
    }
    const std::size_t me = static_cast<std::size_t>(F.rank);
    std::int64_t mlo = 0, mhi = 0;
    F.planes_range(F.rank, mlo, mhi);
    send_.clear();
    std::vector<int> sc(static_cast<std::size_t>(F.ranks)), rc(sc.size());
    std::int64_t total = 0;
    for (int q = 0; q < F.ranks; ++q) {
        const std::size_t qs = static_cast<std::size_t>(q);
        std::int64_t lo = 0, hi = 0, olo = 0, ohi = 0, rlo = 0, rhi = 0;
        overlap(mlo, mhi, first[qs], last[qs], lo, hi);
        F.append_range(lo, hi, send_);
        sc[qs] = static_cast<int>(hi - lo);
        F.planes_range(q, olo, ohi);
        overlap(olo, ohi, first[me], last[me], rlo, rhi);
        rc[qs] = static_cast<int>(rhi - rlo);
        total += rhi - rlo;
    }
    recv_.resize(static_cast<std::size_t>(total));
    F.comm->alltoallv(send_.data(), sc, recv_.data(), rc);
    const double* in = recv_.data();
    surface_state* const v = val.data();
    for (int q = 0; q < F.ranks; ++q) {
        std::int64_t rlo = 0, rhi = 0, olo = 0, ohi = 0;
        F.planes_range(q, olo, ohi);
        overlap(olo, ohi, first[me], last[me], rlo, rhi);
        const double* from = in;
#pragma omp parallel for schedule(static) num_threads(F.threads)
        for (std::int64_t t = rlo; t < rhi; ++t) v[t].dA = from[t - rlo];
        in += rhi - rlo;
    }
}

// Every surface of the family is a target: each rank's planes, one range
// of the numbering, gathered in rank order, are the family in order.
void slab_fft_sums::gather_all(family_slab& F, std::vector<surface_state>& val) {
    std::int64_t lo = 0, hi = 0;
    F.planes_range(F.rank, lo, hi);
    send_.clear();
    F.append_range(lo, hi, send_);
    std::vector<int> counts;
    F.comm->allgatherv(send_, recv_, counts);
    SC3D_ASSERT(recv_.size() == val.size(), "the ranks' planes hold " + std::to_string(recv_.size()) +
                                                " values of dA for " + std::to_string(val.size()) +
                                                " surfaces");
    const std::int64_t n = static_cast<std::int64_t>(val.size());
    const double* __restrict all = recv_.data();
    surface_state* __restrict v = val.data();
#pragma omp parallel for schedule(static) num_threads(F.threads)
    for (std::int64_t t = 0; t < n; ++t) v[t].dA = all[t];
}

namespace {

// The gathered sums of the ranks' cells, in rank order, to their cells.
void deal_to_cells(const operator_model& c, const std::vector<int>& owner,
                   const std::vector<int>& counts, const std::vector<double>& all,
                   std::vector<double>& S) {
    std::vector<std::size_t> next(counts.size(), 0);
    for (std::size_t q = 1; q < counts.size(); ++q) next[q] = next[q - 1] + counts[q - 1];
    S.assign(static_cast<std::size_t>(c.ncells) * 6, 0.0);
    for (int p = 0; p < c.ncells; ++p) {
        std::size_t& at = next[static_cast<std::size_t>(owner[static_cast<std::size_t>(
            c.cells[static_cast<std::size_t>(p)].k)])];
        std::copy(all.begin() + static_cast<std::ptrdiff_t>(at),
                  all.begin() + static_cast<std::ptrdiff_t>(at + 6), S.begin() + 6 * static_cast<std::ptrdiff_t>(p));
        at += 6;
    }
}

}  // namespace

void slab_fft_sums::field_sums(operator_model& c, bool box, std::vector<double>& S) {
    if (box) {
        if (!fft_box_sums::on_grid(c)) {
            direct_sums::field_sums(c, box, S);
            return;
        }
        if (!box_) box_ = std::make_unique<fft_box_sums>();
        box_->field_sums(c, S);
        return;
    }
    const communicator& comm = *c.ctx.comm;
    // The cells of this rank's planes (the same planes in every family).
    std::vector<int> owner(static_cast<std::size_t>(c.ncz + 1));
    for (int q = 0; q < comm.size(); ++q) {
        const block_range b = block_of(c.ncz + 1, comm.size(), q);
        for (int z = b.first; z < b.last; ++z) owner[static_cast<std::size_t>(z)] = q;
    }
    std::vector<int> own;
    for (int p = 0; p < c.ncells; ++p)
        if (owner[static_cast<std::size_t>(c.cells[static_cast<std::size_t>(p)].k)] == comm.rank())
            own.push_back(p);
    std::vector<double> mine(6 * own.size(), 0.0);
    for (int d = 0; d < 3; ++d) {
        if (c.cells_along(d) == 1) continue;
        family_slab& F = prepared(c, d);
        for (int m = 0; m < 2; ++m) {
            if (!F.kH[m].empty()) continue;
            const std::vector<double>& cm = cmH_of(c, d, m);
            const int pos[3] = {F.C[0] - 1, F.C[1] - 1, F.C[2] - 1};
            const int neg[3] = {F.S[0] - 1, F.S[1] - 1, F.S[2] - 1};
            const int dist = kDist[d][m];
            const int ncx = c.ncx, ncy = c.ncy;
            F.transform_kernel(pos, neg, [&](const int* h) {
                return sc3d_fft::field_kernel(cm, d, dist, ncx, ncy, h);
            }, F.kH[m]);
        }
        const std::vector<surface_state>& val = family_values(c, d);
        F.transform_sources(family(c, d), [&](std::size_t n) {
            return val[static_cast<std::size_t>(F.mine[n])].Jn;
        });
        for (int m = 0; m < 2; ++m) {
            F.convolve(F.kH[m]);
            const std::int64_t n = static_cast<std::int64_t>(own.size());
#pragma omp parallel for schedule(static) num_threads(F.threads)
            for (std::int64_t q = 0; q < n; ++q) {
                const cell_rec& ce = c.cells[static_cast<std::size_t>(own[q])];
                mine[6 * q + 2 * d + m] = F.w->real[F.local(ce.i, ce.j, ce.k)];
            }
        }
    }
    // Gathered in rank order: straight into S when the cells run plane by
    // plane (a block's do), else dealt back to the cells by the same rule.
    std::vector<int> counts;
    bool in_order = true;
    for (int p = 1; p < c.ncells && in_order; ++p)
        in_order = c.cells[static_cast<std::size_t>(p)].k >= c.cells[static_cast<std::size_t>(p - 1)].k;
    if (in_order) {
        comm.allgatherv(mine, S, counts);
    } else {
        std::vector<double> all;
        comm.allgatherv(mine, all, counts);
        deal_to_cells(c, owner, counts, all, S);
    }
    SC3D_ASSERT(S.size() == static_cast<std::size_t>(c.ncells) * 6,
                "the ranks' field sums hold " + std::to_string(S.size()) + " values for " +
                    std::to_string(c.ncells) + " cells");
}
