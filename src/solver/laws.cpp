// The E-J relation of every cell, as a dissipation function U(J) (what the
// minimisation lowers) and as the electric field E(J) (loss and output), and
// the dissipation change of one trial step on an edge.
#include <cmath>

#include "solver/solver_model.h"
#include "kernels/vec.h"
#include "solver/ej_law.h"

double solver_model::cell_dissipation(const double* J, double Jc_, const double* B, double n, int cell) {
    return law.U(law_args{J, Jc_, n, B}, fld.cells[cell].Jcpar);
}

void solver_model::electric_field(const double* J, int /*cell*/, double n, double Jc_, const double* B,
                         double* E) const {
    law.E(law_args{J, Jc_, n, B}, E);
}

void solver_model::choose_law() {
    law_constants k;
    k.Ec = Ec;
    k.Jc = Jc;
    k.B0 = B0;
    k.alpha = alpha;
    k.Jcpa = Jcpa;
    k.Jcpe = Jcpe;
    k.Upe = Upe;
    k.Nh = Nh;
    k.rhoff = rhoff;
    k.reference = ctx.options.reference;
    law = make_ej_law(sw.law, k);
}

double solver_model::U(int cell) {
    double J[3];
    interJ_cell(cell, J);
    const cell_state& c = fld.cells[cell];
    return cell_dissipation(J, c.Jc, c.B, c.N, cell);
}

bool solver_model::exact_open_faces() const {
    return sw.shape == sample_shape::open_block && cube == 1 && !ctx.options.reference;
}

// On the open faces y = 0 and y = Ly of shape 5 two of the four cells of a
// Z- or X-edge lie outside the grid and are left alone.
void sector_minimiser::refresh_U_around(solver_model& c, int axis, int edge) const {
    const edge_rec& e = c.edges[axis][edge];
    if (axis == 1) {
        for (int q = 0; q < 4; ++q) c.fld.cells[e.cell[q]].U = c.U(e.cell[q]);
        return;
    }
    const bool y0 = c.sw.shape == sample_shape::open_block && e.j == 0,
               y1 = c.sw.shape == sample_shape::open_block && e.j == c.ncy;
    // Z-edge: cells c1 (i,j-1), c2 (i,j), c3 (i-1,j), c4 (i-1,j-1);
    // X-edge: cells c1 (j,k-1), c2 (j,k), c3 (j-1,k), c4 (j-1,k-1)
    const bool in[4] = {axis == 2 ? !y0 : !y1, !y1, axis == 2 ? !y1 : !y0, !y0};
    for (int q = 0; q < 4; ++q)
        if (in[q]) c.fld.cells[e.cell[q]].U = c.U(e.cell[q]);
}

namespace {

// The change of dissipation of a cell (its volume times U) were its current
// density J.
double dissipation_change(solver_model& m, int cell, const double* J) {
    const cell_state& c = m.fld.cells[cell];
    return (m.cell_dissipation(J, c.Jc, c.B, c.N, cell) - c.U) * m.cells[cell].vol;
}

}  // namespace

namespace {

// The cells of an edge's trial step and the two face changes each gets: a
// cell's current is the mean of its two faces along each axis, so a trial
// adds half the change of each of its two faces among the edge's surfaces,
// along axes ax and bx. Slot q takes the changes d[a[q]] and d[b[q]]. On the
// open faces y = 0 and y = Ly of shape 5 only two cells lie in the grid
// (slots `half`); the reference method lets each stand for its periodic
// partner (twice their sum), a bulk tape takes their change once, the
// change the update makes (exact_open_faces).
struct ue_plan {
    int ax, bx;
    int a[4], b[4];
    int half[2];
    bool open;      // only the cells `half` lie in the grid
    double weight;  // of their sum: 2, or 1 for the exact change
};

// Z-edge: cells c1 (i,j-1), c2 (i,j), c3 (i-1,j), c4 (i-1,j-1); X-edge: c1
// (j,k-1), c2 (j,k), c3 (j-1,k), c4 (j-1,k-1); Y-edge: c1 (i,k-1), c2 (i,k),
// c3 (i-1,k), c4 (i-1,k-1). Faces: d1, d2 along ax, d3, d4 along bx.
ue_plan plan_of(const solver_model& c, int family, const edge_rec& e) {
    const bool y0 = c.sw.shape == sample_shape::open_block && e.j == 0,
               y1 = c.sw.shape == sample_shape::open_block && e.j == c.ncy;
    const double w = y0 || y1 ? (c.exact_open_faces() ? 1 : 2) : 0;
    if (family == 2)
        return {0, 1, {0, 1, 1, 0}, {2, 2, 3, 3}, {y0 ? 1 : 0, y0 ? 2 : 3}, y0 || y1, w};
    if (family == 0)
        return {1, 2, {0, 1, 1, 0}, {3, 3, 2, 2}, {y0 ? 0 : 2, y0 ? 1 : 3}, y0 || y1, w};
    return {0, 2, {0, 1, 1, 0}, {2, 2, 3, 3}, {0, 0}, false, 0};
}

// Whether slot q's cell lies in the grid.
bool in_grid(const ue_plan& p, int q) { return !p.open || q == p.half[0] || q == p.half[1]; }

// Slot q's term of the trial d: the dissipation change of its cell at the
// present current J plus half of each of its two face changes.
double slot_term(solver_model& c, const edge_rec& e, const ue_plan& p, int q, const double* J,
                 const double* d) {
    double Jt[3] = {J[0], J[1], J[2]};
    Jt[p.ax] += d[p.a[q]] / 2;
    Jt[p.bx] += d[p.b[q]] / 2;
    return dissipation_change(c, e.cell[q], Jt);
}

// The dissipation change from the slots' terms, summed in slot order.
double slot_sum(const ue_plan& p, const double* l) {
    if (p.open) return p.weight * (l[p.half[0]] + l[p.half[1]]);
    return l[0] + l[1] + l[2] + l[3];
}

// Dissipation change of the trial d over the plan's cells, whose present
// currents are J[q].
double ue_sum(solver_model& c, const edge_rec& e, const ue_plan& p, const double (*J)[3],
              const double* d) {
    double l[4] = {0, 0, 0, 0};
    for (int q = 0; q < 4; ++q)
        if (in_grid(p, q)) l[q] = slot_term(c, e, p, q, J[q], d);
    return slot_sum(p, l);
}

// The present currents of the plan's cells in the grid.
void plan_currents(const solver_model& c, const edge_rec& e, const ue_plan& p, double (*J)[3]) {
    for (int q = 0; q < 4; ++q) {
        if (in_grid(p, q))
            c.interJ_cell(e.cell[q], J[q]);
        else
            J[q][0] = J[q][1] = J[q][2] = 0;
    }
}

const edge_rec& edge_of(const solver_model& c, int family, int edge) {
    const std::vector<edge_rec>& v = c.edges[family];
    return v[static_cast<std::size_t>(edge)];
}

}  // namespace

double sector_minimiser::Ue(solver_model& c, int family, int edge, const double* d) const {
    const edge_rec& e = edge_of(c, family, edge);
    const ue_plan p = plan_of(c, family, e);
    double J[4][3];
    plan_currents(c, e, p, J);
    return ue_sum(c, e, p, J, d);
}

unsigned sector_minimiser::Ue_slot_mask(const solver_model& c, int family, int edge) const {
    const ue_plan p = plan_of(c, family, edge_of(c, family, edge));
    unsigned mask = 0;
    for (int q = 0; q < 4; ++q)
        if (in_grid(p, q)) mask |= 1u << q;
    return mask;
}

void sector_minimiser::Ue_slots(solver_model& c, int family, int edge, const double* dp,
                                const double* dn, unsigned mask, double* lp, double* ln,
                                double& up, double& un) const {
    const edge_rec& e = edge_of(c, family, edge);
    const ue_plan p = plan_of(c, family, e);
    for (int q = 0; q < 4; ++q) {
        if (!((mask >> q) & 1u)) continue;
        double J[3];
        c.interJ_cell(e.cell[q], J);
        lp[q] = slot_term(c, e, p, q, J, dp);
        ln[q] = slot_term(c, e, p, q, J, dn);
    }
    up = slot_sum(p, lp);
    un = slot_sum(p, ln);
}

void solver_model::refresh_U() {
    const int nc = ncells;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int c = 0; c < nc; ++c) fld.cells[c].U = U(c);
}

void solver_model::refresh_trial_U() {
    const index_window& w = minimiser.trials.version.window();
    const int first = static_cast<int>(w.first), last = static_cast<int>(w.first + w.count);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int c = first; c < last; ++c) fld.cells[c].U = U(c);
}
