// Sector minimisation: discrete trial steps of +h and -h on the dT of every
// edge strictly inside a sector, the single best step of the sector applied
// per pass, until no step lowers the functional
//   F = sum_s V (dJ dA / 2 + dJ (dAa + dAs)) / dt + sum_c vol U(J).
// Every accepted step keeps dT, dJ, dA and U of the sector consistent.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kernels/assert.h"
#include "solver/sector_minimiser.h"
#include "solver/solver_model.h"
#include "matrices/matrix_util.h"

namespace {

// The cell range of sector s of the present group. It lies inside the grid:
// group_boxes cuts a last block that would reach past it (possible with
// symm = 2), so that a sector neither varies the edges on the grid's outer
// faces nor addresses surfaces beyond them. It may be empty (last = first -
// 1): the leading block of a shifted group whose shift is 0.
cell_range sector_box(const solver_model& c, int s) {
    const cell_range b = c.sector_boxes.box(c.minimiser.group, s);
    auto fits = [](int first, int last, int n) {
        return first >= 0 && last < n && last >= first - 1;
    };
    SC3D_ASSERT(fits(b.i0, b.i1, c.ncx) && fits(b.j0, b.j1, c.ncy) && fits(b.k0, b.k1, c.ncz),
                "sector " + std::to_string(s) + ": cells " + std::to_string(b.i0) + ".." +
                    std::to_string(b.i1) + " x " + std::to_string(b.j0) + ".." +
                    std::to_string(b.j1) + " x " + std::to_string(b.k0) + ".." +
                    std::to_string(b.k1) + " must lie within the grid of " +
                    std::to_string(c.ncx) + " x " + std::to_string(c.ncy) + " x " +
                    std::to_string(c.ncz) + " cells");
    return b;
}

// One surface family and its matrix, as plain pointers for the dA loop.
struct family {
    const surface_rec* sur;  // the geometry (indices)
    surface_state* val;      // the values (dA)
    int A, B;  // numbering: n = i + A (j + B k)
    std::int64_t nsur;
    const double* cm;    // compressed layout (matrix_mode 0)
    const double* full;  // upper-triangle layout (matrix_mode 1)
    int mode;
};

// Surface family `axis` (0 x, 1 y, 2 z): its numbering n = i + A (j + B k)
// has A = nnx, ncx, ncx and B = ncy, nny, ncy.
family fam(solver_model& c, int axis) {
    const int A[3] = {c.nnx, c.ncx, c.ncx}, B[3] = {c.ncy, c.nny, c.ncy};
    return {c.surfaces[axis].data(), c.fld.surfaces[axis].data(), A[axis], B[axis],
            c.surface_count(axis), c.cmA[axis].data(), c.mA[axis].data(), c.matrix_mode};
}

// dA(t) += M(a, t) Va da + M(b, t) Vb db for every surface t of the family
// with grid indices in [lo, hi] (inclusive, z outermost, x innermost). A
// missing source is passed as a = b with da = 0, which adds exactly 0.
// The matrix entries are read inline, with the same index rule as
// read_cmAx/y/z: this is the hot loop of the whole solver.
void add_dA(const family& f, const int* lo, const int* hi, int a, double Va, double da, int b,
            double Vb, double db) {
    const surface_rec* __restrict sur = f.sur;
    surface_state* __restrict val = f.val;
    const int A = f.A, B = f.B;
    if (f.mode == 0) {
        const double* __restrict cm = f.cm;
        const int ai = sur[a].i, aj = sur[a].j, ak = sur[a].k;
        const int bi = sur[b].i, bj = sur[b].j, bk = sur[b].k;
        for (int k = lo[2]; k <= hi[2]; ++k) {
            const int dka = B * std::abs(k - ak), dkb = B * std::abs(k - bk);
            for (int j = lo[1]; j <= hi[1]; ++j) {
                const int ra = A * (std::abs(j - aj) + dka);
                const int rb = A * (std::abs(j - bj) + dkb);
                surface_state* __restrict row = val + (A * (j + B * k));
                for (int i = lo[0]; i <= hi[0]; ++i)
                    row[i].dA += cm[std::abs(i - ai) + ra] * Va * da +
                                 cm[std::abs(i - bi) + rb] * Vb * db;
            }
        }
    } else if (f.mode == 1) {
        const double* __restrict full = f.full;
        const std::int64_t n = f.nsur;
        const std::int64_t offa = solver_model::full_row_offset(a, n);
        const std::int64_t offb = solver_model::full_row_offset(b, n);
        auto entry = [&](std::int64_t src, std::int64_t off, std::int64_t t) {
            return t >= src ? full[off + (t - src)]
                            : full[solver_model::full_row_offset(t, n) + (src - t)];
        };
        for (int k = lo[2]; k <= hi[2]; ++k)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int i = lo[0]; i <= hi[0]; ++i) {
                    const std::int64_t t = i + A * (j + static_cast<std::int64_t>(B) * k);
                    val[t].dA += entry(a, offa, t) * Va * da + entry(b, offb, t) * Vb * db;
                }
    }
    // Any other layout has no matrix: every entry reads as 0.
}

// Target box of one family: the surfaces of the sector's cells, both
// bounding planes along the family's normal `axis` included.
//
// Neighbouring sectors of one group share the surfaces on their common
// bounding plane, and two workers adding to them at once would race. Their
// dA is never read while the group runs (only edges strictly inside a
// sector are varied, and their surfaces lie strictly inside; the shape-5
// edges on y = 0 / y = Ly have their surfaces on grid faces, which stay),
// and whenever a group has more than one sector (symm 1 or 2, or the
// multipole path) dA of every surface is rebuilt from dJ after the group.
// So with a rebuild to follow the additions to the planes that are not grid
// faces are skipped; the state after the rebuild is the same as in serial
// order. With symm = 0 the single sector's planes are all grid faces.
void target_box(const solver_model& c, const cell_range& b, int axis, int* lo, int* hi) {
    lo[0] = b.i0;
    hi[0] = b.i1;
    lo[1] = b.j0;
    hi[1] = b.j1;
    lo[2] = b.k0;
    hi[2] = b.k1;
    hi[axis] += 1;
    const bool rebuild = c.group_rebuilt_from_dT() || c.multipole == 1;
    if (!rebuild) return;
    const int ncell[3] = {c.ncx, c.ncy, c.ncz};
    if (lo[axis] > 0) lo[axis] += 1;
    if (hi[axis] < ncell[axis]) hi[axis] -= 1;
}

// The magnetic terms of a change d of the current density of surface s of
// family `axis`: the induced part (self term and the dA of earlier steps)
// and the part of the applied and source potentials (a Y-surface carries the
// transport current's source).
double induced(const solver_model& c, int axis, int s, double d) {
    const double V = c.surfaces[axis][s].V;
    return (sc3d_matrix::read_A(c, axis, s, s) * V * d / 2 + c.fld.surfaces[axis][s].dA) * V * d / c.dt;
}
double applied(const solver_model& c, int axis, int s, double d) {
    const surface_state& r = c.fld.surfaces[axis][s];
    return (axis == 1 ? r.dAs + r.dAa : r.dAa) * c.surfaces[axis][s].V * d / c.dt;
}

}  // namespace

// The trial value of a step is its magnetic part (self and mutual terms of
// the edge's four surfaces, applied and source potentials) plus the change
// of dissipation of the edge's four cells, added last. The two are kept
// apart so that the sector loop can reuse the dissipation change, which only
// changes when a step on a neighbouring edge changes one of those cells;
// the sum is formed in the same order, so the value is the same to the bit.
//
// On the open faces of shape 5 one surface of each pair lies outside the
// grid; the one inside stands in for its periodic partner, hence the
// doubled self terms and the squared step in the coupling term. That value
// is not the change the update makes, which leaves the partner alone: in a
// bulk, a loop of T around a node of the face (one Y-edge and four face
// edges) changes no current, yet its doubled trial values add up below
// zero, and the search steps round it without end. A bulk tape therefore
// takes the exact change (exact_open_faces): the terms of the three
// surfaces the step changes, each once, and the dissipation change of the
// two cells in the grid.
namespace {

// Surface families of an edge's surfaces 1-2 and 3-4, per edge family
// (0 X, 1 Y, 2 Z), and the sign of each surface's change for a +h step.
constexpr int kSurFamily[3][2] = {{1, 2}, {0, 2}, {0, 1}};
constexpr bool kPositive[3][4] = {{true, false, false, true},
                                  {false, true, false, true},
                                  {true, false, true, false}};

// The exact change of a step on a Z-edge of an open face: `x` is its
// X-surface in the grid, changed by dx, and s3, s4 its Y-surfaces.
double mag_z_open(const solver_model& c, int x, double dx, int s3, double d3, int s4, double d4) {
    const double V3 = c.surfaces[1][s3].V, V4 = c.surfaces[1][s4].V;
    return induced(c, 1, s3, d3) + induced(c, 0, x, dx) + induced(c, 1, s4, d4) + applied(c, 1, s3, d3) + applied(c, 0, x, dx) +
           applied(c, 1, s4, d4) + sc3d_matrix::read_A(c, 1, s4, s3) * d3 * d4 * V3 * V4 / c.dt;
}

// A step h on a Z-edge of the open faces y = 0 (`low`) or y = Ly of shape 5,
// whose X-surface outside the grid gets no change: the exact change, or the
// reference method's doubled terms of the X-surface inside.
double open_face_z(const solver_model& c, const edge_rec& e, bool low, double h, double* d) {
    const int s1 = e.sur[0], s2 = e.sur[1], s3 = e.sur[2], s4 = e.sur[3];
    const double l = e.len, dt = c.dt;
    const double d3 = l * h / c.surfaces[1][s3].S, d4 = -l * h / c.surfaces[1][s4].S;
    const double V3 = c.surfaces[1][s3].V, V4 = c.surfaces[1][s4].V;
    const double My = sc3d_matrix::read_A(c, 1, s4, s3);
    d[2] = d3;
    d[3] = d4;
    if (low) {
        const double d2 = -l * h / c.surfaces[0][s2].S, V2 = c.surfaces[0][s2].V;
        d[0] = 0;
        d[1] = d2;
        if (c.exact_open_faces()) return mag_z_open(c, s2, d2, s3, d3, s4, d4);
        return induced(c, 1, s3, d3) + 2 * induced(c, 0, s2, d2) + induced(c, 1, s4, d4) + applied(c, 1, s3, d3) +
               2 * applied(c, 0, s2, d2) + applied(c, 1, s4, d4) + My * d2 * d2 * V2 * V2 / dt +
               My * d3 * d4 * V3 * V4 / dt;
    }
    const double d1 = l * h / c.surfaces[0][s1].S, V1 = c.surfaces[0][s1].V;
    d[0] = d1;
    d[1] = 0;
    if (c.exact_open_faces()) return mag_z_open(c, s1, d1, s3, d3, s4, d4);
    return 2 * induced(c, 0, s1, d1) + induced(c, 1, s3, d3) + induced(c, 1, s4, d4) + 2 * applied(c, 0, s1, d1) +
           applied(c, 1, s3, d3) + applied(c, 1, s4, d4) + My * d1 * d1 * V1 * V1 / dt +
           My * d3 * d4 * V3 * V4 / dt;
}

// Magnetic part of a step h on edge `edge` of family `axis` (0 X, 1 Y, 2
// Z); d receives the changes d1..d4 of its four surfaces (kSurFamily,
// kPositive), which the dissipation change takes. The terms in the order
// of the sum: the induced parts of surfaces 1, 3, 2, 4, their applied and
// source parts, the mutual terms of the pairs 1-2 and 3-4. A template on the
// axis, each family's its own code without a test of the family. The scan
// takes it only where the step's table does not hold (mag_pair): out of
// line, so that the scan's loop stays as small as the table path. On the
// open faces of shape 5 a Z-edge takes open_face_z, and an X-edge's
// Z-surface outside the grid gets no change: its terms vanish and are not
// evaluated.
template <int axis>
[[gnu::noinline]] double magnetic_part(const solver_model& c, int edge, double h, double* d) {
    const edge_rec& e = c.edges[axis][static_cast<std::size_t>(edge)];
    const bool open = c.sw.shape == sample_shape::open_block;
    if constexpr (axis == 2)
        if (open && (e.j == 0 || e.j == c.ncy)) return open_face_z(c, e, e.j == 0, h, d);
    constexpr int fa = kSurFamily[axis][0], fb = kSurFamily[axis][1];
    const bool out[4] = {false, false, axis == 0 && open && e.j == 0,
                         axis == 0 && open && e.j == c.ncy};
    const double l = e.len, dt = c.dt;
    double V[4];
    for (int q = 0; q < 4; ++q) {
        d[q] = V[q] = 0;
        if (out[q]) continue;
        const surface_rec& r = c.surfaces[q < 2 ? fa : fb][static_cast<std::size_t>(e.sur[q])];
        d[q] = kPositive[axis][q] ? l * h / r.S : -l * h / r.S;
        V[q] = r.V;
    }
    double m = induced(c, fa, e.sur[0], d[0]);
    if (!out[2]) m += induced(c, fb, e.sur[2], d[2]);
    m += induced(c, fa, e.sur[1], d[1]);
    if (!out[3]) m += induced(c, fb, e.sur[3], d[3]);
    m += applied(c, fa, e.sur[0], d[0]);
    if (!out[2]) m += applied(c, fb, e.sur[2], d[2]);
    m += applied(c, fa, e.sur[1], d[1]);
    if (!out[3]) m += applied(c, fb, e.sur[3], d[3]);
    m += sc3d_matrix::read_A(c, fa, e.sur[1], e.sur[0]) * d[0] * d[1] * V[0] * V[1] / dt;
    if (!out[2] && !out[3])
        m += sc3d_matrix::read_A(c, fb, e.sur[3], e.sur[2]) * d[2] * d[3] * V[2] * V[3] / dt;
    return m;
}

// The magnetic part of a step on an edge of family `axis`, the axis a value.
double magnetic_part(const solver_model& c, int axis, int edge, double h, double* d) {
    if (axis == 0) return magnetic_part<0>(c, edge, h, d);
    if (axis == 1) return magnetic_part<1>(c, edge, h, d);
    return magnetic_part<2>(c, edge, h, d);
}

// ---- the magnetic part from the step's table (mag_entry) ----

const std::vector<surface_rec>& surfaces(const solver_model& c, int f) {
    return c.surfaces[f];
}
const std::vector<surface_state>& surface_values(const solver_model& c, int f) {
    return c.fld.surfaces[f];
}
const std::vector<edge_rec>& edges(const solver_model& c, int fam) {
    return c.edges[fam];
}

// The table entry of edge n for the step h: every term as magnetic_part
// forms it, with the same operations in the same order.
void make_mag_entry(const solver_model& c, int fam, int n, double h, mag_entry& t) {
    const edge_rec& e = edges(c, fam)[static_cast<std::size_t>(n)];
    t.h = h;
    t.dt = c.dt;
    t.it = c.trial_stamp();
    t.regular = !(c.sw.shape == sample_shape::open_block && fam != 1 && (e.j == 0 || e.j == c.ncy));
    if (!t.regular) return;
    const double l = e.len, dt = c.dt;
    double V[4];
    for (int q = 0; q < 4; ++q) {
        const int f = kSurFamily[fam][q / 2];
        const int sq = e.sur[q];
        const surface_rec& r = surfaces(c, f)[static_cast<std::size_t>(sq)];
        const surface_state& v = surface_values(c, f)[static_cast<std::size_t>(sq)];
        const double d = kPositive[fam][q] ? l * h / r.S : -l * h / r.S;
        t.d[q] = d;
        t.self[q] = sc3d_matrix::read_A(c, f, sq, sq) * r.V * d / 2;
        t.pot[q] = f == 1 ? (v.dAs + v.dAa) * r.V * d / dt : v.dAa * r.V * d / dt;
        V[q] = r.V;
    }
    const int fa = kSurFamily[fam][0], fb = kSurFamily[fam][1];
    t.mutual[0] = sc3d_matrix::read_A(c, fa, e.sur[1], e.sur[0]) * t.d[0] * t.d[1] * V[0] * V[1] / dt;
    t.mutual[1] = sc3d_matrix::read_A(c, fb, e.sur[3], e.sur[2]) * t.d[2] * t.d[3] * V[2] * V[3] / dt;
}

// The magnetic parts of the steps hp and hn = -hp on edge n, with their
// surface changes: the bits of magnetic_part (`mag`, which also takes the open
// faces of shape 5 and steps that are not exactly opposite), from the table
// and the edge's four dA.
template <class Mag>
inline void mag_pair(const solver_model& c, int fam, window_view<mag_entry> table, int n, double hp,
                     double hn, double* dp, double* dn, double& mp, double& mn, Mag mag) {
    mag_entry& t = table[n];
    if (t.h != hp || t.dt != c.dt || t.it != c.trial_stamp()) make_mag_entry(c, fam, n, hp, t);
    if (!t.regular || hn != -hp) {
        mp = mag(n, hp, dp);
        mn = mag(n, hn, dn);
        return;
    }
    const edge_rec& e = edges(c, fam)[static_cast<std::size_t>(n)];
    const surface_rec* sa = surfaces(c, kSurFamily[fam][0]).data();
    const surface_rec* sb = surfaces(c, kSurFamily[fam][1]).data();
    const surface_state* va = surface_values(c, kSurFamily[fam][0]).data();
    const surface_state* vb = surface_values(c, kSurFamily[fam][1]).data();
    const double dt = c.dt;
    double Lp[4], Ln[4];
    for (int q = 0; q < 4; ++q) {
        const double V = (q < 2 ? sa : sb)[e.sur[q]].V;
        const double dA = (q < 2 ? va : vb)[e.sur[q]].dA;
        Lp[q] = (t.self[q] + dA) * V * t.d[q] / dt;
        Ln[q] = (-t.self[q] + dA) * V * -t.d[q] / dt;
        dp[q] = t.d[q];
        dn[q] = -t.d[q];
    }
    mp = Lp[0] + Lp[2] + Lp[1] + Lp[3] + t.pot[0] + t.pot[2] + t.pot[1] + t.pot[3] + t.mutual[0] +
         t.mutual[1];
    mn = Ln[0] + Ln[2] + Ln[1] + Ln[3] - t.pot[0] - t.pot[2] - t.pot[1] - t.pot[3] + t.mutual[0] +
         t.mutual[1];
}

}  // namespace

void sector_minimiser::enter_group(const sector_layout& boxes, int g) {
    group = g;
    trials.enter_group(g, boxes.sectors(g));
}

double sector_minimiser::trial_value(solver_model& c, int axis, int edge, double h) {
    double d[4];
    const double m = magnetic_part(c, axis, edge, h, d);
    return m + Ue(c, axis, edge, d);
}

void sector_minimiser::trial_pair(solver_model& c, int family, int edge, double& vp, double& vn) {
    const double h[3][2] = {{c.htp[0], c.htn[0]}, {c.htp[1], c.htn[1]}, {c.htp[2], c.htn[2]}};
    double dp[4], dn[4], mp, mn, lp[4] = {0, 0, 0, 0}, ln[4] = {0, 0, 0, 0};
    mag_pair(c, family, trials.mag[family].view(), edge, h[family][0], h[family][1], dp, dn,
             mp, mn, [&c, family](int n, double step, double* d) {
                 return magnetic_part(c, family, n, step, d);
             });
    double up, un;
    Ue_slots(c, family, edge, dp, dn, Ue_slot_mask(c, family, edge), lp, ln, up, un);
    vp = mp + up;
    vn = mn + un;
}

namespace {

// A step h on the dT of an edge of each family: dJ of its four surfaces,
// dA of the surfaces of the sector's box, U of its cells.
void step_z(solver_model& c, int edge, double h, int sector) {
    const edge_rec& e = c.edges[2][edge];
    c.fld.edges[2][edge].dT += h;
    const bool y0 = c.sw.shape == sample_shape::open_block && e.j == 0,
               y1 = c.sw.shape == sample_shape::open_block && e.j == c.ncy;
    const int s2 = e.sur[1], s3 = e.sur[2], s4 = e.sur[3];
    // A surface outside the grid (shape 5) is replaced by its partner with
    // a zero change, which adds exactly nothing.
    const int s1 = y0 ? s2 : e.sur[0];
    const int s2e = y1 ? s1 : s2;
    const double l = e.len;
    const double d1 = y0 ? 0 : l * h / c.surfaces[0][s1].S;
    const double d2 = y1 ? 0 : -l * h / c.surfaces[0][s2e].S;
    const double d3 = l * h / c.surfaces[1][s3].S, d4 = -l * h / c.surfaces[1][s4].S;
    const cell_range b = sector_box(c, sector);
    int lo[3], hi[3];
    target_box(c, b, 0, lo, hi);
    add_dA(fam(c, 0), lo, hi, s1, c.surfaces[0][s1].V, d1, s2e, c.surfaces[0][s2e].V, d2);
    target_box(c, b, 1, lo, hi);
    add_dA(fam(c, 1), lo, hi, s3, c.surfaces[1][s3].V, d3, s4, c.surfaces[1][s4].V, d4);
    if (!y0) c.fld.surfaces[0][s1].dJ += d1;
    if (!y1) c.fld.surfaces[0][s2e].dJ += d2;
    c.fld.surfaces[1][s3].dJ += d3;
    c.fld.surfaces[1][s4].dJ += d4;
    c.minimiser.refresh_U_around(c, 2, edge);
}

void step_x(solver_model& c, int edge, double h, int sector) {
    const edge_rec& e = c.edges[0][edge];
    c.fld.edges[0][edge].dT += h;
    const bool y0 = c.sw.shape == sample_shape::open_block && e.j == 0,
               y1 = c.sw.shape == sample_shape::open_block && e.j == c.ncy;
    const int s1 = e.sur[0], s2 = e.sur[1];
    const int s4 = y1 ? e.sur[2] : e.sur[3];
    const int s3 = y0 ? s4 : e.sur[2];
    const double l = e.len;
    const double d1 = l * h / c.surfaces[1][s1].S, d2 = -l * h / c.surfaces[1][s2].S;
    const double d3 = y0 ? 0 : -l * h / c.surfaces[2][s3].S;
    const double d4 = y1 ? 0 : l * h / c.surfaces[2][s4].S;
    const cell_range b = sector_box(c, sector);
    int lo[3], hi[3];
    target_box(c, b, 1, lo, hi);
    add_dA(fam(c, 1), lo, hi, s1, c.surfaces[1][s1].V, d1, s2, c.surfaces[1][s2].V, d2);
    target_box(c, b, 2, lo, hi);
    add_dA(fam(c, 2), lo, hi, s3, c.surfaces[2][s3].V, d3, s4, c.surfaces[2][s4].V, d4);
    c.fld.surfaces[1][s1].dJ += d1;
    c.fld.surfaces[1][s2].dJ += d2;
    if (!y0) c.fld.surfaces[2][s3].dJ += d3;
    if (!y1) c.fld.surfaces[2][s4].dJ += d4;
    c.minimiser.refresh_U_around(c, 0, edge);
}

void step_y(solver_model& c, int edge, double h, int sector) {
    const edge_rec& e = c.edges[1][edge];
    c.fld.edges[1][edge].dT += h;
    const int s1 = e.sur[0], s2 = e.sur[1], s3 = e.sur[2], s4 = e.sur[3];
    const double l = e.len;
    const double d1 = -l * h / c.surfaces[0][s1].S, d2 = l * h / c.surfaces[0][s2].S;
    const double d3 = -l * h / c.surfaces[2][s3].S, d4 = l * h / c.surfaces[2][s4].S;
    const cell_range b = sector_box(c, sector);
    int lo[3], hi[3];
    target_box(c, b, 0, lo, hi);
    add_dA(fam(c, 0), lo, hi, s1, c.surfaces[0][s1].V, d1, s2, c.surfaces[0][s2].V, d2);
    target_box(c, b, 2, lo, hi);
    add_dA(fam(c, 2), lo, hi, s3, c.surfaces[2][s3].V, d3, s4, c.surfaces[2][s4].V, d4);
    c.fld.surfaces[0][s1].dJ += d1;
    c.fld.surfaces[0][s2].dJ += d2;
    c.fld.surfaces[2][s3].dJ += d3;
    c.fld.surfaces[2][s4].dJ += d4;
    c.minimiser.refresh_U_around(c, 1, edge);
}

}  // namespace

void sector_minimiser::apply_step(solver_model& c, int axis, int edge, double h, int sector) {
    if (axis == 0)
        step_x(c, edge, h, sector);
    else if (axis == 1)
        step_y(c, edge, h, sector);
    else
        step_z(c, edge, h, sector);
}

namespace {

constexpr int max_passes = 10000000;
constexpr double no_min = 1e300;

inline void keep_min(double v, int edge, double& m, int& e) {
    if (v < m) {
        m = v;
        e = edge;
    }
}

// The varied edges of one family in a sector: an index box, visited i
// fastest. An empty range along an axis is legitimate: a family the grid
// does not vary (its k range is [k0, k0 - 1]), a sector one cell wide (no
// edge strictly inside along that axis), or the empty leading sector of a
// group shifted by 0 (a count of -1); the scan then visits nothing.
struct edge_range {
    int i0, i1, j0, j1, k0, k1;
};

struct sector_edges {
    edge_range z, x, y;
};

// The varied edges of the sector in each family. Edges strictly inside the
// box are varied; shape 5 also varies the edges on the open faces y = 0 and
// y = Ly. A family the grid does not vary gets an empty range.
//
// On a periodic tape the two faces are neighbouring planes across the seam
// of the period, which the sectors at either end of the tape vary at once,
// each blind to the other's change until the dA rebuild. With cells as long
// as wide (61 x 61 cells) that iteration diverged when every group varied
// both faces; varying one face per group left the faces off the minimum
// (the loss 7 % from that of one sector spanning the tape). Group 0 varies
// both faces, group 1 only y = Ly and group 2 only y = 0: the iteration
// converges, within 0.6 % of the spanning sector's loss.
//
// A closed periodic piece (sc3d_matrix::closed_periodic_piece) varies
// neither face: no current crosses them.
sector_edges varied_edges(const solver_model& c, const cell_range& b) {
    const bool open = c.sw.shape == sample_shape::open_block && !sc3d_matrix::closed_periodic_piece(c);
    bool low = open && b.j0 == 0, high = open && b.j1 == c.ncy - 1;
    if (sc3d_matrix::periodic_tape(c) && !(low && high)) {
        if (c.minimiser.group == 1) low = false;
        if (c.minimiser.group == 2) high = false;
    }
    const int a = low ? 0 : 1;
    const int bb = high ? 1 : 0;
    const bool doz = c.carries_T(2);
    const bool dox = c.carries_T(0);
    const bool doy = c.carries_T(1);
    return {{b.i0 + 1, b.i1, b.j0 + a, b.j1 + bb, b.k0, doz ? b.k1 : b.k0 - 1},
            {b.i0, b.i1, b.j0 + a, b.j1 + bb, b.k0 + 1, dox ? b.k1 : b.k0},
            {b.i0 + 1, b.i1, b.j0, b.j1, b.k0 + 1, doy ? b.k1 : b.k0}};
}

// What a trial step reads from cell `cell` at present.
trial_inputs inputs_of(const solver_model& c, int cell) {
    const cell_state& r = c.fld.cells[static_cast<std::size_t>(cell)];
    trial_inputs in;
    c.interJ_cell(cell, in.law.J);
    in.law.Jc = r.Jc;
    in.law.N = r.N;
    for (int q = 0; q < 3; ++q) in.law.B[q] = r.B[q];
    in.U = r.U;
    return in;
}

// Raises the version of `cell` if what a trial reads from it has changed
// since it was last seen (always = true: it has, by an accepted step).
void see_cell(solver_model& c, int cell, bool always) {
    const trial_inputs in = inputs_of(c, cell);
    trial_inputs& seen = c.minimiser.trials.seen[cell];
    if (!always && std::memcmp(&in, &seen, sizeof in) == 0) return;
    seen = in;
    ++c.minimiser.trials.version[cell];
}

// Every cell of the sector box: what changed outside the sector since it
// was last seen (the rebuild of dJ from dT, the damping, refresh_U, a new
// step). Returns the sum of the box's versions: it differs from the sum at
// the end of the sector's last visit exactly when a cell has changed since.
std::uint64_t see_box(solver_model& c, const cell_range& b) {
    std::uint64_t sum = 0;
    box::inclusive(b.i0, b.i1, b.j0, b.j1, b.k0, b.k1).for_each([&](int i, int j, int k) {
        const int cell = c.icell(i, j, k);
        see_cell(c, cell, false);
        sum += c.minimiser.trials.version[cell];
    });
    return sum;
}

std::uint64_t box_versions(const solver_model& c, const cell_range& b) {
    std::uint64_t sum = 0;
    box::inclusive(b.i0, b.i1, b.j0, b.j1, b.k0, b.k1).for_each(
        [&](int i, int j, int k) { sum += c.minimiser.trials.version[c.icell(i, j, k)]; });
    return sum;
}

// An accepted step has changed the current and U of the edge's cells: Z-edge
// (i, j, k) touches cells (i-1..i, j-1..j, k), X-edge (i, j-1..j, k-1..k),
// Y-edge (i-1..i, j, k-1..k). Only on the open faces y = 0 and y = Ly of
// shape 5 does a varied edge have cells outside the grid, which are skipped.
void see_around(solver_model& c, int family, const edge_rec& e) {
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            int ci = e.i, cj = e.j, ck = e.k;
            if (family == 2) ci -= a, cj -= b;
            if (family == 0) cj -= a, ck -= b;
            if (family == 1) ci -= a, ck -= b;
            SC3D_DEBUG_ASSERT(
                ci >= 0 && ci < c.ncx && ck >= 0 && ck < c.ncz &&
                    (c.sw.shape == sample_shape::open_block || (cj >= 0 && cj < c.ncy)),
                "see_around: cell (" + std::to_string(ci) + ", " + std::to_string(cj) + ", " +
                    std::to_string(ck) + ") of a varied edge is outside the grid");
            if (cj < 0 || cj >= c.ncy) continue;
            see_cell(c, c.icell(ci, cj, ck), true);
        }
}

// Candidates in the order of the choice: Z+, Z-, Y+, Y-, X+, X-.
enum { cand_zp, cand_zn, cand_yp, cand_yn, cand_xp, cand_xn, n_candidates };

// The best trial value and edge of each candidate in one pass.
struct candidates {
    double m[n_candidates];
    int e[n_candidates];
    candidates() {
        for (int c = 0; c < n_candidates; ++c) {
            m[c] = no_min;
            e[c] = -1;
        }
    }
};

// The dissipation parts of an edge's two steps in its cache entry `t`,
// brought up to date: the terms of the cells that have changed since they
// were made (all four after a change of step) are made again, and the sum
// formed anew.
inline void refresh_ue(solver_model& c, int fam, int n, const edge_rec& e, trial_entry& t,
                       double hp, double hn, const double* dp, const double* dn) {
    if (t.hp != hp || t.hn != hn) {
        t.hp = hp;
        t.hn = hn;
        t.used = c.minimiser.Ue_slot_mask(c, fam, n);
        for (std::uint64_t& v : t.ver) v = trial_cache::never;
    }
    const window_view<const std::uint64_t> version = std::as_const(c.minimiser.trials).version.view();
    unsigned stale = 0;
    for (int q = 0; q < 4; ++q)
        if (((t.used >> q) & 1u) && t.ver[q] != version[e.cell[q]]) stale |= 1u << q;
    if (!stale) return;
    c.minimiser.Ue_slots(c, fam, n, dp, dn, stale, t.lp, t.ln, t.up, t.un);
    for (int q = 0; q < 4; ++q)
        if ((stale >> q) & 1u) t.ver[q] = version[e.cell[q]];
}

// One family's scan: the best +h step into candidate `cp` and the best -h
// step into `cn`, over the edges of range `r`. The magnetic part of a trial
// is formed from the step's table and the live dA; the dissipation part of
// both steps is taken from the family's trial cache, whose cells' terms are
// made again where a cell or the step has changed. `num` numbers an edge,
// `mag` is the family's magnetic part where there is no table. The hot loop
// of the minimisation.
template <class Num, class Mag>
inline void scan_family(solver_model& c, int fam, const edge_range& r,
                        window_view<trial_entry> cache, double hp, double hn, int cp, int cn,
                        candidates& best, Num num, Mag mag) {
    double dp[4], dn[4];
    const window_view<mag_entry> table = c.minimiser.trials.mag[fam].view();
    const edge_rec* family_edges = edges(c, fam).data();
    for (int k = r.k0; k <= r.k1; ++k)
        for (int j = r.j0; j <= r.j1; ++j)
            for (int i = r.i0; i <= r.i1; ++i) {
                const int n = num(i, j, k);
                double mp, mn;
                mag_pair(c, fam, table, n, hp, hn, dp, dn, mp, mn, mag);
                trial_entry& t = cache[n];
                refresh_ue(c, fam, n, family_edges[n], t, hp, hn, dp, dn);
                keep_min(mp + t.up, n, best.m[cp], best.e[cp]);
                keep_min(mn + t.un, n, best.m[cn], best.e[cn]);
            }
}

// The candidate a pass applies: the smallest minimum below 0, or -1 for
// none. Two candidates can tie to the bit: on a sample with a mirror plane
// (a tape or a film with its transport current or its field), a step +h on
// an edge and -h on the edge's image have the same value, which the
// translation-invariant tables give exactly. The reference method then
// applies nothing and the sector's search stops short of its minimum; with
// a single sector spanning a periodic tape that left the current far from
// it, with a negative loss. The default method applies the first of the
// tied candidates in the order of the choice; the next pass finds the
// mirror step.
int pass_winner(const solver_model& c, const candidates& best) {
    int w = -1;
    for (int q = 0; q < n_candidates; ++q)
        if (best.m[q] < 0 && (w < 0 || best.m[q] < best.m[w])) w = q;
    if (w < 0 || !c.ctx.options.reference) return w;
    for (int o = 0; o < n_candidates; ++o)
        if (o != w && !(best.m[w] < best.m[o])) return -1;
    return w;
}

// Applies the pass's winner, if any, and raises the versions of its edge's
// cells. Returns whether a step was applied.
bool apply_winner(solver_model& c, const candidates& best, int sector) {
    const int w = pass_winner(c, best);
    if (w < 0) return false;
    const int e = best.e[w];
    switch (w) {
        case cand_zp: c.minimiser.apply_step(c, 2, e, c.htp[2], sector); break;
        case cand_zn: c.minimiser.apply_step(c, 2, e, c.htn[2], sector); break;
        case cand_yp: c.minimiser.apply_step(c, 1, e, c.htp[1], sector); break;
        case cand_yn: c.minimiser.apply_step(c, 1, e, c.htn[1], sector); break;
        case cand_xp: c.minimiser.apply_step(c, 0, e, c.htp[0], sector); break;
        case cand_xn: c.minimiser.apply_step(c, 0, e, c.htn[0], sector); break;
    }
    if (w == cand_zp || w == cand_zn) see_around(c, 2, c.edges[2][e]);
    if (w == cand_xp || w == cand_xn) see_around(c, 0, c.edges[0][e]);
    if (w == cand_yp || w == cand_yn) see_around(c, 1, c.edges[1][e]);
    return true;
}

// ---- quiet sectors (sector_memo in solver/trial_cache.h) ----

// The surfaces a trial step on an edge of `family` reads, each with its
// family and the factor by which its dA enters a trial value: the step's
// surface change times V / dt, which is exactly the trial value's change per
// unit change of that dA; on shape 5 it is doubled to cover the periodic
// partners of the open faces (a bound, not the value). Those outside the
// grid on the open faces of shape 5 are skipped: sur[0] (y = 0) and sur[1]
// (y = Ly) of a Z-edge, sur[2] and sur[3] of an X-edge.
template <class F>
void for_edge_surfaces(solver_model& c, int family, const edge_rec& e, F f) {
    const bool y0 = c.sw.shape == sample_shape::open_block && e.j == 0,
               y1 = c.sw.shape == sample_shape::open_block && e.j == c.ncy;
    const double hs[3] = {std::max(std::fabs(c.htp[0]), std::fabs(c.htn[0])),
                          std::max(std::fabs(c.htp[1]), std::fabs(c.htn[1])),
                          std::max(std::fabs(c.htp[2]), std::fabs(c.htn[2]))};
    const double partners = c.sw.shape == sample_shape::open_block ? 2 : 1;
    for (int q = 0; q < 4; ++q) {
        if (family == 2 && ((q == 0 && y0) || (q == 1 && y1))) continue;
        if (family == 0 && ((q == 2 && y0) || (q == 3 && y1))) continue;
        const int sf = kSurFamily[family][q / 2];
        const surface_rec& r = surfaces(c, sf)[static_cast<std::size_t>(e.sur[q])];
        f(sf, e.sur[q], partners * r.V * e.len * hs[family] / r.S / c.dt);
    }
}

// Calls f(family, edge record, edge number) for every varied edge of `r`.
template <class F>
void for_varied_edges(solver_model& c, const sector_edges& r, F f) {
    const edge_range* ranges[3] = {&r.x, &r.y, &r.z};
    for (int fam = 0; fam < 3; ++fam) {
        const edge_range& g = *ranges[fam];
        box::inclusive(g.i0, g.i1, g.j0, g.j1, g.k0, g.k1).for_each([&](int i, int j, int k) {
            const int n = c.edge_index(fam, i, j, k);
            f(fam, c.edges[fam][n], n);
        });
    }
}

bool same_key(const solver_model& c, const sector_memo& m, const cell_range& b) {
    const int bx[6] = {b.i0, b.i1, b.j0, b.j1, b.k0, b.k1};
    const double h[6] = {c.htp[0], c.htn[0], c.htp[1], c.htn[1], c.htp[2], c.htn[2]};
    for (int q = 0; q < 6; ++q)
        if (m.box[q] != bx[q] || m.h[q] != h[q]) return false;
    return m.it == c.trial_stamp() && m.dt == c.dt;
}

// Rounding of a trial value against the size of its terms: a gap below this
// share of `scale` is not trusted.
constexpr double gap_floor = 1e-9;

// True when a visit of the sector would apply nothing: its cells are as they
// were at the end of its last visit (the same sum of `versions`), and the dA
// of its edges' surfaces have moved too little to bring any trial value
// below 0. A trial value is linear in those dA, so it has fallen by at most
// the weighted shift of its edge; the smallest value of the last pass, less
// the rounding the gap is trusted to, bounds them all. A skip never changes
// a result: a scan would apply nothing.
bool still_quiet(solver_model& c, int sector, const cell_range& b, const sector_edges& r,
                 std::uint64_t versions) {
    const sector_memo& m = c.minimiser.trials.memo[c.minimiser.trials.group][static_cast<std::size_t>(sector)];
    if (!m.valid || m.versions != versions || !same_key(c, m, b)) return false;
    const auto& seen = c.minimiser.trials.dA_seen[c.minimiser.trials.group];
    double worst = 0;
    for_varied_edges(c, r, [&](int fam, const edge_rec& e, int) {
        double shift = 0;
        for_edge_surfaces(c, fam, e, [&](int sf, int s, double w) {
            const double now = surface_values(c, sf)[static_cast<std::size_t>(s)].dA;
            shift += std::fabs(now - seen[sf][s]) * w;
        });
        worst = std::max(worst, shift);
    });
    return worst < m.gap - 2 * gap_floor * m.scale;
}

// After a visit whose final pass applied nothing with smallest value `gap`:
// the memo and the dA of the edges' surfaces.
void remember(solver_model& c, int sector, const cell_range& b, const sector_edges& r, double gap) {
    sector_memo& m = c.minimiser.trials.memo[c.minimiser.trials.group][static_cast<std::size_t>(sector)];
    auto& seen = c.minimiser.trials.dA_seen[c.minimiser.trials.group];
    const window_view<trial_entry> cache[3] = {c.minimiser.trials.x.view(), c.minimiser.trials.y.view(), c.minimiser.trials.z.view()};
    double scale = 0;
    for_varied_edges(c, r, [&](int fam, const edge_rec& e, int n) {
        double size = std::fabs(cache[fam][n].up) + std::fabs(cache[fam][n].un);
        for_edge_surfaces(c, fam, e, [&](int sf, int s, double w) {
            const surface_state& rec = surface_values(c, sf)[static_cast<std::size_t>(s)];
            seen[sf][s] = rec.dA;
            // Per unit of w: the self term |M| V |d| / 2 = |M| w dt / 4 and
            // the mutual terms, no larger; then the potentials.
            const double self = std::fabs(sc3d_matrix::read_A(c, sf, s, s)) * w * c.dt;
            size += (self + std::fabs(rec.dA) + std::fabs(rec.dAa) + std::fabs(rec.dAs)) * w;
        });
        scale = std::max(scale, size);
    });
    const int bx[6] = {b.i0, b.i1, b.j0, b.j1, b.k0, b.k1};
    const double h[6] = {c.htp[0], c.htn[0], c.htp[1], c.htn[1], c.htp[2], c.htn[2]};
    for (int q = 0; q < 6; ++q) {
        m.box[q] = bx[q];
        m.h[q] = h[q];
    }
    m.versions = box_versions(c, b);
    m.it = c.trial_stamp();
    m.dt = c.dt;
    m.gap = gap;
    m.scale = scale;
    m.valid = std::isfinite(gap) && std::isfinite(scale) && gap > gap_floor * scale;
}

}  // namespace

// Passes over the sector until no single step lowers the functional: each
// pass scans the Z-, X- and Y-edges into the six candidates, then applies
// the winner. A sector that is still quiet since its last visit is
// not scanned: its pass would find nothing.
void sector_minimiser::search_sector(solver_model& c, int sector) {
    const cell_range b = sector_box(c, sector);
    const sector_edges r = varied_edges(c, b);
    const std::uint64_t versions = see_box(c, b);
    if (still_quiet(c, sector, b, r, versions)) return;
    int passes = 0;
    bool applied;
    candidates best;
    do {
        best = candidates();
        scan_family(c, 2, r.z, trials.z.view(), c.htp[2], c.htn[2], cand_zp, cand_zn, best,
                    [&c](int i, int j, int k) { return c.edge_index(2, i, j, k); },
                    [&c](int n, double h, double* d) { return magnetic_part<2>(c, n, h, d); });
        scan_family(c, 0, r.x, trials.x.view(), c.htp[0], c.htn[0], cand_xp, cand_xn, best,
                    [&c](int i, int j, int k) { return c.edge_index(0, i, j, k); },
                    [&c](int n, double h, double* d) { return magnetic_part<0>(c, n, h, d); });
        scan_family(c, 1, r.y, trials.y.view(), c.htp[1], c.htn[1], cand_yp, cand_yn, best,
                    [&c](int i, int j, int k) { return c.edge_index(1, i, j, k); },
                    [&c](int n, double h, double* d) { return magnetic_part<1>(c, n, h, d); });
        applied = apply_winner(c, best, sector);
        ++passes;
    } while (applied && passes < max_passes);
    double gap = no_min;
    for (int w = 0; w < n_candidates; ++w) gap = std::min(gap, best.m[w]);
    if (applied) gap = -1;  // stopped by the pass limit: nothing to rely on
    remember(c, sector, b, r, gap);
}

std::int64_t sector_minimiser::sector_dT_count(const solver_model& c, int sector) const {
    const sector_edges r = varied_edges(c, sector_box(c, sector));
    std::int64_t n = 0;
    for (const edge_range* g : {&r.x, &r.y, &r.z})
        n += static_cast<std::int64_t>(std::max(0, g->i1 - g->i0 + 1)) * std::max(0, g->j1 - g->j0 + 1) *
             std::max(0, g->k1 - g->k0 + 1);
    return n;
}

double* sector_minimiser::pack_sector_dT(solver_model& c, int sector, double* out) const {
    const sector_edges r = varied_edges(c, sector_box(c, sector));
    for_varied_edges(c, r, [&](int fam, const edge_rec&, int n) {
        *out++ = c.fld.edges[fam][static_cast<std::size_t>(n)].dT;
    });
    return out;
}

const double* sector_minimiser::unpack_sector_dT(solver_model& c, int sector, const double* in) const {
    const sector_edges r = varied_edges(c, sector_box(c, sector));
    for_varied_edges(c, r, [&](int fam, const edge_rec&, int n) {
        c.fld.edges[fam][static_cast<std::size_t>(n)].dT = *in++;
    });
    return in;
}
