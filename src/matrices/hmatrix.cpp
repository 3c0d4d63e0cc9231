// Magnetic-field kernels and the field of the sample currents.
//
// Every surface is a current element (its Jn in its attached volume V at its
// centre X), every cell a field point at its centre: the Biot-Savart point
// kernel mu0/(4 pi) V R_k/|R|^3 is stored per pair of field component and
// current component (Hyxz: field y, current x, distance z, and so on). Each
// cross-product term needs one distance component, hence six kernels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "matrices/operator_model.h"
#include "matrices/field_kernels.h"
#include "kernels/box_kernel.h"
#include "kernels/pair_kernel.h"
#include "kernels/vec.h"
#include "matrices/matrix_util.h"
#include "matrices/potential_sums.h"

using namespace sc3d_matrix;

namespace {

// Kernels per source family d: the field component and the distance axis of
// the two kernels fed by current component d. Index 0 of the pair is the
// kernel whose distance axis comes first in (z, y), (z, x), (y, x).
//   X: Hyxz (dist z), Hzxy (dist y)
//   Y: Hxyz (dist z), Hzyx (dist x)
//   Z: Hxzy (dist y), Hyzx (dist x)
const int kDist[3][2] = {{2, 1}, {2, 0}, {1, 0}};

struct kernel_arrays {
    std::vector<double>* a[3][2];
};

kernel_arrays compressed(operator_model& c) {
    return {{{&c.cmHyxz, &c.cmHzxy}, {&c.cmHxyz, &c.cmHzyx}, {&c.cmHxzy, &c.cmHyzx}}};
}
kernel_arrays full(operator_model& c) {
    return {{{&c.mHyxz, &c.mHzxy}, {&c.mHxyz, &c.mHzyx}, {&c.mHxzy, &c.mHyzx}}};
}
kernel_arrays observation(operator_model& c) {
    return {{{&c.eHyxz, &c.eHzxy}, {&c.eHxyz, &c.eHzyx}, {&c.eHxzy, &c.eHyzx}}};
}

// The radius line of both field builders: no pair uses a near-field formula
// (the field kernels are point kernels in every method).
void report_radius(console_report& r) { r.info("The analytical formula radius 2R ", 0, " m\n"); }

// Period of the field kernels: that of a periodic tape, 0 for none.
double field_period(const operator_model& c) { return periodic_tape(c) ? tape_period(c) : 0.0; }

// The point kernel of field point p and a current element at q of weight
// w, with the periodic images when `period` is not 0.
double field_kernel(double period, const double* p, const double* q, double w, int k) {
    return period != 0 ? lattice_field(p, q, w, k, period) : Bvv(p, q, w, k);
}

// Full kernels of `npts` field points (3 doubles each, stride `pstride`
// doubles) against every surface of family d, row-major [point * nsur + s].
void fill_rows(const operator_model& c, int d, const double* pts, int pstride, int npts,
               double* k0, double* k1) {
    const std::vector<surface_rec>& sur = family(c, d);
    const surface_rec* __restrict s = sur.data();
    const std::int64_t nsur = family_size(c, d);
    const int d0 = kDist[d][0], d1 = kDist[d][1];
    const double period = field_period(c);
#pragma omp parallel for schedule(static) num_threads(team(c))
    for (int i = 0; i < npts; ++i) {
        const double* P = pts + static_cast<std::int64_t>(i) * pstride;
        double* __restrict r0 = k0 + i * nsur;
        double* __restrict r1 = k1 + i * nsur;
        for (std::int64_t j = 0; j < nsur; ++j) {
            r0[j] = field_kernel(period, P, s[j].X, s[j].V, d0);
            r1[j] = field_kernel(period, P, s[j].X, s[j].V, d1);
        }
    }
}

// Surfaces with non-zero Jn of one family, in increasing number, with their
// indices pre-multiplied by the cell-numbering strides (1, ncx, ncx*ncy), so
// that the compressed offsets are plain integer differences. A zero Jn adds
// an exact zero to a sum started at +0, so the selection does not change a bit.
struct sources {
    std::vector<int> n, c[3];
    std::vector<double> Jn;
};

sources gather(const operator_model& c, int d) {
    sources s;
    const std::vector<surface_rec>& sur = family(c, d);
    const std::vector<surface_state>& val = family_values(c, d);
    const int st[3] = {1, c.ncx, c.ncx * c.ncy};
    for (int j = 0; j < static_cast<int>(sur.size()); ++j) {
        const double jn = val[j].Jn;
        if (jn == 0) continue;
        s.n.push_back(j);
        s.c[0].push_back(sur[j].i * st[0]);
        s.c[1].push_back(sur[j].j * st[1]);
        s.c[2].push_back(sur[j].k * st[2]);
        s.Jn.push_back(jn);
    }
    return s;
}

// The six Biot-Savart sums of every field point: S[6*p + m] with m the
// kernel in the order Hyxz, Hzxy, Hxyz, Hzyx, Hxzy, Hyzx (family-major). Cells
// use the layout of matrix_mode; observation cells always their full kernels.
// This is the whole-grid sum of the field evaluation (a convolution may
// replace the compressed direct sum; this one stays the reference).
// The two sums of family d at every cell, compressed kernels k0, k1.
void packed_field_sums(const operator_model& c, int d, const sources& src, const double* k0,
                       const double* k1, double* out) {
    const int npts = c.ncells;
    const int ns = static_cast<int>(src.n.size());
    const int nt = team(c);
    const double* __restrict jn = src.Jn.data();
    const cell_rec* __restrict cells = c.cells.data();
    const int cst[3] = {1, c.ncx, c.ncx * c.ncy};
    const int m0 = 2 * d, m1 = 2 * d + 1;
        // Offsets of the compressed read: along the normal the cell centre
        // lies h + 1/2 cells from the face (mirrored, -h - 1, on the
        // negative side), across it the absolute index difference; the
        // sign of the distance component is that of the index difference.
        const int* __restrict sn_ = src.c[d].data();
        const int* __restrict s0_ = src.c[kDist[d][0]].data();
        const int* __restrict s1_ = src.c[kDist[d][1]].data();
        const int a0 = kDist[d][0], a1 = kDist[d][1];
        const int stn = cst[d];
        // Four cells per iteration, each with its own two running sums in
        // source order: the same bits as one cell at a time, with eight
        // independent addition chains.
        const int nblocks = (npts + 3) / 4;
#pragma omp parallel for schedule(static) num_threads(nt)
        for (int blk = 0; blk < nblocks; ++blk) {
            const int p0 = 4 * blk;
            const int np = std::min(4, npts - p0);
            int cn[4], c0[4], c1[4];
            for (int u = 0; u < 4; ++u) {
                const cell_rec& ce = cells[p0 + (u < np ? u : 0)];
                const int cc[3] = {ce.i * cst[0], ce.j * cst[1], ce.k * cst[2]};
                cn[u] = cc[d];
                c0[u] = cc[a0];
                c1[u] = cc[a1];
            }
            double acc0[4] = {0, 0, 0, 0}, acc1[4] = {0, 0, 0, 0};
            for (int q = 0; q < ns; ++q) {
                const double j = jn[q];
                for (int u = 0; u < 4; ++u) {
                    const int hn = cn[u] - sn_[q];
                    const int h0 = c0[u] - s0_[q], h1 = c1[u] - s1_[q];
                    const int idx = std::abs(hn) - (hn < 0 ? stn : 0) + std::abs(h0) + std::abs(h1);
                    const double g0 = static_cast<double>((h0 > 0) - (h0 < 0));
                    const double g1 = static_cast<double>((h1 > 0) - (h1 < 0));
                    acc0[u] += g0 * k0[idx] * j;
                    acc1[u] += g1 * k1[idx] * j;
                }
            }
            for (int u = 0; u < np; ++u) {
                out[6 * (p0 + u) + m0] = acc0[u];
                out[6 * (p0 + u) + m1] = acc1[u];
            }
        }
}

void direct_field_sums(operator_model& c, bool obs, std::vector<double>& S) {
    const int npts = obs ? c.ncp : c.ncells;
    S.assign(static_cast<size_t>(npts) * 6, 0.0);
    const bool use[3] = {c.carries_J(0), c.carries_J(1), c.carries_J(2)};
    const int nt = team(c);
    const bool packed = !obs && c.sw.layout != matrix_layout::full;
    const kernel_arrays K = obs ? observation(c) : (packed ? compressed(c) : full(c));
    for (int d = 0; d < 3; ++d) {
        if (!use[d]) continue;
        const sources src = gather(c, d);
        const int ns = static_cast<int>(src.n.size());
        if (ns == 0) continue;
        const double* __restrict jn = src.Jn.data();
        const double* __restrict k0 = K.a[d][0]->data();
        const double* __restrict k1 = K.a[d][1]->data();
        double* __restrict out = S.data();
        const int m0 = 2 * d, m1 = 2 * d + 1;
        if (packed) {
            packed_field_sums(c, d, src, k0, k1, out);
        } else {
            const std::int64_t nsur = family_size(c, d);
            const int* __restrict sn = src.n.data();
#pragma omp parallel for schedule(static) num_threads(nt)
            for (int p = 0; p < npts; ++p) {
                const double* __restrict r0 = k0 + p * nsur;
                const double* __restrict r1 = k1 + p * nsur;
                double s0 = 0, s1 = 0;
                for (int q = 0; q < ns; ++q) {
                    s0 += r0[sn[q]] * jn[q];
                    s1 += r1[sn[q]] * jn[q];
                }
                out[6 * p + m0] = s0;
                out[6 * p + m1] = s1;
            }
        }
    }
}

// Compressed read of a kernel fed by family d with distance axis `dist`.
double read_packed(const operator_model& c, const std::vector<double>& cm,
                   const std::vector<double>& fm, int d, int dist, int cell, int surface) {
    const std::vector<surface_rec>& sur = family(c, d);
    if (c.sw.layout == matrix_layout::full)
        return fm[static_cast<std::int64_t>(cell) * sur.size() + surface];
    const cell_rec& ce = c.cells[cell];
    const surface_rec& s = sur[surface];
    const int ci[3] = {ce.i, ce.j, ce.k}, si[3] = {s.i, s.j, s.k};
    if (ci[dist] == si[dist]) return 0.0;
    const double sign = ci[dist] > si[dist] ? 1.0 : -1.0;
    int o[3];
    for (int k = 0; k < 3; ++k) {
        const int h = ci[k] - si[k];
        o[k] = k == d ? (h >= 0 ? h : -h - 1) : std::abs(h);
    }
    return sign * cm[o[0] + c.ncx * (o[1] + c.ncy * o[2])];
}

}  // namespace

void direct_sums::field_sums(operator_model& c, bool box, std::vector<double>& S) {
    direct_field_sums(c, box, S);
}

field_kernel_pair compressed_H(const operator_model& c, int axis) {
    field_kernel_pair K;
    fit(K.first, family_size(c, axis));
    fit(K.second, family_size(c, axis));
    double* __restrict k0 = K.first.data();
    double* __restrict k1 = K.second.data();
    const cell_rec* __restrict cel = c.cells.data();
    const int n = c.ncells;
    const surface_rec& s0 = family(c, axis)[0];
    const int d0 = kDist[axis][0], d1 = kDist[axis][1];
    const double period = field_period(c);
#pragma omp parallel for schedule(static) num_threads(team(c))
    for (int i = 0; i < n; ++i) {
        k0[i] = field_kernel(period, cel[i].rc, s0.X, s0.V, d0);
        k1[i] = field_kernel(period, cel[i].rc, s0.X, s0.V, d1);
    }
    return K;
}

namespace {

// The full kernels of `npts` field points against every surface of family `axis`.
field_kernel_pair rows_H(const operator_model& c, int axis, const double* pts, int npts) {
    field_kernel_pair K;
    const std::int64_t n = static_cast<std::int64_t>(npts) * family_size(c, axis);
    fit(K.first, n);
    fit(K.second, n);
    fill_rows(c, axis, pts, 3, npts, K.first.data(), K.second.data());
    return K;
}

// Moves a built pair into the operator's arrays, freed first (release_for)
// so that the allocated and the built arrays are never held together.
void store(kernel_arrays K, int axis, std::int64_t n, field_kernel_pair (*build)(const operator_model&, int),
           const operator_model& c) {
    release_for(*K.a[axis][0], n);
    release_for(*K.a[axis][1], n);
    field_kernel_pair built = build(c, axis);
    *K.a[axis][0] = std::move(built.first);
    *K.a[axis][1] = std::move(built.second);
}

}  // namespace

field_kernel_pair full_H(const operator_model& c, int axis) {
    std::vector<double> centres(3 * static_cast<size_t>(c.ncells));
    for (int i = 0; i < c.ncells; ++i) vec_cpy(&centres[3 * static_cast<size_t>(i)], c.cells[i].rc);
    return rows_H(c, axis, centres.data(), c.ncells);
}

field_kernel_pair observation_H(const operator_model& c, int axis) {
    return rows_H(c, axis, c.rcp.data(), c.ncp);
}

console_report operator_model::fast_matrix_Hx() {
    console_report r;
    report_radius(r);
    static const char* const msg[3] = {"cmHyxz, cmHzxy ...\n", "cmHxyz, cmHzyx ...\n", nullptr};
    for (int d = 0; d < 3; ++d) {
        if (msg[d]) r.info(msg[d]);
        store(compressed(*this), d, family_size(*this, d), compressed_H, *this);
    }
    return r;
}

console_report operator_model::full_matrix_Hx() {
    console_report r;
    report_radius(r);
    static const char* const msg[3] = {"mHyxz, mHzxy \n", "mHxyz, mHzyx \n", "mHxzy, mHyzx \n"};
    for (int d = 0; d < 3; ++d) {
        if (d == 2 && ncz == 1) break;
        r.info(msg[d]);
        store(full(*this), d, static_cast<std::int64_t>(ncells) * family_size(*this, d), full_H,
              *this);
    }
    return r;
}

void operator_model::matrix_eHx() {
    for (int d = 0; d < 3; ++d)
        store(observation(*this), d, static_cast<std::int64_t>(ncp) * family_size(*this, d),
              observation_H, *this);
}

double operator_model::read_cmHyxz(int cell, int s) const {
    return read_packed(*this, cmHyxz, mHyxz, 0, 2, cell, s);
}
double operator_model::read_cmHzxy(int cell, int s) const {
    return read_packed(*this, cmHzxy, mHzxy, 0, 1, cell, s);
}
double operator_model::read_cmHxyz(int cell, int s) const {
    return read_packed(*this, cmHxyz, mHxyz, 1, 2, cell, s);
}
double operator_model::read_cmHzyx(int cell, int s) const {
    return read_packed(*this, cmHzyx, mHzyx, 1, 0, cell, s);
}
double operator_model::read_cmHxzy(int cell, int s) const {
    return read_packed(*this, cmHxzy, mHxzy, 2, 1, cell, s);
}
double operator_model::read_cmHyzx(int cell, int s) const {
    return read_packed(*this, cmHyzx, mHyzx, 2, 0, cell, s);
}

void operator_model::magnetic_moment(int cell, double* m) const {
    vec_rot(cells[cell].rc, fld.cells[cell].J, m);
    vec_scale(m, cells[cell].vol / 2);
}
