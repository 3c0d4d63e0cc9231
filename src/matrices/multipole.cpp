// Far field by expansion sectors: the grid is tiled into coarse blocks; a
// surface takes the exact matrix contribution of the surfaces in the blocks
// within `nnear` blocks of its own, and every other block contributes through
// the monopole and dipole of its current change about its centroid.
//
// Partition of the sources. A block is near to a surface's block when their
// positions differ by at most nnear along every axis, far otherwise. The near
// list of a block is the union of the SURFACE ranges of its near blocks, so
// the closing surface plane of an axis (held by the last block only) is near
// exactly when its block is. Every source surface is thus taken once: exactly
// through the near list or by the expansion of its block, never both, never
// neither.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "matrices/operator_model.h"
#include "grid/files.h"

namespace {

int team(const operator_model& c) { return c.threads > 0 ? c.threads : 1; }

const std::vector<surface_rec>& family(const operator_model& c, int d) {
    return c.surfaces[d];
}
std::vector<surface_rec>& family(operator_model& c, int d) {
    return c.surfaces[d];
}
std::vector<surface_state>& family_values(operator_model& c, int d) { return c.fld.surfaces[d]; }

// Surface range of block n for the family d, inclusive, in lo[3], hi[3].
void surface_range(const operator_model& c, int d, int n, int* lo, int* hi) {
    lo[0] = c.esf_i0[d][n]; hi[0] = c.esf_i1[d][n];
    lo[1] = c.esf_j0[d][n]; hi[1] = c.esf_j1[d][n];
    lo[2] = c.esf_k0[d][n]; hi[2] = c.esf_k1[d][n];
}

// The surfaces of block n of the family d.
box block_surfaces(const operator_model& c, int d, int n) {
    return {{c.esf_i0[d][n], c.esf_j0[d][n], c.esf_k0[d][n]},
            {c.esf_i1[d][n] + 1, c.esf_j1[d][n] + 1, c.esf_k1[d][n] + 1}};
}

// Families that carry a far field: a family whose own axis has one cell
// carries no current; the Z family of a film has no ranges at all.
bool family_used(const operator_model& c, int d) { return c.cells_along(d) != 1; }

// Families that own surface ranges (Z only when there is more than one layer).
bool family_ranged(const operator_model& c, int d) { return d != 2 || c.ncz != 1; }

const double* centroid(const esector_rec& e, int d) { return e.rc[d]; }
double* moment(esector_rec& e, int d) { return e.P[d]; }

std::vector<std::vector<int>>& near_lists(operator_model& c, int d) {
    return c.rijk[d];
}

void report_ranges(const operator_model& c, const std::vector<int>* r, console_report& out) {
    for (int n = 0; n < c.nseall; ++n) {
        int ix, iy, iz;
        operator_model::inv_ijk(n, c.nsxe, c.nsye, ix, iy, iz);
        out.info(n, " ", ix, " ", iy, " ", iz, "    ", r[0][n], " ", r[1][n], " ", r[2][n], " ",
                 r[3][n], " ", r[4][n], " ", r[5][n], "\n");
    }
}

}  // namespace

// Blocks of nscxe x nscye x nscze cells from the origin. Every bound is cut at
// the grid's last cell, so that a block size larger than the grid gives one
// block covering the axis rather than a range reaching past it. Only the last
// block of an axis takes the closing surface plane of that axis.
void operator_model::ne_range() {
    const int nc[3] = {ncx, ncy, ncz};
    const int nsc[3] = {nscxe, nscye, nscze};
    const int nse[3] = {nsxe, nsye, nsze};
    for (int n = 0; n < nseall; ++n) {
        int p[3];
        inv_ijk(n, nsxe, nsye, p[0], p[1], p[2]);
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            if (nc[a] == 1) {
                lo[a] = hi[a] = 0;
                continue;
            }
            lo[a] = nsc[a] * p[a];
            hi[a] = lo[a] + nsc[a] - 1;
            if (hi[a] > nc[a] - 1) hi[a] = nc[a] - 1;
        }
        esc_i0[n] = lo[0]; esc_i1[n] = hi[0];
        esc_j0[n] = lo[1]; esc_j1[n] = hi[1];
        esc_k0[n] = lo[2]; esc_k1[n] = hi[2];
        const int up[3] = {p[0] == nse[0] - 1, p[1] == nse[1] - 1, p[2] == nse[2] - 1};
        esf_i0[0][n] = lo[0]; esf_i1[0][n] = hi[0] + up[0];
        esf_j0[0][n] = lo[1]; esf_j1[0][n] = hi[1];
        esf_k0[0][n] = lo[2]; esf_k1[0][n] = hi[2];
        esf_i0[1][n] = lo[0]; esf_i1[1][n] = hi[0];
        esf_j0[1][n] = lo[1]; esf_j1[1][n] = hi[1] + up[1];
        esf_k0[1][n] = lo[2]; esf_k1[1][n] = hi[2];
        if (ncz != 1) {
            esf_i0[2][n] = lo[0]; esf_i1[2][n] = hi[0];
            esf_j0[2][n] = lo[1]; esf_j1[2][n] = hi[1];
            esf_k0[2][n] = lo[2]; esf_k1[2][n] = hi[2] + up[2];
        }
    }
}

double operator_model::ijktosec(int ix, int iy, int iz) const { return ix + nsxe * (iy + nsye * iz); }

namespace {

// The superconducting volume of block n per family: only superconducting
// surfaces count; the cell of a surface is the cell with its indices, or the
// one just inside the grid for the closing plane.
void vol_sector(const operator_model& c, int n, double* out) {
    for (int d = 0; d < 3; ++d) {
        out[d] = 0;
        if (!family_used(c, d)) continue;
        const std::vector<surface_rec>& sur = family(c, d);
        double v = 0;
        block_surfaces(c, d, n).for_each([&](int i, int j, int k) {
            int ci[3] = {i, j, k};
            if (ci[d] == c.cells_along(d)) --ci[d];
            if (!c.has_linear_exponent(c.fld.cells[c.icell(ci[0], ci[1], ci[2])]))
                v += sur[c.surface_index(d, i, j, k)].V;
        });
        out[d] = v;
    }
}

// The centroid of block n's surfaces of family d (0 for a family without
// ranges).
void sector_rc(const operator_model& c, int d, int n, double* out) {
    out[0] = out[1] = out[2] = 0;
    if (!family_ranged(c, d)) return;
    const std::vector<surface_rec>& sur = family(c, d);
    double s[3] = {0, 0, 0};
    int count = 0;
    block_surfaces(c, d, n).for_each([&](int i, int j, int k) {
        const double* X = sur[c.surface_index(d, i, j, k)].X;
        for (int a = 0; a < 3; ++a) s[a] += X[a];
        ++count;
    });
    for (int a = 0; a < 3; ++a) out[a] = s[a] / count;
}

}  // namespace

void operator_model::save_sectors() {
    for (int n = 0; n < nseall; ++n) {
        esector_rec& e = esectors[n];
        inv_ijk(n, nsxe, nsye, e.i, e.j, e.k);
        vol_sector(*this, n, e.vol);
        sector_rc(*this, 0, n, e.rc[0]);
        sector_rc(*this, 1, n, e.rc[1]);
        sector_rc(*this, 2, n, e.rc[2]);
        for (int a = 0; a < 3; ++a) e.J[a] = e.P[0][a] = e.P[1][a] = e.P[2][a] = 0;
    }
}

// Monopole potential at surface l per unit mean current change of block n.
// A surface at the centroid of its own block would divide by 0; its block is
// always near, so the entry is never used and is stored as 0.
console_report operator_model::multipole_emA() {
    console_report r;
    r.info("Expansion interacion matrix ...\n");
    static const char* const msg[3] = {"emAx...\n", "emAy...\n", "emAz...\n"};
    const int nt = team(*this);
    const std::int64_t ne = nseall;
    for (int d = 0; d < 3; ++d) {
        if (!family_used(*this, d)) continue;
        r.info(msg[d]);
        const std::int64_t nsur = surface_count(d);
        std::vector<double>& out = emA[d];
        if (static_cast<std::int64_t>(out.size()) != nsur * ne) out.assign(static_cast<size_t>(nsur * ne), 0.0);
        std::vector<double> rc(static_cast<size_t>(3 * ne)), vol(static_cast<size_t>(ne));
        for (std::int64_t n = 0; n < ne; ++n) {
            const double* r = centroid(esectors[n], d);
            for (int a = 0; a < 3; ++a) rc[3 * n + a] = r[a];
            vol[n] = esectors[n].vol[d];
        }
        const surface_rec* __restrict sur = family(*this, d).data();
        const double* __restrict prc = rc.data();
        const double* __restrict pvol = vol.data();
        double* __restrict pe = out.data();
        const double f = mu0 / (4 * pi);
        const std::int64_t npairs = nsur * ne;
#pragma omp parallel for schedule(static) num_threads(nt)
        for (std::int64_t p = 0; p < npairs; ++p) {
            const std::int64_t n = p / nsur, l = p - n * nsur;
            const double dx = sur[l].X[0] - prc[3 * n], dy = sur[l].X[1] - prc[3 * n + 1],
                         dz = sur[l].X[2] - prc[3 * n + 2];
            const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            pe[l * ne + n] = dist > 0 ? f * pvol[n] / dist : 0.0;
        }
    }
    return r;
}

console_report operator_model::ne_range_db() const {
    console_report out;
    out.info("Range of expansion sectors:\n", "sec i  j  k \n", "Cells: \n");
    const std::vector<int> cr[6] = {esc_i0, esc_i1, esc_j0, esc_j1, esc_k0, esc_k1};
    report_ranges(*this, cr, out);
    out.info("\n");
    static const char* const title[3] = {"Surface X: \n", "Surface Y: \n", "Surface Z: \n"};
    for (int d = 0; d < 3; ++d) {
        if (cells_along(d) == 1) continue;
        out.info(title[d]);
        const std::vector<int> r[6] = {esf_i0[d], esf_i1[d], esf_j0[d], esf_j1[d], esf_k0[d], esf_k1[d]};
        report_ranges(*this, r, out);
        if (d < 2) out.info("\n");
    }
    return out;
}

void operator_model::vs_sadr() {
    for (int d = 0; d < 3; ++d) {
        if (!family_ranged(*this, d)) continue;
        std::vector<int>& sector = surface_sector[d];
        sector.assign(static_cast<std::size_t>(surface_count(d)), 0);
        for (int n = 0; n < nseall; ++n)
            block_surfaces(*this, d, n).for_each(
                [&](int i, int j, int k) { sector[surface_index(d, i, j, k)] = n; });
    }
}

// One list per block and family (all its surfaces share it). The near blocks
// of block (ix, iy, iz) form the box of positions within nnear along every
// axis; their surface ranges form one box of surface indices, from the lower
// bound of the first near block to the upper bound of the last one, which
// includes the closing plane when the last block of an axis is near. Order:
// i outermost, k innermost.
void operator_model::vs_rijk1() {
    const int nse[3] = {nsxe, nsye, nsze};
    for (int d = 0; d < 3; ++d) {
        std::vector<std::vector<int>>& lists = near_lists(*this, d);
        lists.assign(static_cast<size_t>(nseall), std::vector<int>());
        if (!family_ranged(*this, d)) continue;
        for (int n = 0; n < nseall; ++n) {
            int p[3];
            inv_ijk(n, nsxe, nsye, p[0], p[1], p[2]);
            int lo[3], hi[3];
            for (int a = 0; a < 3; ++a) {
                int q0[3] = {p[0], p[1], p[2]}, q1[3] = {p[0], p[1], p[2]};
                q0[a] = p[a] - nnear < 0 ? 0 : p[a] - nnear;
                // Compared as a distance: p + nnear overflows for a huge reach.
                q1[a] = nnear > nse[a] - 1 - p[a] ? nse[a] - 1 : p[a] + nnear;
                int l0[3], h0[3], l1[3], h1[3];
                surface_range(*this, d, static_cast<int>(ijktosec(q0[0], q0[1], q0[2])), l0, h0);
                surface_range(*this, d, static_cast<int>(ijktosec(q1[0], q1[1], q1[2])), l1, h1);
                lo[a] = l0[a];
                hi[a] = h1[a];
            }
            std::vector<int>& list = lists[n];
            list.reserve(static_cast<size_t>(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1));
            for (int i = lo[0]; i <= hi[0]; ++i)
                for (int j = lo[1]; j <= hi[1]; ++j)
                    for (int k = lo[2]; k <= hi[2]; ++k) list.push_back(surface_index(d, i, j, k));
        }
    }
}

// Distance tables, row-major [surface * nseall + block]. As for emA, a
// surface at its own block's centroid gets 0 instead of an unused infinity.
void operator_model::s_dis() {
    const int nt = team(*this);
    const std::int64_t ne = nseall;
    for (int d = 0; d < 3; ++d) {
        std::vector<double>& d3 = dis3[d];
        std::vector<double>& dx = disx[d];
        std::vector<double>& dy = disy[d];
        std::vector<double>& dz = disz[d];
        if (!family_used(*this, d)) continue;
        const std::int64_t nsur = surface_count(d);
        for (auto* v : {&d3, &dx, &dy, &dz}) v->assign(static_cast<size_t>(nsur * ne), 0.0);
        std::vector<double> rc(static_cast<size_t>(3 * ne));
        for (std::int64_t n = 0; n < ne; ++n) {
            const double* r = centroid(esectors[n], d);
            for (int a = 0; a < 3; ++a) rc[3 * n + a] = r[a];
        }
        const surface_rec* __restrict sur = family(*this, d).data();
        const double* __restrict prc = rc.data();
        double* __restrict p3 = d3.data();
        double* __restrict px = dx.data();
        double* __restrict py = dy.data();
        double* __restrict pz = dz.data();
        const double f = mu0 / (4 * pi);
#pragma omp parallel for schedule(static) num_threads(nt)
        for (std::int64_t l = 0; l < nsur; ++l) {
            for (std::int64_t n = 0; n < ne; ++n) {
                const double rx = sur[l].X[0] - prc[3 * n], ry = sur[l].X[1] - prc[3 * n + 1],
                             rz = sur[l].X[2] - prc[3 * n + 2];
                const double r = std::sqrt(rx * rx + ry * ry + rz * rz);
                const std::int64_t q = l * ne + n;
                p3[q] = r > 0 ? f / (r * r * r) : 0.0;
                px[q] = rx;
                py[q] = ry;
                pz[q] = rz;
            }
        }
    }
}

void operator_model::recal_e_sec() {
    const int nt = team(*this);
    for (int d = 0; d < 3; ++d) {
        if (!family_ranged(*this, d)) continue;
        const surface_rec* __restrict sur = family(*this, d).data();
        const surface_state* __restrict val = family_values(*this, d).data();
        esector_rec* __restrict es = esectors.data();
        const int ne = nseall;
#pragma omp parallel for schedule(static) num_threads(nt)
        for (int n = 0; n < ne; ++n) {
            const double* rc = centroid(es[n], d);
            double sJ = 0, P[3] = {0, 0, 0};
            int count = 0;
            block_surfaces(*this, d, n).for_each([&](int i, int j, int k) {
                const int q0 = surface_index(d, i, j, k);
                const surface_rec& s = sur[q0];
                const double dJ = val[q0].dJ;
                sJ += dJ;
                const double q = s.V * dJ;
                for (int a = 0; a < 3; ++a) P[a] += q * (s.X[a] - rc[a]);
                ++count;
            });
            es[n].J[d] = sJ / count;
            double* m = moment(es[n], d);
            for (int a = 0; a < 3; ++a) m[a] = P[a];
        }
    }
}

// dA_i = near part (exact matrix reads over the block's near list) + far part
// (monopole J*emA and dipole P.r * mu0/(4 pi r^3) of every far block). Each
// surface sums in a fixed order, so the result does not depend on threads.
void operator_model::multipole_expansion_av_dA() {
    const int nt = team(*this);
    const int ne = nseall;
    const int reach = nnear;
    std::vector<int> pos(static_cast<size_t>(3 * ne));
    for (int n = 0; n < ne; ++n) inv_ijk(n, nsxe, nsye, pos[3 * n], pos[3 * n + 1], pos[3 * n + 2]);
    std::vector<double> Jd(static_cast<size_t>(ne)), Pd(static_cast<size_t>(3 * ne));
    for (int d = 0; d < 3; ++d) {
        if (!family_used(*this, d)) continue;
        for (int n = 0; n < ne; ++n) {
            Jd[n] = esectors[n].J[d];
            const double* m = moment(esectors[n], d);
            for (int a = 0; a < 3; ++a) Pd[3 * n + a] = m[a];
        }
        const surface_rec* __restrict sur = family(*this, d).data();
        surface_state* __restrict val = family_values(*this, d).data();
        const std::vector<int>* __restrict lists = near_lists(*this, d).data();
        const int* __restrict sector = surface_sector[d].data();
        const double* __restrict pe = emA[d].data();
        const double* __restrict p3 = (dis3[d]).data();
        const double* __restrict px = (disx[d]).data();
        const double* __restrict py = (disy[d]).data();
        const double* __restrict pz = (disz[d]).data();
        const int* __restrict ppos = pos.data();
        const double* __restrict pJ = Jd.data();
        const double* __restrict pP = Pd.data();
        const int nsur = surface_count(d);
        const operator_model& self = *this;
#pragma omp parallel for schedule(static) num_threads(nt)
        for (int i = 0; i < nsur; ++i) {
            const int own = sector[i];
            int sa[3];
            inv_ijk(own, nsxe, nsye, sa[0], sa[1], sa[2]);
            const std::vector<int>& list = lists[own];
            double s = 0;
            for (int j : list) {
                const double M = self.read_cmA(d, j, i);
                s += val[j].dJ * sur[j].V * M;
            }
            const std::int64_t row = static_cast<std::int64_t>(i) * ne;
            for (int n = 0; n < ne; ++n) {
                if (std::abs(ppos[3 * n] - sa[0]) <= reach && std::abs(ppos[3 * n + 1] - sa[1]) <= reach &&
                    std::abs(ppos[3 * n + 2] - sa[2]) <= reach)
                    continue;
                const std::int64_t q = row + n;
                s += pJ[n] * pe[q] +
                     (pP[3 * n] * px[q] + pP[3 * n + 1] * py[q] + pP[3 * n + 2] * pz[q]) * p3[q];
            }
            val[i].dA = s;
        }
    }
}
