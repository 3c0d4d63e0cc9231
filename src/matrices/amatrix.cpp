// Vector-potential interaction matrices: building them (compressed and full
// layouts, analytic near zone, point far zone or adaptive quadrature), reading
// entries, the dA rebuild after a sector group, the transport-current source
// potential and the applied-field potential.
//
// M(a, b) = mu0/(4 pi V_a V_b) Int_a Int_b dV dV'/|r - r'| couples two
// surfaces of one family; a current of direction d only makes potential of
// direction d, so each family has its own matrix.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "matrices/operator_model.h"
#include "matrices/vector_potential.h"
#include "kernels/box_kernel.h"
#include "kernels/pair_kernel.h"
#include "kernels/vec.h"
#include "matrices/matrix_util.h"
#include "matrices/fft_sums.h"
#include "matrices/potential_sums.h"

using namespace sc3d_matrix;

namespace {

// One entry M(a, b) of family d. Under the reference method `R` is the
// near-zone radius of the layout and `full` selects the full-layout quirk
// that keeps the closed-form box term on the diagonal of the X matrix under
// numerical integration. Otherwise every pair up to kNearReach longest
// edges apart takes the box value, and a periodic tape sums the images.
double entry(const operator_model& c, int d, int a, int b, double R, bool full) {
    const std::vector<surface_rec>& s = family(c, d);
    if (c.numA != 0) {
        if (full && d == 0 && a == b)
            return spvv(s[a].X, s[a].X, 1.0, s[a].size, s[a].size) * c.eps0 * c.mu0;
        return c.num_a_auto(a, b, d);
    }
    const double* xa = s[a].X;
    const double* xb = s[b].X;
    if (c.ctx.options.reference) {
        if (std::fabs(xa[0] - xb[0]) < R && std::fabs(xa[1] - xb[1]) < R &&
            std::fabs(xa[2] - xb[2]) < R)
            return spvv(xa, xb, 1.0, s[a].size, s[b].size) * c.eps0 * c.mu0;
        return aprox_a(xa, xb);
    }
    const double reach = near_reach(s[a].size, s[b].size);
    if (periodic_tape(c))
        return lattice_potential(xa, s[a].size, xb, s[b].size, reach, c.eps0, c.mu0,
                                 tape_period(c));
    return pair_potential(xa, s[a].size, xb, s[b].size, reach, c.eps0, c.mu0);
}

// The surface whose compressed entry stands for surface n of family d: on
// a periodic tape (period p = period_cells) the index offset j along y is
// taken to the nearest image, min(j, p - j), so that the table is exactly
// symmetric and periodic.
int compressed_stand_in(const operator_model& c, int d, int n) {
    if (!periodic_tape(c)) return n;
    const surface_rec& r = family(c, d)[n];
    const int j = std::min(r.j, period_cells(c) - r.j);
    return c.surface_index(d, r.i, j, r.k);
}


// Sources of a potential sum: the surfaces of non-zero weight, in increasing
// number. A zero weight adds an exact zero to a running sum that started at
// +0, which never changes it, so leaving those surfaces out gives the same
// bits as the sum over all surfaces.
struct source_list {
    std::vector<int> n;
    std::vector<double> w;
};

// Direct sum out[t] = sum_j w_j M(j, targets[t]) over the sources in
// increasing j, compressed layout. Each target's sum is sequential, so the
// result does not depend on the thread count.
void direct_sum_compressed(const operator_model& c, int d, const source_list& src, const int* targets,
                           int ntargets, double* out) {
    const int ns = static_cast<int>(src.n.size());
    const int nt = team(c);
    const std::vector<surface_rec>& sur = family(c, d);
    const surface_rec* __restrict srec = sur.data();
    const double* __restrict w = src.w.data();
    // M depends on the absolute index differences only; with the
    // indices pre-multiplied by the numbering strides the compressed
    // index is the sum of three absolute differences.
    int st[3];
    family_strides(c, d, st);
    std::vector<int> sa(ns), sb(ns), sc(ns);
    for (int q = 0; q < ns; ++q) {
        const surface_rec& r = srec[src.n[q]];
        sa[q] = r.i * st[0];
        sb[q] = r.j * st[1];
        sc[q] = r.k * st[2];
    }
    const int* __restrict pa = sa.data();
    const int* __restrict pb = sb.data();
    const int* __restrict pc = sc.data();
    const double* __restrict cm = c.cmA[d].data();
    // Four targets per iteration: each keeps its own running sum in
    // source order (the same bits as one target at a time), and the four
    // independent chains hide the latency of the additions.
    const int nblocks = (ntargets + 3) / 4;
#pragma omp parallel for schedule(static) num_threads(nt)
    for (int blk = 0; blk < nblocks; ++blk) {
        const int t0 = 4 * blk;
        if (t0 + 4 <= ntargets) {
            int ta[4], tb[4], tc[4];
            for (int u = 0; u < 4; ++u) {
                const surface_rec& r = srec[targets[t0 + u]];
                ta[u] = r.i * st[0];
                tb[u] = r.j * st[1];
                tc[u] = r.k * st[2];
            }
            double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            for (int q = 0; q < ns; ++q) {
                const int a = pa[q], b = pb[q], cc = pc[q];
                const double wq = w[q];
                s0 += wq * cm[std::abs(a - ta[0]) + std::abs(b - tb[0]) + std::abs(cc - tc[0])];
                s1 += wq * cm[std::abs(a - ta[1]) + std::abs(b - tb[1]) + std::abs(cc - tc[1])];
                s2 += wq * cm[std::abs(a - ta[2]) + std::abs(b - tb[2]) + std::abs(cc - tc[2])];
                s3 += wq * cm[std::abs(a - ta[3]) + std::abs(b - tb[3]) + std::abs(cc - tc[3])];
            }
            out[t0] = s0;
            out[t0 + 1] = s1;
            out[t0 + 2] = s2;
            out[t0 + 3] = s3;
        } else {
            for (int t = t0; t < ntargets; ++t) {
                const surface_rec& r = srec[targets[t]];
                const int ta = r.i * st[0], tb = r.j * st[1], tc = r.k * st[2];
                double sum = 0;
                for (int q = 0; q < ns; ++q)
                    sum += w[q] * cm[std::abs(pa[q] - ta) + std::abs(pb[q] - tb) +
                                     std::abs(pc[q] - tc)];
                out[t] = sum;
            }
        }
    }
}

// Sum of target t of the full layout alone (the tail of a short block).
// Row min(i, j), position |i - j|: sources below the target are read down
// their own rows (offset(j) - j + i), the others along the target's row
// (offset(i) - i + j).
double full_sum_one(const double* __restrict m, const double* __restrict w, const int* __restrict sn,
                    const std::int64_t* __restrict pbase, int ns, int i, std::int64_t nsur) {
    const int split = static_cast<int>(std::lower_bound(sn, sn + ns, i) - sn);
    double sum = 0;
    for (int q = 0; q < split; ++q) sum += w[q] * m[pbase[q] + i];
    const std::int64_t row = operator_model::full_row_offset(i, nsur) - i;
    for (int q = split; q < ns; ++q) sum += w[q] * m[row + sn[q]];
    return sum;
}

// Eight targets at once, each with its own running sum in source order (the
// same bits as one at a time). Below the smallest split every target reads
// down the source's row, where consecutive targets are neighbours in
// memory; above the largest each reads along its own row. The eight
// independent chains also hide the latency of the additions.
constexpr int kFullBlock = 8;
void full_sum_block(const double* __restrict m, const double* __restrict w, const int* __restrict sn,
                    const std::int64_t* __restrict pbase, int ns, const int* ti, std::int64_t nsur,
                    double* out) {
    constexpr int B = kFullBlock;
    int split[B];
    std::int64_t row[B];
    double s[B];
    for (int u = 0; u < B; ++u) {
        split[u] = static_cast<int>(std::lower_bound(sn, sn + ns, ti[u]) - sn);
        row[u] = operator_model::full_row_offset(ti[u], nsur) - ti[u];
        s[u] = 0;
    }
    const int lo = *std::min_element(split, split + B);
    const int hi = *std::max_element(split, split + B);
    for (int q = 0; q < lo; ++q) {
        const double* mq = m + pbase[q];
        const double wq = w[q];
        for (int u = 0; u < B; ++u) s[u] += wq * mq[ti[u]];
    }
    for (int q = lo; q < hi; ++q) {
        const double wq = w[q];
        for (int u = 0; u < B; ++u)
            s[u] += wq * m[q < split[u] ? pbase[q] + ti[u] : row[u] + sn[q]];
    }
    for (int q = hi; q < ns; ++q) {
        const double wq = w[q];
        const int j = sn[q];
        for (int u = 0; u < B; ++u) s[u] += wq * m[row[u] + j];
    }
    for (int u = 0; u < B; ++u) out[u] = s[u];
}

// The same sum over the full layout.
void direct_sum_full(const operator_model& c, int d, const source_list& src, const int* targets,
                     int ntargets, double* out) {
    const int ns = static_cast<int>(src.n.size());
    const int nt = team(c);
    const std::int64_t nsur = family_size(c, d);
    std::vector<std::int64_t> base(ns);
    for (int q = 0; q < ns; ++q)
        base[q] = operator_model::full_row_offset(src.n[q], nsur) - src.n[q];
    const std::int64_t* pbase = base.data();
    const int* sn = src.n.data();
    const double* w = src.w.data();
    const double* m = c.mA[d].data();
    const int nblocks = (ntargets + kFullBlock - 1) / kFullBlock;
#pragma omp parallel for schedule(static) num_threads(nt)
    for (int blk = 0; blk < nblocks; ++blk) {
        const int t0 = kFullBlock * blk;
        if (t0 + kFullBlock <= ntargets) {
            full_sum_block(m, w, sn, pbase, ns, targets + t0, nsur, out + t0);
        } else {
            for (int t = t0; t < ntargets; ++t)
                out[t] = full_sum_one(m, w, sn, pbase, ns, targets[t], nsur);
        }
    }
}

// Direct sum of either layout; with no matrix built every entry reads as 0.
void direct_sum(const operator_model& c, int d, const source_list& src, const int* targets,
                int ntargets, double* out) {
    if (c.sw.layout == matrix_layout::compressed)
        direct_sum_compressed(c, d, src, targets, ntargets, out);
    else if (c.sw.layout == matrix_layout::full)
        direct_sum_full(c, d, src, targets, ntargets, out);
    else
        for (int t = 0; t < ntargets; ++t) out[t] = 0;
}

// dA of the listed surfaces of family d from dJ of the whole family, by the
// direct sum: the family_dA of direct_sums.
void rebuild_dA(operator_model& c, int d, const std::vector<int>& targets) {
    const std::vector<surface_rec>& sur = family(c, d);
    std::vector<surface_state>& val = family_values(c, d);
    const int nsur = family_size(c, d);
    source_list src;
    for (int j = 0; j < nsur; ++j) {
        const double w = val[j].dJ * sur[j].V;
        if (w != 0) {
            src.n.push_back(j);
            src.w.push_back(w);
        }
    }
    std::vector<double> out(targets.size());
    direct_sum(c, d, src, targets.data(), static_cast<int>(targets.size()), out.data());
    for (size_t t = 0; t < targets.size(); ++t) val[targets[t]].dA = out[t];
}

// Sub-division counts of an element of edge lengths s for a quadrature with n
// samples along its longest edge.
void sub_counts(const double* s, int n, int ncz, int* cnt) {
    int lead;
    if (s[2] >= s[0] && s[2] >= s[1])
        lead = 2;
    else if (s[1] >= s[0] && s[1] >= s[2])
        lead = 1;
    else
        lead = 0;
    const double h = s[lead] / n;
    for (int k = 0; k < 3; ++k)
        cnt[k] = k == lead ? n : std::max(1, static_cast<int>(std::floor(s[k] / h + 0.5)));
    // A film one cell thick is integrated as a sheet.
    if (lead != 2 && ncz == 1) cnt[2] = 1;
}

}  // namespace

void direct_sums::family_dA(operator_model& c, int d, const std::vector<int>& targets) {
    rebuild_dA(c, d, targets);
}

console_report operator_model::build_matrices() {
    console_report r;
    if (sw.shape == sample_shape::open_block && !ctx.options.reference && !periodic_tape(*this))
        r.note("sc3d: note: ", (multipole == 1 ? "the multipole far field" : "numA"),
               " has no periodic images: only the transport source of the tape repeats "
               "along y\n");
    r.info("Cartezian matrix...\n");
    if (sw.layout == matrix_layout::compressed) {
        // The compressed layout stores M against surface 0 only, which is
        // exact when every element of a family has the same size.
        const char* why = nullptr;
        if (!translation_invariant(*this, &why))
            r.warn("Warning: matrix_mode 0 presumes a uniform grid, but ", why,
                   ": the compressed matrices are an approximation on this grid\n");
        r.append(fast_matrix_cmA());
    } else if (sw.layout == matrix_layout::full) {
        r.append(full_matrix_mA());
    }
    r.info("Matrix Hx, Hy, Hz...\n");
    if (sw.layout == matrix_layout::compressed)
        r.append(fast_matrix_Hx());
    else if (sw.layout == matrix_layout::full)
        r.append(full_matrix_Hx());
    if (plane == 1) {
        r.info("Matrix eHx, eHy, eHz...\n");
        matrix_eHx();
    }
    r.info(ncxl == 0 ? "Without linear material.\n" : "With linear material.\n");
    return r;
}

std::vector<double> compressed_A(const operator_model& c, int axis, double R) {
    const int nsur = c.surface_count(axis);
    std::vector<double> cm(static_cast<size_t>(nsur));
    double* __restrict out = cm.data();
    const int nt = team(c);
#pragma omp parallel for schedule(static) num_threads(nt)
    for (int n = 0; n < nsur; ++n)
        out[n] = entry(c, axis, compressed_stand_in(c, axis, n), 0, R, false);
    return cm;
}

namespace {

// A periodic tape's M(a, b) depends on the rows (i, k) of a and b and on
// jb - ja modulo the period only (the cells are of one length along y, and
// the images repeat every period): the table of one row pair and offset m
// holds it, made from the pair with ja = 0, jb = m (or ja = p - m, jb = 0
// where m is beyond the family's last j). The 12 mm tape of 101 x 2 cells
// makes 31 000 entries instead of 67 000, the 81 x 15 one 108 000 instead of
// 1 600 000; the values differ from those of each pair's own positions by
// the rounding of the positions only.
struct offset_table {
    int A = 0, B = 0, K = 0, p = 0;  // family dims along x, y, z; period in cells
    std::vector<double> v;           // [(ra * rows + rb) * p + m], ra <= rb

    int rows() const { return A * K; }
    double at(int ra, int rb, int m) const {
        if (ra > rb) {
            std::swap(ra, rb);
            m = (p - m) % p;
        }
        return v[(static_cast<std::size_t>(ra) * rows() + rb) * p + m];
    }
};

// Whether the family's M depends on the offset along y only: a periodic tape
// whose surfaces have one length along y and an offset table no larger than
// the matrix. False where the pair of some offset does not exist.
bool offsets_suffice(const operator_model& c, int axis) {
    if (!periodic_tape(c)) return false;
    const std::vector<surface_rec>& s = family(c, axis);
    for (const surface_rec& r : s)
        if (r.size[1] != s[0].size[1]) return false;
    const int B = c.surface_dim(axis, 1), p = period_cells(c);
    for (int m = 0; m < p; ++m)
        if (m > B - 1 && p - m > B - 1) return false;
    const std::int64_t rows = c.surface_dim(axis, 0) * std::int64_t{c.surface_dim(axis, 2)};
    const std::int64_t n = s.size();
    return rows * rows * p <= n * (n + 1);
}

offset_table make_offset_table(const operator_model& c, int axis, double R) {
    offset_table t;
    t.A = c.surface_dim(axis, 0);
    t.B = c.surface_dim(axis, 1);
    t.K = c.surface_dim(axis, 2);
    t.p = period_cells(c);
    const int rows = t.rows(), p = t.p, B = t.B, A = t.A;
    t.v.assign(static_cast<std::size_t>(rows) * rows * p, 0.0);
    double* __restrict out = t.v.data();
    const std::int64_t cases = std::int64_t{rows} * rows * p;
    const int nt = team(c);
#pragma omp parallel for schedule(static) num_threads(nt)
    for (std::int64_t q = 0; q < cases; ++q) {
        const int m = static_cast<int>(q % p);
        const int rb = static_cast<int>((q / p) % rows), ra = static_cast<int>(q / p / rows);
        if (rb < ra) continue;
        const int ja = m <= B - 1 ? 0 : p - m, jb = m <= B - 1 ? m : 0;
        const int a = c.surface_index(axis, ra % A, ja, ra / A);
        const int b = c.surface_index(axis, rb % A, jb, rb / A);
        out[q] = entry(c, axis, a, b, R, true);
    }
    return t;
}

// The full layout of a family from its offset table.
std::vector<double> full_A_of_offsets(const operator_model& c, int axis, double R) {
    const offset_table t = make_offset_table(c, axis, R);
    const std::int64_t n = c.surface_count(axis);
    std::vector<double> m(static_cast<size_t>(n * (n + 1) / 2));
    double* __restrict out = m.data();
    const int nt = team(c);
    const int A = t.A, B = t.B, p = t.p;
#pragma omp parallel for schedule(dynamic, 64) num_threads(nt)
    for (std::int64_t a = 0; a < n; ++a) {
        const int ia = static_cast<int>(a % A), ja = static_cast<int>((a / A) % B);
        const int ra = ia + A * static_cast<int>(a / A / B);
        const std::int64_t row = operator_model::full_row_offset(a, n) - a;
        for (std::int64_t b = a; b < n; ++b) {
            const int ib = static_cast<int>(b % A), jb = static_cast<int>((b / A) % B);
            const int rb = ib + A * static_cast<int>(b / A / B);
            out[row + b] = t.at(ra, rb, ((jb - ja) % p + p) % p);
        }
    }
    return m;
}

}  // namespace

std::vector<double> full_A(const operator_model& c, int axis, double R) {
    if (offsets_suffice(c, axis)) return full_A_of_offsets(c, axis, R);
    const std::int64_t n = c.surface_count(axis);
    std::vector<double> m(static_cast<size_t>(n * (n + 1) / 2));
    double* __restrict out = m.data();
    const std::int64_t npairs = n * n;
    const int nt = team(c);
#pragma omp parallel for schedule(static) num_threads(nt)
    for (std::int64_t p = 0; p < npairs; ++p) {
        const std::int64_t a = p / n, b = p - a * n;
        if (b < a) continue;
        out[operator_model::full_row_offset(a, n) + (b - a)] =
            entry(c, axis, static_cast<int>(a), static_cast<int>(b), R, true);
    }
    return m;
}

console_report operator_model::fast_matrix_cmA() {
    console_report r;
    const double R = std::max(cx, std::max(cy, cz));
    const double edge[3] = {R, R, R};
    r.info("The analytical formula radius ", (ctx.options.reference ? R : near_reach(edge, edge)),
           " m\n");
    static const char* const msg[3] = {"cmAx...\n", "cmAy...\n", "cmAz...\n"};
    for (int d = 0; d < 3; ++d) {
        if (d == 2 && ncz == 1) break;
        r.info(msg[d]);
        release_for(cmA[d], surface_count(d));
        cmA[d] = compressed_A(*this, d, R);
    }
    return r;
}

console_report operator_model::full_matrix_mA() {
    console_report r;
    const double* s0 = cells[0].size;
    const double s = std::max(s0[0], std::max(s0[1], s0[2]));
    // One part in 300 beyond the largest cell edge: centres exactly one edge
    // apart (the 26 nearest neighbours) count as near despite rounding.
    const double R = s + s / 300;
    r.info("The analytical formula radius ", (ctx.options.reference ? R : near_reach(s0, s0)),
           " m\n");
    static const char* const msg[3] = {"mAx...\n", "mAy...\n", "mAz...\n"};
    for (int d = 0; d < 3; ++d) {
        if (d == 2 && ncz == 1) break;
        r.info(msg[d]);
        const std::int64_t n = surface_count(d);
        release_for(mA[d], n * (n + 1) / 2);
        mA[d] = full_A(*this, d, R);
    }
    return r;
}


double operator_model::read_cmA(int axis, int a, int b) const { return read_A(*this, axis, a, b); }

double operator_model::num_a_auto(int a, int b, int d) const {
    const std::vector<surface_rec>& s = family(*this, d);
    int n = 4;
    double result = 0;
    for (;;) {
        // Close pairs (the self term and its neighbours) refine faster.
        if (std::abs(a - b) < 3)
            n *= 2;
        else
            n += 1;
        int nA[3], nB[3];
        sub_counts(s[a].size, n, ncz, nA);
        sub_counts(s[b].size, n, ncz, nB);
        const double prev = result;
        result = num_a(a, b, nA, nB, d);
        if (std::fabs(result - prev) <= tolA * prev || nA[0] >= 40 || nA[1] >= 40) break;
    }
    return result;
}

double operator_model::num_a(int a, int b, const int* nA, const int* nB, int d) const {
    // Along d the current of each element falls linearly from its centre to 0
    // one size away (the tent spanning the two cells of the surface); across
    // d it is uniform.
    const std::vector<surface_rec>& s = family(*this, d);
    const surface_rec& ea = s[a];
    const surface_rec& eb = s[b];
    double ha[3], hb[3];
    vec_div(ha, ea.size, nA);
    vec_div(hb, eb.size, nB);
    const double va = vol(ha), vb = vol(hb);
    const double Va = vol(ea.size), Vb = vol(eb.size);
    double sta[3], stb[3];
    oper2(sta, ea.X, ea.size, ha, d);
    oper2(stb, eb.X, eb.size, hb, d);

    const int ia[3] = {ea.i, ea.j, ea.k}, ib[3] = {eb.i, eb.j, eb.k};
    bool across_equal = true;
    for (int k = 0; k < 3; ++k)
        if (k != d && ia[k] != ib[k]) across_equal = false;
    const int dd = std::abs(ia[d] - ib[d]);
    int ma[3] = {1, 1, 1};
    ma[d] = 2;
    if (across_equal && dd == 1) {
        // Neighbours along d: one sample grid over both tents, so that the
        // coinciding sub-cells are recognised by their counters.
        ma[d] = 3;
        double st[3];
        vec_cpy(st, ia[d] < ib[d] ? sta : stb);
        vec_cpy(sta, st);
        vec_cpy(stb, st);
    }
    const bool coinc = across_equal && dd < 2;

    const double sa_d = ea.size[d], sb_d = eb.size[d];
    const double xa_d = ea.X[d], xb_d = eb.X[d];
    const int na0 = ma[0] * nA[0], na1 = ma[1] * nA[1], na2 = ma[2] * nA[2];
    const int nb0 = ma[0] * nB[0], nb1 = ma[1] * nB[1], nb2 = ma[2] * nB[2];
    const double self = 4 * pi * eps0;
    double S = 0;
    for (int p = 0; p < na0; ++p)
        for (int q = 0; q < na1; ++q)
            for (int r = 0; r < na2; ++r) {
                const int ca[3] = {p, q, r};
                double Pa[3];
                oper1(Pa, sta, ca, ha);
                const double wa = std::max(0.0, (sa_d - std::fabs(Pa[d] - xa_d)) / sa_d);
                for (int p2 = 0; p2 < nb0; ++p2)
                    for (int q2 = 0; q2 < nb1; ++q2)
                        for (int r2 = 0; r2 < nb2; ++r2) {
                            const int cb[3] = {p2, q2, r2};
                            double Pb[3];
                            oper1(Pb, stb, cb, hb);
                            const double wb =
                                std::max(0.0, (sb_d - std::fabs(Pb[d] - xb_d)) / sb_d);
                            if (coinc && p == p2 && q == q2 && r == r2)
                                S += self * spvv(Pa, Pb, 1.0, ha, hb) * va * vb * wa * wb;
                            else
                                S += wa * wb * va * vb / vec_mod3(Pa, Pb);
                        }
            }
    return mu0 * S / (4 * pi * Va * Vb);
}

void operator_model::rebuild_dA_for_group(int g) {
    if (sw.symmetry == sector_symmetry::shifted_groups) {
        for (int d = 0; d < 3; ++d) {
            if (cells_along(d) == 1) continue;
            const int nsur = family_size(*this, d);
            std::vector<int> all(nsur);
            for (int n = 0; n < nsur; ++n) all[n] = n;
            sums().family_dA(*this, d, all);
        }
    } else if (sw.symmetry == sector_symmetry::mirror) {
        // Only the lower part of each axis is minimised; the next group needs
        // dA inside the box of its sectors (the rest follows by mirroring).
        const int gn = (g + 1) % 3;
        const cell_range& last = sector_boxes.box(gn, sector_boxes.sectors(gn) - 1);
        const int top[3] = {last.i1, last.j1, last.k1};
        for (int d = 0; d < 3; ++d) {
            if (cells_along(d) == 1) continue;
            for (surface_state& r : family_values(*this, d)) r.dA = 0;
            // Box of the family's own indices, one node plane more along its
            // normal; cut at the family's index ranges so that a sector
            // reaching past the grid never selects a foreign surface.
            box b;
            for (int k = 0; k < 3; ++k) {
                const int range = cells_along(k) - 1 + (k == d ? 1 : 0);
                b.hi[k] = std::min(top[k] + (k == d ? 1 : 0), range) + 1;
            }
            std::vector<int> targets;
            b.for_each([&](int i, int j, int k) { targets.push_back(surface_index(d, i, j, k)); });
            sums().family_dA(*this, d, targets);
        }
    }
    // symm 0: the single sector keeps dA up to date incrementally.
}

void operator_model::set_us() {
    const double us = 1 / (Lx * Lz);
    for (surface_rec& r : surfaces[1]) r.us = us;
}

console_report operator_model::matrix_snA() {
    console_report r;
    r.info("Matrix for current source ... \n");
    static const char* const msg[3] = {"snAx...\n", "snAy...\n", "snAz...\n"};
    const int nt = team(*this);
    for (int d = 0; d < 3; ++d) {
        if (cells_along(d) == 1) continue;
        r.info(msg[d]);
        const int nsur = family_size(*this, d);
        std::vector<surface_rec>& sur = family(*this, d);
        std::vector<double>& sn = snA[d];
        fit(sn, nsur);
        source_list src;
        for (int j = 0; j < nsur; ++j) {
            const double w = sur[j].V * sur[j].us;
            if (w != 0) {
                src.n.push_back(j);
                src.w.push_back(w);
            }
        }
        std::vector<int> all(nsur);
        for (int n = 0; n < nsur; ++n) all[n] = n;
        direct_sum(*this, d, src, all.data(), nsur, sn.data());

        if (d == 1 && sw.shape == sample_shape::open_block && !periodic_tape(*this)) {
            // The faces y = 0 and y = Ly are open: the source repeats along y
            // with period cy + Ly, 200 images on either side. (On a periodic
            // tape the matrix holds every image already.)
            const double P = cy + Ly;
            const int ns = static_cast<int>(src.n.size());
            const surface_rec* __restrict srec = sur.data();
            const int* __restrict sn_idx = src.n.data();
            const double* __restrict w = src.w.data();
            double* __restrict out = sn.data();
            const double k0 = mu0, k1 = 4 * pi;
#pragma omp parallel for schedule(static) num_threads(nt)
            for (int i = 0; i < nsur; ++i) {
                const double* xi = srec[i].X;
                double sum = out[i];
                for (int K = 1; K <= 200; ++K)
                    for (int q = 0; q < ns; ++q) {
                        const double* xj = srec[sn_idx[q]].X;
                        const double up[3] = {xj[0], xj[1] + K * P, xj[2]};
                        const double dn[3] = {xj[0], xj[1] - K * P, xj[2]};
                        sum += w[q] * k0 / (k1 * vec_mod3(xi, up));
                        sum += w[q] * k0 / (k1 * vec_mod3(xi, dn));
                    }
                out[i] = sum;
            }
        }
    }
    return r;
}

