// The level iterations: the plain sweeps, and the sweeps accelerated by a
// move along a direction of dT chosen from the sweeps' own changes, cut to
// the minimum of the step's functional along it.
//
// The accelerated sweeps see the sweep as a fixed-point map G: dT before a
// sweep -> dT after it, with the change f = G(x) - x. "extrapolate" moves on
// along the last change (x + f + a f); "anderson" takes the Anderson
// mixing of the last few changes: the combination g of their differences
// that best cancels the present change, ||f - dF g|| smallest, and the
// direction -dG g from G(x). "multilevel" takes the coarse-level
// corrections of every block size at once: for blocks of 2, 4, 8, ... edges
// of a family along each axis, the move uniform over the block that
// minimises the functional's quadratic model along it (the gradient summed
// over the block over the block's own curvature), added over all blocks and
// sizes. "conjugate" minimises the functional over the whole of dT between
// two sweeps by a nonlinear conjugate gradient preconditioned with those
// block moves, the single edges as the finest blocks: the sweeps then only
// finish on the lattice of steps. Either way the move's length a is the one
// that minimises the functional along the direction (a convex function of
// a: the magnetic part is quadratic, the dissipation convex), and a move is
// kept only when it lowers the functional. One dA rebuild per move gives
// the quadratic part exactly; the minimum is found by Newton's method on the
// slope, the dissipation's part summed over the cells at each trial length.
#include "solver/level_iteration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <stdexcept>

#include "solver/ej_law.h"
#include "solver/line_minimum.h"
#include "solver/solver_model.h"

namespace {

// Sums of f(i) over i < n in blocks of a fixed size, the blocks in
// parallel and their sums in order: the same bits for any thread count.
template <class F>
double ordered_sum(std::int64_t n, int threads, F f) {
    constexpr std::int64_t block = 4096;
    const std::int64_t nb = (n + block - 1) / block;
    std::vector<double> part(static_cast<std::size_t>(nb), 0.0);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (std::int64_t b = 0; b < nb; ++b) {
        double s = 0;
        const std::int64_t end = std::min(n, (b + 1) * block);
        for (std::int64_t i = b * block; i < end; ++i) s += f(i);
        part[static_cast<std::size_t>(b)] = s;
    }
    double s = 0;
    for (double p : part) s += p;
    return s;
}

// Two such sums at once: f(i, s1, s2) adds to both.
template <class F>
void ordered_sums2(std::int64_t n, int threads, double* out, F f) {
    constexpr std::int64_t block = 4096;
    const std::int64_t nb = (n + block - 1) / block;
    std::vector<double> part(2 * static_cast<std::size_t>(nb), 0.0);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (std::int64_t b = 0; b < nb; ++b) {
        double s1 = 0, s2 = 0;
        const std::int64_t end = std::min(n, (b + 1) * block);
        for (std::int64_t i = b * block; i < end; ++i) f(i, s1, s2);
        part[2 * static_cast<std::size_t>(b)] = s1;
        part[2 * static_cast<std::size_t>(b) + 1] = s2;
    }
    out[0] = out[1] = 0;
    for (std::int64_t b = 0; b < nb; ++b) {
        out[0] += part[2 * static_cast<std::size_t>(b)];
        out[1] += part[2 * static_cast<std::size_t>(b) + 1];
    }
}

// The conjugate moves between two sweeps: at most this many, ended early
// when a move gains less than this share of the first one. On the cube of
// bench_steps (first 3 steps) 10 moves and 1e-2 gave 93 and 122 iterations
// at 32^3 and 48^3, 20 and 1e-3 79 and 102 in the same time, 40 and 1e-4
// 77 at 32^3 in 19 % more time.
constexpr int conjugate_max_moves = 20;
constexpr double conjugate_rel_gain = 1e-3;
// The moves end, too, once one moves no edge by this share of the level's
// T step: the sweep that follows resolves no finer. On the 32^3 cube of
// bench_steps (first 3 steps, 1 thread; the curvature kept throughout) 0.3
// gave 78 sweeps and 527 moves in 22.2 s, 0.1 72 sweeps and 624 moves in
// 27.2 s, none 71 sweeps in 29.8 s (nearly every level's moves ran to 20).
constexpr double conjugate_step_share = 0.3;
// The blocks' curvature is kept over the moves between two sweeps, and made
// anew after a move cut below this share of its length: the state has then
// moved far from the one the curvature was made at (at a coarse level's
// start the cells a move brings up to Jc stiffen by orders of magnitude:
// lengths of 0.002). Kept throughout: 79 sweeps, 511 moves and 19.8 s on the
// cube above; made anew below 0.05, 0.2, 0.3 and always: 77 / 73 / 72 / 72
// sweeps, 502 / 422 / 408 / 391 moves, 18.0 / 17.1 / 14.7 / 15.0 s.
constexpr double conjugate_refresh_length = 0.3;

class plain_sweeps : public level_iteration {
public:
    const char* name() const override { return "sweeps"; }
    void begin_level(solver_model&) override {}
    bool between_sweeps(solver_model&) override { return false; }
};

// The carrying edge families as one vector of dT, and the surface families
// that carry current, as the sweeps treat them.
// The records (geometry) and the values of each, in the same order.
struct layout {
    std::vector<std::vector<edge_rec>*> edges;
    std::vector<std::vector<edge_state>*> edge_values;
    std::vector<std::vector<surface_rec>*> surfaces;
    std::vector<std::vector<surface_state>*> surface_values;
    std::vector<int> surface_family;  // 0 X, 1 Y, 2 Z
    std::int64_t nedges = 0;

    explicit layout(solver_model& c) {
        for (int a : {2, 0, 1})
            if (c.carries_T(a)) edges.push_back(&c.edges[a]), edge_values.push_back(&c.fld.edges[a]);
        for (auto* e : edges) nedges += static_cast<std::int64_t>(e->size());
        for (int a = 0; a < 3; ++a)
            if (c.cells_along(a) != 1) {
                surfaces.push_back(&c.surfaces[a]);
                surface_values.push_back(&c.fld.surfaces[a]);
                surface_family.push_back(a);
            }
    }

    // f(edge values, flat index) for every carrying edge.
    template <class F>
    void for_edges(int threads, F f) const {
        std::int64_t base = 0;
        for (auto* fam : edge_values) {
            const std::int64_t n = static_cast<std::int64_t>(fam->size());
            edge_state* e = fam->data();
#pragma omp parallel for schedule(static) num_threads(threads)
            for (std::int64_t q = 0; q < n; ++q) f(e[q], base + q);
            base += n;
        }
    }
};

class accelerated_sweeps : public level_iteration {
public:
    // depth 0: along the last change; depth > 0: Anderson mixing of up to
    // `depth` differences; depth -1: the multilevel gradient; -2: the
    // conjugate moves.
    explicit accelerated_sweeps(int depth) : depth_(depth) {}
    const char* name() const override {
        return depth_ == 0    ? "extrapolate"
               : depth_ > 0   ? "anderson"
               : depth_ == -1 ? "multilevel"
                              : "conjugate";
    }

    void begin_level(solver_model&) override {
        have_prev_ = false;
        dG_.clear();
        dF_.clear();
    }

    bool between_sweeps(solver_model& c) override;

private:
    void take_history(solver_model& c, const layout& L);
    bool direction(solver_model& c, const layout& L);
    void multilevel_direction(solver_model& c, const layout& L);
    void block_jacobi(solver_model& c, const layout& L, const std::vector<int>& fams,
                      const std::vector<double>& ge);
    double block_magnetic(solver_model& c, const layout& L, int l, int fam);
    // Per cell: vol d2U/dJ2 (6), in single precision (a preconditioner only,
    // and 24 bytes a cell less: 23 MiB at 100^3).
    std::vector<float> K_;
    std::vector<double> mag_;    // block_magnetic per 3 l + family, -1: not yet made
    double dot(const std::vector<double>& a, const std::vector<double>& b, int threads) const {
        return ordered_sum(static_cast<std::int64_t>(a.size()), threads,
                           [&](std::int64_t i) { return a[i] * b[i]; });
    }
    bool line_move(solver_model& c, const layout& L);
    bool conjugate_moves(solver_model& c, const layout& L);
    double last_a_ = 0, last_gain_ = 0;  // of the last line_move
    double last_kept_a_ = 0;             // the length of the last move that lowered F
    std::vector<double> ge_;             // the gradient over dT (multilevel_direction)
    std::vector<double> gprev_, dprev_;
    // The blocks' curvature per edge family (as in layout) and block size
    // (single precision, as the stiffness it is made from),
    // kept over the moves of one conjugate_moves while `frozen_`: the
    // preconditioner of the state the sweep left.
    std::vector<std::vector<float>> curv_[3];
    bool frozen_ = false;

    int depth_;
    bool have_prev_ = false;
    std::vector<double> G_, f_, Gprev_, fprev_, p_;
    std::deque<std::vector<double>> dG_, dF_;
    // Per surface family (as in layout): dA after the sweep, and the
    // changes of dJ and dA per unit length of the move. Between two moves
    // they are the scratch of multilevel_direction (the gradient over the
    // surface currents) and block_magnetic (the state it puts back).
    std::vector<double> dA0_[3], ddJ_[3], ddA_[3];
    // 3 per cell: the change of J per unit length of the move; between two
    // moves the cells' E (multilevel_direction).
    std::vector<double> cellD_;
};

// G = dT after the sweep, f = its change over the sweep, and the history of
// their differences.
void accelerated_sweeps::take_history(solver_model& c, const layout& L) {
    const std::size_t n = static_cast<std::size_t>(L.nedges);
    G_.resize(n);
    f_.resize(n);
    double* G = G_.data();
    double* f = f_.data();
    L.for_edges(c.threads, [&](const edge_state& e, std::int64_t q) {
        G[q] = e.dT;
        f[q] = e.dT - e.dT0;
    });
    if (depth_ > 0 && have_prev_) {
        std::vector<double> dg(n), df(n);
        const std::int64_t nn = static_cast<std::int64_t>(n);
#pragma omp parallel for schedule(static) num_threads(c.threads)
        for (std::int64_t q = 0; q < nn; ++q) {
            dg[q] = G_[q] - Gprev_[q];
            df[q] = f_[q] - fprev_[q];
        }
        dG_.push_back(std::move(dg));
        dF_.push_back(std::move(df));
        if (static_cast<int>(dG_.size()) > depth_) {
            dG_.pop_front();
            dF_.pop_front();
        }
    }
    if (depth_ > 0) {
        Gprev_ = G_;
        fprev_ = f_;
    }
    have_prev_ = true;
}

// Solves the m x m system A g = b (A symmetric positive semi-definite, made
// definite by a small multiple of its trace) by elimination with pivoting.
std::vector<double> solve_small(std::vector<double> A, std::vector<double> b, int m) {
    double trace = 0;
    for (int i = 0; i < m; ++i) trace += A[i * m + i];
    for (int i = 0; i < m; ++i) A[i * m + i] += 1e-10 * trace + 1e-300;
    for (int col = 0; col < m; ++col) {
        int piv = col;
        for (int r = col + 1; r < m; ++r)
            if (std::fabs(A[r * m + col]) > std::fabs(A[piv * m + col])) piv = r;
        for (int k = 0; k < m; ++k) std::swap(A[col * m + k], A[piv * m + k]);
        std::swap(b[col], b[piv]);
        for (int r = col + 1; r < m; ++r) {
            const double q = A[r * m + col] / A[col * m + col];
            for (int k = col; k < m; ++k) A[r * m + k] -= q * A[col * m + k];
            b[r] -= q * b[col];
        }
    }
    std::vector<double> x(m);
    for (int r = m - 1; r >= 0; --r) {
        double s = b[r];
        for (int k = r + 1; k < m; ++k) s -= A[r * m + k] * x[k];
        x[r] = s / A[r * m + r];
    }
    return x;
}

// The direction p of the move from G; false when there is none.
bool accelerated_sweeps::direction(solver_model& c, const layout& L) {
    const std::size_t n = static_cast<std::size_t>(L.nedges);
    p_.assign(n, 0.0);
    const int m = static_cast<int>(dF_.size());
    if (depth_ < 0) {
        multilevel_direction(c, L);
    } else if (m == 0) {
        p_ = f_;
    } else {
        std::vector<double> A(static_cast<std::size_t>(m * m)), b(static_cast<std::size_t>(m));
        for (int i = 0; i < m; ++i) {
            b[i] = dot(dF_[i], f_, c.threads);
            for (int j = 0; j <= i; ++j)
                A[i * m + j] = A[j * m + i] = dot(dF_[i], dF_[j], c.threads);
        }
        const std::vector<double> g = solve_small(A, b, m);
        for (int i = 0; i < m; ++i) {
            if (!std::isfinite(g[i])) return false;
            const double* d = dG_[i].data();
            double* pp = p_.data();
            const double gi = g[i];
            const std::int64_t nn = static_cast<std::int64_t>(n);
#pragma omp parallel for schedule(static) num_threads(c.threads)
            for (std::int64_t q = 0; q < nn; ++q) pp[q] -= gi * d[q];
        }
    }
    // Scaled so that its largest entry is the sweep's largest change: the
    // lengths tried below are then a few sweeps' worth.
    double pmax = 0, fmax = 0;
    for (std::size_t q = 0; q < n; ++q) {
        pmax = std::max(pmax, std::fabs(p_[q]));
        fmax = std::max(fmax, std::fabs(f_[q]));
    }
    if (pmax == 0 || fmax == 0) return false;
    if (depth_ < 0) return true;  // the block moves have their own length
    const double scale = fmax / pmax;
    for (double& v : p_) v *= scale;
    return true;
}

// The surfaces of an edge of family 0 (X), 1 (Y), 2 (Z): the families of
// sur[0..1] and sur[2..3], and the sign of each one's current change for a
// positive change of T (as the sector search forms them).
const int kSurFamily[3][2] = {{1, 2}, {0, 2}, {0, 1}};
const bool kPositive[3][4] = {
    {true, false, false, true}, {false, true, false, true}, {true, false, true, false}};

// Whether an edge lies off the outer faces of the grid (the sweeps vary it).
bool inner_edge(const solver_model& c, int fam, const edge_rec& e) {
    const bool x = e.i > 0 && e.i<c.ncx, y = e.j> 0 && e.j<c.ncy, z = e.k> 0 && e.k < c.ncz;
    if (fam == 0) return (c.ncy == 1 || y) && (c.ncz == 1 || z);
    if (fam == 1) return (c.ncx == 1 || x) && (c.ncz == 1 || z);
    return (c.ncx == 1 || x) && (c.ncy == 1 || y);
}

// The stiffness of a cell's dissipation, vol d2U/dJ2, as a symmetric 3x3
// (xx, yy, zz, xy, xz, yz): for a power law of exponent n,
// (|E|/|J|) (I + (n - 1) JJ/|J|^2); for the other laws the same with their
// exponent (1 for flux flow). A preconditioner only: the move's length is
// the functional's own minimum along it.
void cell_stiffness(const solver_model& c, int cell, const double* J, const double* E, double* K) {
    const cell_state& r = c.fld.cells[static_cast<std::size_t>(cell)];
    const double vol = c.cells[static_cast<std::size_t>(cell)].vol;
    const double j2 = J[0] * J[0] + J[1] * J[1] + J[2] * J[2];
    for (int q = 0; q < 6; ++q) K[q] = 0;
    if (!(j2 > 0)) return;
    const double jm = std::sqrt(j2);
    const double e = std::sqrt(E[0] * E[0] + E[1] * E[1] + E[2] * E[2]);
    const double n = c.sw.law == material_law::flux_flow ? 1.0 : r.N;
    const double s = vol * e / jm, t = s * (n - 1) / j2;
    K[0] = s + t * J[0] * J[0];
    K[1] = s + t * J[1] * J[1];
    K[2] = s + t * J[2] * J[2];
    K[3] = t * J[0] * J[1];
    K[4] = t * J[0] * J[2];
    K[5] = t * J[1] * J[2];
}

// d K d of cell_stiffness along d, without forming K.
double stiffness_along(const solver_model& c, int cell, const double* J, const double* E,
                       const double* d) {
    const cell_state& r = c.fld.cells[static_cast<std::size_t>(cell)];
    const double vol = c.cells[static_cast<std::size_t>(cell)].vol;
    const double j2 = J[0] * J[0] + J[1] * J[1] + J[2] * J[2];
    if (!(j2 > 0)) return 0;
    const double e2 = E[0] * E[0] + E[1] * E[1] + E[2] * E[2];
    const double n = c.sw.law == material_law::flux_flow ? 1.0 : r.N;
    const double s = vol * std::sqrt(e2 / j2);
    const double jd = J[0] * d[0] + J[1] * d[1] + J[2] * d[2];
    return s * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + (n - 1) * jd * jd / j2);
}

// E = dU/dJ of a cell: for the power law of an odd exponent n (n = 25, the
// usual one) by squaring, as the sector search forms U, else by the law.
void law_E(solver_model& c, int cell, const double* J, double* E) {
    const cell_state& r = c.fld.cells[static_cast<std::size_t>(cell)];
    const double half = (r.N - 1) / 2;
    if (is_power_law(c.sw.law) && half >= 0 && half <= 64 && half == std::floor(half)) {
        const double j2 = J[0] * J[0] + J[1] * J[1] + J[2] * J[2];
        if (!(j2 > 0)) {
            E[0] = E[1] = E[2] = 0;
            return;
        }
        // Ec (|J|/Jc)^n J/|J| = Ec/Jc (J^2/Jc^2)^((n-1)/2) J.
        const double e =
            std::min(1e300, c.Ec / r.Jc * ej_law_detail::pow_int(j2 / (r.Jc * r.Jc), static_cast<int>(half)));
        for (int q = 0; q < 3; ++q) E[q] = e * J[q];
        return;
    }
    c.electric_field(J, cell, r.N, r.Jc, r.B, E);
}

// The gradient of the functional over dT, summed over blocks of 2^l edges
// along each axis (l = 1, 2, ... while a block fits the grid twice; from
// l = 0 for the conjugate moves), over the block's curvature, and spread
// back over the block (block_jacobi): the correction of the
// long wavelengths that the 3-cell sectors hand on slowly. p is its negative.
void accelerated_sweeps::multilevel_direction(solver_model& c, const layout& L) {
    const int threads = c.threads;
    // The cells' dU/dJ (E of the law) and dissipation stiffness.
    std::vector<double>& E = cellD_;
    E.resize(3 * static_cast<std::size_t>(c.ncells));
    K_.resize(6 * static_cast<std::size_t>(c.ncells));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int cell = 0; cell < c.ncells; ++cell) {
        double J[3];
        c.interJ_cell(cell, J);
        double* e = &E[3 * static_cast<std::size_t>(cell)];
        law_E(c, cell, J, e);
        if (frozen_) continue;
        double K[6];
        cell_stiffness(c, cell, J, e, K);
        float* k = &K_[6 * static_cast<std::size_t>(cell)];
        for (int q = 0; q < 6; ++q) k[q] = static_cast<float>(K[q]);
    }
    // The gradient over the surface currents dJ, per family (0 X, 1 Y, 2 Z).
    std::vector<double>* gs = ddA_;
    const int ncell[3] = {c.ncx, c.ncy, c.ncz};
    for (int f = 0; f < 3; ++f) {
        if (ncell[f] == 1) {
            gs[f].clear();
            continue;
        }
        const std::vector<surface_rec>& sur = c.surfaces[f];
        const std::vector<surface_state>& val = c.fld.surfaces[f];
        const int n = static_cast<int>(sur.size());
        gs[f].assign(static_cast<std::size_t>(n), 0.0);
        double* g = gs[f].data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int s = 0; s < n; ++s) {
            const surface_rec& r = sur[s];
            const surface_state& rv = val[s];
            const double pot = f == 1 ? rv.dAs + rv.dAa : rv.dAa;
            double v = r.V * (rv.dA + pot) / c.dt;
            int ijk[3] = {r.i, r.j, r.k};
            for (int side = -1; side <= 0; ++side) {
                int q[3] = {ijk[0], ijk[1], ijk[2]};
                q[f] += side;
                if (q[f] < 0 || q[f] >= ncell[f]) continue;
                const int cell = c.icell(q[0], q[1], q[2]);
                v += c.cells[cell].vol * 0.5 * E[3 * static_cast<std::size_t>(cell) + f] / 1.0;
            }
            g[s] = v;
        }
    }
    // Over the edges, then blockwise.
    std::vector<double>& ge = ge_;
    ge.assign(static_cast<std::size_t>(L.nedges), 0.0);
    std::vector<int> fams;
    for (auto* fam : L.edges) fams.push_back(fam == &c.edges[0] ? 0 : fam == &c.edges[1] ? 1 : 2);
    std::int64_t base = 0;
    for (std::size_t a = 0; a < L.edges.size(); ++a) {
        const int fam = fams[a];
        const std::vector<edge_rec>& ed = *L.edges[a];
        const int n = static_cast<int>(ed.size());
        double* g = ge.data() + base;
        const std::vector<surface_rec>* sf[2] = {kSurFamily[fam][0] == 0   ? &c.surfaces[0]
                                                 : kSurFamily[fam][0] == 1 ? &c.surfaces[1]
                                                                           : &c.surfaces[2],
                                                 kSurFamily[fam][1] == 0   ? &c.surfaces[0]
                                                 : kSurFamily[fam][1] == 1 ? &c.surfaces[1]
                                                                           : &c.surfaces[2]};
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int q = 0; q < n; ++q) {
            const edge_rec& e = ed[q];
            if (!inner_edge(c, fam, e)) continue;
            double v = 0;
            for (int u = 0; u < 4; ++u) {
                const int sfam = kSurFamily[fam][u / 2];
                if (gs[sfam].empty()) continue;
                const double S = (*sf[u / 2])[static_cast<std::size_t>(e.sur[u])].S;
                const double d = e.len / S;
                v += (kPositive[fam][u] ? d : -d) * gs[sfam][static_cast<std::size_t>(e.sur[u])];
            }
            g[q] = v;
        }
        base += n;
    }
    block_jacobi(c, L, fams, ge);
}

// The Hessian of the magnetic part along a unit move of one block (level l,
// family fam) in the middle of the grid, times dt: sum_s V dJ (M dJ). The
// grid is uniform (mesh 1), so every block away from the faces has the
// same; made once per block size and family with one dA rebuild, the state
// put back as it was.
double accelerated_sweeps::block_magnetic(solver_model& c, const layout& L, int l, int fam) {
    const int key = 3 * l + fam;
    if (static_cast<int>(mag_.size()) <= key) mag_.resize(static_cast<std::size_t>(key + 1), -1);
    if (mag_[key] >= 0) return mag_[key];
    const int nf = static_cast<int>(L.surfaces.size());
    std::vector<double>* J0 = ddJ_;
    std::vector<double>* A0 = dA0_;
    for (int f = 0; f < nf; ++f) {
        J0[f].clear();
        A0[f].clear();
        for (const surface_state& r : *L.surface_values[f]) {
            J0[f].push_back(r.dJ);
            A0[f].push_back(r.dA);
        }
    }
    const int B[3] = {(c.ncx / 2) >> l, (c.ncy / 2) >> l, (c.ncz / 2) >> l};
    std::int64_t base = 0;
    for (std::size_t a = 0; a < L.edges.size(); ++a) {
        const int f = L.edges[a] == &c.edges[0] ? 0 : L.edges[a] == &c.edges[1] ? 1 : 2;
        const std::vector<edge_rec>& ed = *L.edges[a];
        std::vector<edge_state>& ev = *L.edge_values[a];
        for (std::size_t q = 0; q < ed.size(); ++q) {
            const edge_rec& e = ed[q];
            ev[q].dT = f == fam && inner_edge(c, f, e) && (e.i >> l) == B[0] &&
                               (e.j >> l) == B[1] && (e.k >> l) == B[2]
                           ? 1.0
                           : 0.0;
        }
        base += static_cast<std::int64_t>(L.edges[a]->size());
    }
    c.remake_dJ_from_dT();
    c.rebuild_dA_for_group(2);
    double h = 0;
    for (int f = 0; f < nf; ++f) {
        const std::vector<surface_rec>& sur = *L.surfaces[f];
        const std::vector<surface_state>& val = *L.surface_values[f];
        for (std::size_t q = 0; q < sur.size(); ++q) h += sur[q].V * val[q].dJ * val[q].dA;
    }
    L.for_edges(c.threads, [&](edge_state& e, std::int64_t q) { e.dT = G_[q]; });
    for (int f = 0; f < nf; ++f) {
        auto& sur = *L.surface_values[f];
        for (std::size_t q = 0; q < sur.size(); ++q) {
            sur[q].dJ = J0[f][q];
            sur[q].dA = A0[f][q];
        }
    }
    mag_[key] = h;
    return h;
}

// For every block of 2^l edges of a family along each axis (l = 1, 2, ...
// while two blocks fit along the shortest axis): the move uniform over the
// block that minimises the functional's quadratic model along it, -g_B /
// H_BB (the summed gradient over the block's own curvature: the cells'
// dissipation stiffness over the block's rim of current, and the magnetic
// self term). The moves of all blocks and levels are added into p. The
// conjugate moves start from single edges (l = 0).
//
// The longest run of cells across a block that block_jacobi takes.
constexpr int kMaxSpan = 1026;

void accelerated_sweeps::block_jacobi(solver_model& c, const layout& L, const std::vector<int>& fams,
                                      const std::vector<double>& ge) {
    const int threads = c.threads;
    const std::vector<float>& K = K_;
    const int ncell[3] = {c.ncx, c.ncy, c.ncz};
    int nmin = 1 << 20;
    for (int d = 0; d < 3; ++d)
        if (ncell[d] > 1) nmin = std::min(nmin, ncell[d]);
    std::int64_t base = 0;
    for (std::size_t a = 0; a < L.edges.size(); ++a) {
        const int fam = fams[a];
        const std::vector<edge_rec>& ed = *L.edges[a];
        const double* g = ge.data() + base;
        double* p = p_.data() + base;
        // Index ranges of the family's edges: cells along its own axis,
        // nodes across.
        int len[3];
        for (int d = 0; d < 3; ++d) len[d] = d == fam ? ncell[d] : ncell[d] + 1;
        auto edge_index = [&](int i, int j, int k) {
            return c.edge_index(fam, i, j, k);
        };
        // The current change in a cell per unit move of each of its four
        // edges of the family (corner u: bit t the offset along the t-th
        // axis across), the same in every cell of the uniform grid.
        double rim[4][3] = {};
        {
            const int mid[3] = {ncell[0] / 2, ncell[1] / 2, ncell[2] / 2};
            for (int u = 0; u < 4; ++u) {
                int ei[3];
                int t = 0;
                for (int d = 0; d < 3; ++d) ei[d] = d == fam ? mid[d] : mid[d] + ((u >> t++) & 1);
                const edge_rec& e = ed[edge_index(ei[0], ei[1], ei[2])];
                for (int q = 0; q < 4; ++q) {
                    const int sf = kSurFamily[fam][q / 2];
                    const std::vector<surface_rec>& sur = c.surfaces[sf];
                    const surface_rec& r = sur[static_cast<std::size_t>(e.sur[q])];
                    const int rr[3] = {r.i, r.j, r.k};
                    bool face = true;
                    for (int d = 0; d < 3; ++d)
                        face = face && (d == sf ? (rr[d] == mid[d] || rr[d] == mid[d] + 1)
                                                : rr[d] == mid[d]);
                    if (!face) continue;
                    const double v = 0.5 * e.len / r.S;
                    rim[u][sf] += kPositive[fam][q] ? v : -v;
                }
            }
        }
        // The two axes across the family, and whether its rim currents
        // cancel to the bit round a cell.
        const int across[2] = {fam == 0 ? 1 : 0, fam == 2 ? 1 : 2};
        bool closed_rim = true;
        for (int d = 0; d < 3; ++d)
            closed_rim = closed_rim && rim[0][d] + rim[1][d] + rim[2][d] + rim[3][d] == 0;
        for (int l = depth_ == -2 ? 0 : 1; (2 << l) <= nmin && (1 << l) + 2 <= kMaxSpan; ++l) {
            const double Hm = block_magnetic(c, L, l, fam) / c.dt;
            int nb[3];
            for (int d = 0; d < 3; ++d) nb[d] = ((len[d] - 1) >> l) + 1;
            const int blocks = nb[0] * nb[1] * nb[2];
            const int bs = 1 << l;
            std::vector<double> coef(static_cast<std::size_t>(blocks), 0.0);
            const std::size_t lz = static_cast<std::size_t>(l);
            if (curv_[a].size() <= lz) curv_[a].resize(lz + 1);
            std::vector<float>& curv = curv_[a][lz];
            const bool reuse = frozen_ && curv.size() == static_cast<std::size_t>(blocks);
            if (!reuse) curv.assign(static_cast<std::size_t>(blocks), 0.0);
#pragma omp parallel for schedule(dynamic, 16) num_threads(threads)
            for (int b = 0; b < blocks; ++b) {
                const int B[3] = {b % nb[0], (b / nb[0]) % nb[1], b / (nb[0] * nb[1])};
                int lo[3], hi[3];
                for (int d = 0; d < 3; ++d) {
                    lo[d] = B[d] * bs;
                    hi[d] = std::min(len[d] - 1, lo[d] + bs - 1);
                }
                double gB = 0;
                bool any = false;
                for (int k = lo[2]; k <= hi[2]; ++k)
                    for (int j = lo[1]; j <= hi[1]; ++j)
                        for (int i = lo[0]; i <= hi[0]; ++i) {
                            const int e = edge_index(i, j, k);
                            if (!inner_edge(c, fam, ed[e])) continue;
                            gB += g[e];
                            any = true;
                        }
                if (!any) continue;
                if (reuse) {
                    const double H = curv[static_cast<std::size_t>(b)];
                    if (H > 0 && gB != 0) coef[static_cast<std::size_t>(b)] = -gB / H;
                    continue;
                }
                // The cells whose current the block's move changes: along the
                // family's axis its own cells, across one more below.
                int clo[3], chi[3];
                for (int d = 0; d < 3; ++d) {
                    clo[d] = d == fam ? lo[d] : std::max(0, lo[d] - 1);
                    chi[d] = d == fam ? hi[d] : std::min(ncell[d] - 1, hi[d]);
                }
                // Per cell across the family, bit q: its edge at offset q is
                // one of the block's moving edges.
                unsigned char flags[2][kMaxSpan];
                for (int t = 0; t < 2; ++t) {
                    const int d = across[t];
                    for (int x = clo[d]; x <= chi[d]; ++x) {
                        unsigned f = 0;
                        for (int q = 0; q < 2; ++q) {
                            const int ei = x + q;
                            if (ei >= lo[d] && ei <= hi[d] &&
                                (ncell[d] == 1 || (ei > 0 && ei < ncell[d])))
                                f |= 1u << q;
                        }
                        flags[t][x - clo[d]] = static_cast<unsigned char>(f);
                    }
                }
                double HU = 0;
                for (int ck = clo[2]; ck <= chi[2]; ++ck)
                    for (int cj = clo[1]; cj <= chi[1]; ++cj)
                        for (int ci = clo[0]; ci <= chi[0]; ++ci) {
                            const int cc[3] = {ci, cj, ck};
                            const unsigned f0 = flags[0][cc[across[0]] - clo[across[0]]];
                            const unsigned f1 = flags[1][cc[across[1]] - clo[across[1]]];
                            // All four edges move alike: no current change.
                            if (f0 == 3 && f1 == 3 && closed_rim) continue;
                            double dJ[3] = {0, 0, 0};
                            for (int u = 0; u < 4; ++u) {
                                if (!((f0 >> (u & 1)) & 1u) || !((f1 >> (u >> 1)) & 1u)) continue;
                                for (int d = 0; d < 3; ++d) dJ[d] += rim[u][d];
                            }
                            const float* k6 =
                                &K[6 * static_cast<std::size_t>(c.icell(ci, cj, ck))];
                            HU += k6[0] * dJ[0] * dJ[0] + k6[1] * dJ[1] * dJ[1] +
                                  k6[2] * dJ[2] * dJ[2] +
                                  2 * (k6[3] * dJ[0] * dJ[1] + k6[4] * dJ[0] * dJ[2] +
                                       k6[5] * dJ[1] * dJ[2]);
                        }
                const float H = static_cast<float>(HU + Hm);
                curv[static_cast<std::size_t>(b)] = H;
                if (H > 0 && gB != 0) coef[static_cast<std::size_t>(b)] = -gB / H;
            }
            const int n = static_cast<int>(ed.size());
#pragma omp parallel for schedule(static) num_threads(threads)
            for (int q = 0; q < n; ++q) {
                const edge_rec& e = ed[q];
                if (!inner_edge(c, fam, e)) continue;
                p[q] += coef[static_cast<std::size_t>((e.i >> l) +
                                                      nb[0] * ((e.j >> l) + nb[1] * (e.k >> l)))];
            }
        }
        base += static_cast<std::int64_t>(ed.size());
    }
}

// The move G + a p with the a in [0, a_max] that minimises the functional,
// kept when it lowers it.
bool accelerated_sweeps::line_move(solver_model& c, const layout& L) {
    const int nf = static_cast<int>(L.surfaces.size());
    const int threads = c.threads;
    for (int f = 0; f < nf; ++f) {
        const surface_state* r = L.surface_values[f]->data();
        const std::int64_t n = static_cast<std::int64_t>(L.surface_values[f]->size());
        ddJ_[f].resize(static_cast<std::size_t>(n));
        dA0_[f].resize(static_cast<std::size_t>(n));
        double* J0 = ddJ_[f].data();
        double* A0 = dA0_[f].data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (std::int64_t q = 0; q < n; ++q) {
            J0[q] = r[q].dJ;
            A0[q] = r[q].dA;
        }
    }
    // The change of dJ and dA per unit length: from the state at a = 1, the
    // change of dJ in place of dJ before it. The surfaces keep dJ at a = 1
    // through the search (the cells' current at a is that at 1 plus a - 1
    // changes), dA goes back to a = 0.
    const double* G = G_.data();
    const double* p = p_.data();
    L.for_edges(threads, [&](edge_state& e, std::int64_t q) { e.dT = G[q] + p[q]; });
    c.remake_dJ_from_dT();
    c.rebuild_dA_for_group(2);
    double a1 = 0, a2 = 0;
    for (int f = 0; f < nf; ++f) {
        auto& s = *L.surface_values[f];
        ddA_[f].resize(s.size());
        surface_state* r = s.data();
        const std::int64_t n = static_cast<std::int64_t>(s.size());
        double* dJd = ddJ_[f].data();
        double* dAd = ddA_[f].data();
        const double* A0 = dA0_[f].data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (std::int64_t q = 0; q < n; ++q) {
            dJd[q] = r[q].dJ - dJd[q];
            dAd[q] = r[q].dA - A0[q];
            r[q].dA = A0[q];
        }
    }
    for (int f = 0; f < nf; ++f) {
        auto& s = *L.surface_values[f];
        const bool y = L.surface_family[f] == 1;
        const surface_state* r = s.data();
        const surface_rec* g = L.surfaces[f]->data();
        const double* dJ = ddJ_[f].data();
        const double* dA = ddA_[f].data();
        const double* A0 = dA0_[f].data();
        a1 += ordered_sum(static_cast<std::int64_t>(s.size()), threads, [&](std::int64_t q) {
            const double pot = y ? r[q].dAs + r[q].dAa : r[q].dAa;
            return g[q].V * dJ[q] * (A0[q] + pot);
        });
        a2 += ordered_sum(static_cast<std::int64_t>(s.size()), threads,
                          [&](std::int64_t q) { return g[q].V * dJ[q] * dA[q] / 2; });
    }
    a1 /= c.dt;
    a2 /= c.dt;
    // The change of the cells' current per unit length (their current at
    // a = 1 is interJ_cell's, made where it is needed).
    const int nc = c.ncells;
    cellD_.assign(3 * static_cast<std::size_t>(nc), 0.0);
    {
        double* D = cellD_.data();
        const bool sx = c.ncx != 1, sy = c.ncy != 1, sz = c.ncz != 1;
        int fx = -1, fy = -1, fz = -1;
        for (int f = 0; f < nf; ++f) {
            if (L.surface_family[f] == 0) fx = f;
            if (L.surface_family[f] == 1) fy = f;
            if (L.surface_family[f] == 2) fz = f;
        }
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int cell = 0; cell < nc; ++cell) {
            const cell_rec& r = c.cells[cell];
            if (sx)
                D[3 * cell] = 0.5 * (ddJ_[fx][c.surface_index(0, r.i, r.j, r.k)] +
                                     ddJ_[fx][c.surface_index(0, r.i + 1, r.j, r.k)]);
            if (sy)
                D[3 * cell + 1] = 0.5 * (ddJ_[fy][c.surface_index(1, r.i, r.j, r.k)] +
                                         ddJ_[fy][c.surface_index(1, r.i, r.j + 1, r.k)]);
            if (sz)
                D[3 * cell + 2] = 0.5 * (ddJ_[fz][c.surface_index(2, r.i, r.j, r.k)] +
                                         ddJ_[fz][c.surface_index(2, r.i, r.j, r.k + 1)]);
        }
    }
    auto dissipation = [&](double a) {
        const double* D = cellD_.data();
        return ordered_sum(nc, threads, [&](std::int64_t cell) {
            double J[3];
            c.interJ_cell(static_cast<int>(cell), J);
            const double b = a - 1;
            const double Ja[3] = {J[0] + b * D[3 * cell], J[1] + b * D[3 * cell + 1],
                                  J[2] + b * D[3 * cell + 2]};
            const cell_state& r = c.fld.cells[static_cast<std::size_t>(cell)];
            const double vol = c.cells[static_cast<std::size_t>(cell)].vol;
            return vol * c.cell_dissipation(Ja, r.Jc, r.B, r.N, static_cast<int>(cell));
        });
    };
    const double U0 = dissipation(0);
    // phi(a): the change of the functional by the move of length a.
    auto phi = [&](double a) { return a1 * a + a2 * a * a + (dissipation(a) - U0); };

    // The slope and curvature of phi at a: the magnetic part exactly, the
    // dissipation from E and the stiffness of every cell.
    auto slope = [&](double a, double& d1, double& d2) {
        const double* D = cellD_.data();
        double both[2];
        ordered_sums2(nc, threads, both, [&](std::int64_t cell, double& s1, double& s2) {
            const double* d = D + 3 * cell;
            if (d[0] == 0 && d[1] == 0 && d[2] == 0) return;
            double J[3];
            c.interJ_cell(static_cast<int>(cell), J);
            const double b = a - 1;
            const double Ja[3] = {J[0] + b * d[0], J[1] + b * d[1], J[2] + b * d[2]};
            double E[3];
            law_E(c, static_cast<int>(cell), Ja, E);
            const double vol = c.cells[static_cast<std::size_t>(cell)].vol;
            s1 += vol * (E[0] * d[0] + E[1] * d[1] + E[2] * d[2]);
            s2 += stiffness_along(c, static_cast<int>(cell), Ja, E, d);
        });
        d1 = a1 + 2 * a2 * a + both[0];
        d2 = 2 * a2 + both[1];
    };
    // The minimum of the convex phi on [-1, a_max] by Newton's method kept
    // inside a bracket of the slope's sign change (bisection where a step
    // leaves it): the sweeps often overshoot along their own change, and
    // the minimum then lies behind G.
    constexpr double a_max = 16;
    double d1 = 0, d2 = 0;
    slope(0, d1, d2);
    double lo = d1 < 0 ? 0 : -1, hi = d1 < 0 ? a_max : 0;
    double a = d1 < 0 ? (depth_ < 0 ? 1 : std::min(1.0, -d1 / std::max(d2, 1e-300))) : -0.5;
    // The conjugate moves start where the last kept move ended, or at the
    // Newton step from a = 0 where that is shorter: their minimum lies at
    // 0.3 to 0.5 of the block moves' length (the block sizes' moves added
    // overshoot), and from a = 1 the search took 3.9 slope evaluations a
    // move, from here 2.8 (the 32^3 cube of bench_steps, first 3 steps).
    if (depth_ == -2 && d1 < 0)
        a = std::min(last_kept_a_ > 0 ? last_kept_a_ : 1.0, -d1 / std::max(d2, 1e-300));
    a = line_minimum(slope, a, lo, hi);
    const double fa = phi(a);
    last_a_ = a;
    last_gain_ = -fa;
    // Rounding of the sums: a change below this share of the dissipation
    // is not trusted to be a decrease.
    const double trusted = 1e-12 * (std::fabs(U0) + std::fabs(a1));
    if (!(fa < -trusted)) {
        L.for_edges(threads, [&](edge_state& e, std::int64_t q) { e.dT = G[q]; });
        c.remake_dJ_from_dT();
        return false;
    }
    if (a > 0) last_kept_a_ = a;
    L.for_edges(threads, [&](edge_state& e, std::int64_t q) { e.dT = G[q] + a * p[q]; });
    c.remake_dJ_from_dT();
    for (int f = 0; f < nf; ++f) {
        surface_state* r = L.surface_values[f]->data();
        const std::int64_t n = static_cast<std::int64_t>(L.surface_values[f]->size());
        const double* A0 = dA0_[f].data();
        const double* dAd = ddA_[f].data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (std::int64_t q = 0; q < n; ++q) r[q].dA = A0[q] + a * dAd[q];
    }
    return true;
}

// The largest change of an edge by the move a p.
double largest_move(const std::vector<double>& p, double a) {
    double m = 0;
    for (double v : p) m = std::max(m, std::fabs(v));
    return m * std::fabs(a);
}

// The level's T step: the smallest of the carrying families'.
double level_step(const solver_model& c) {
    double h = 1e300;
    for (int a = 0; a < 3; ++a)
        if (c.carries_T(a)) h = std::min(h, c.htp[a]);
    return h;
}

// The minimisation of the functional over the whole of dT by a nonlinear
// conjugate gradient: from the state the sweep left, moves along the
// preconditioned gradient p = -B g of multilevel_direction (B the sum over
// the block sizes 1, 2, 4, ... of the block moves over the blocks' own
// curvature: an additive multilevel preconditioner whose coarse blocks
// carry the long wavelengths, with the magnetic part through the same FFT
// sums as the sweeps), each made conjugate to the last by the Polak-Ribiere
// rule (restarted when that is not downhill) and cut to the functional's
// minimum along it (line_move). Without the single edges the moves stay in
// the coarse blocks' span and leave the sweeps as much to do as before (on
// the 16^3 cube of bench_steps 52.7 sweeps a step against 55); with them
// the sweep after the moves mostly finds no step that lowers the
// functional. Ends when a move gains less than conjugate_rel_gain of the
// first one, or is not kept, or moves no edge by conjugate_step_share of the
// level's T step, or after conjugate_max_moves.
bool accelerated_sweeps::conjugate_moves(solver_model& c, const layout& L) {
    const std::size_t n = static_cast<std::size_t>(L.nedges);
    const std::int64_t nn = L.nedges;
    const int threads = c.threads;
    G_.resize(n);
    double* G = G_.data();
    L.for_edges(threads, [&](const edge_state& e, std::int64_t q) { G[q] = e.dT; });
    bool moved = false;
    double first_gain = 0, gz_prev = 0;
    for (int k = 0; k < conjugate_max_moves; ++k) {
        p_.assign(n, 0.0);
        frozen_ = k > 0 && !(last_a_ < conjugate_refresh_length);
        multilevel_direction(c, L);
        const double gz = -dot(ge_, p_, threads);
        if (!(gz > 0)) break;
        if (k > 0) {
            // Along p + beta d the slope is g.p + beta g.d; where that is not
            // downhill, a restart along p.
            const double beta = std::max(0.0, (gz + dot(p_, gprev_, threads)) / gz_prev);
            if (beta > 0 && -gz + beta * dot(ge_, dprev_, threads) < 0) {
                double* pp = p_.data();
                const double* d = dprev_.data();
#pragma omp parallel for schedule(static) num_threads(threads)
                for (std::int64_t q = 0; q < nn; ++q) pp[q] += beta * d[q];
            }
        }
        if (!line_move(c, L)) break;
        moved = true;
        {
            const double a = last_a_;
            const double* pp = p_.data();
#pragma omp parallel for schedule(static) num_threads(threads)
            for (std::int64_t q = 0; q < nn; ++q) G[q] += a * pp[q];
        }
        if (k == 0) first_gain = last_gain_;
        if (last_gain_ < conjugate_rel_gain * first_gain) break;
        if (largest_move(p_, last_a_) < conjugate_step_share * level_step(c)) break;
        gprev_ = ge_;
        dprev_ = p_;
        gz_prev = gz;
    }
    frozen_ = false;
    return moved;
}

bool accelerated_sweeps::between_sweeps(solver_model& c) {
    const layout L(c);
    if (depth_ == -2) return conjugate_moves(c, L);
    take_history(c, L);
    if (!direction(c, L)) return false;
    return line_move(c, L);
}

}  // namespace

namespace {

// Every edge of a family of the same length and every surface of a family
// of the same area (to rounding).
bool uniform_grid(const solver_model& c) {
    auto same = [](const auto& recs, auto value) {
        if (recs.empty()) return true;
        const double v0 = value(recs.front());
        for (const auto& r : recs)
            if (std::fabs(value(r) - v0) > 1e-9 * std::fabs(v0)) return false;
        return true;
    };
    auto len = [](const edge_rec& e) { return e.len; };
    auto area = [](const surface_rec& s) { return s.S; };
    return same(c.edges[0], len) && same(c.edges[1], len) && same(c.edges[2], len) &&
           same(c.surfaces[0], area) && same(c.surfaces[1], area) && same(c.surfaces[2], area);
}

// Whether the run has the whole-grid dA after every sector group that the
// accelerated methods need.
bool accelerated_run(const solver_model& c) {
    return c.sw.symmetry == sector_symmetry::shifted_groups && c.multipole != 1 &&
           !c.exact_open_faces() && c.sw.shape != sample_shape::open_block &&
           !c.ctx.options.reference;
}

}  // namespace

std::int64_t level_iteration_bytes(const std::string& name, const solver_model& c) {
    if (name == "sweeps" || !accelerated_run(c)) return 0;
    const std::int64_t ex = c.nedgex, ey = c.nedgey, ez = c.nedgez;
    const std::int64_t edges = ex + ey + ez, family = std::max(ex, std::max(ey, ez));
    const std::int64_t surfaces = static_cast<std::int64_t>(c.nsurx) + c.nsury + c.nsurz;
    const std::int64_t cells = c.ncells;
    const bool blocks = (name == "multilevel" || name == "conjugate") && c.sw.mesh == mesh_kind::uniform;
    // The line search: dA before the move, the changes of dJ and dA, and
    // the change of the cells' current.
    std::int64_t doubles = 3 * surfaces + 3 * cells;
    if (!blocks) {
        // dT after the sweep, its change, the direction; Anderson's history
        // of differences (two per kept change, one more while it is added)
        // and its last dT and change.
        const std::int64_t depth = name == "extrapolate" ? 0 : 4;
        doubles += (3 + (depth > 0 ? 2 + 2 * (depth + 1) : 0)) * edges;
    } else {
        // dT, the direction and the gradient (and, conjugate, those of the
        // last move); a family's block coefficients; in single precision
        // (half a double) the blocks' curvature of every size (from single
        // edges: 8/7 of the edges) and the cells' stiffness.
        const bool conjugate = name == "conjugate";
        doubles += (conjugate ? 5 : 4) * edges + family +
                   ((conjugate ? 8 * edges / 7 : edges / 7) + 6 * cells) / 2;
    }
    return doubles * static_cast<std::int64_t>(sizeof(double));
}

std::vector<std::string> level_iteration_names() {
    return {"sweeps", "extrapolate", "anderson", "multilevel", "conjugate"};
}

std::unique_ptr<level_iteration> make_level_iteration(const std::string& name,
                                                      const solver_model& c) {
    const std::vector<std::string> names = level_iteration_names();
    const bool known = std::find(names.begin(), names.end(), name) != names.end();
    if (!known)
        throw std::invalid_argument(
            "level iteration \"" + name +
            "\": expected sweeps, extrapolate, anderson, multilevel or conjugate");
    if (name == "sweeps" || !accelerated_run(c)) return std::make_unique<plain_sweeps>();
    // The block moves take one cell's geometry for all: a graded grid
    // gets the Anderson mixing instead.
    const bool blocks = name == "multilevel" || name == "conjugate";
    if (blocks && !uniform_grid(c)) return std::make_unique<accelerated_sweeps>(4);
    return std::make_unique<accelerated_sweeps>(name == "anderson"     ? 4
                                                : name == "multilevel" ? -1
                                                : name == "conjugate"  ? -2
                                                                       : 0);
}
