// The E-J relation of every cell, as a dissipation function U(J) (what the
// minimisation lowers) and as the electric field E(J) (loss and output), and
// the dissipation change of one trial step on an edge.
#include <cmath>

#include "driver/class_cube.h"
#include "kernels/vec.h"

namespace {

// Field magnitude at which the anisotropic law has fully passed from its
// zero-field to its in-field critical current densities.
constexpr double aniso_ramp = 0.001;
// Below this |B| the field gives no direction.
constexpr double no_direction = 1e-10;
// Cap of the power-law field: beyond it the pow() result is meaningless.
constexpr double e_cap = 1e300;

}  // namespace

double class_cube::xdiss_UJ(const double* J, double Jc_, const double* B, double n, int cell) {
    const double modJ = vec_mod(J);
    if (rel < 4) return Ec * Jc_ / (n + 1) * std::pow(modJ / Jc_, n + 1);
    if (rel == 4) {
        const double modB = vec_mod(B);
        double Jcpar_ = Jcpa;
        if (modB <= aniso_ramp) Jcpar_ = Jcpe - (Jcpe - Jcpa) * modB / aniso_ramp;
        cells[cell].Jcpar = Jcpar_;
        if (modB < no_direction) return Upe * std::pow(modJ / Jcpar_, 2 * Nh);
        const double par = vec_dot(J, B) / Jcpar_;
        const double perp = vec_rot1(J, B) / Jcpe;
        return Upe * std::pow((par * par + perp * perp) / (modB * modB), Nh);
    }
    if (rel == 5) {
        if (modJ < Jc_) return 0;
        return rhoff * (modJ * modJ - Jc_ * Jc_) / 2;
    }
    return 0;
}

void class_cube::ES_EJ(const double* J, int /*cell*/, double n, double Jc_, const double* B,
                       double* E) const {
    const double modJ = vec_mod(J);
    if (rel < 4) {
        if (modJ == 0) {
            vec_cpy(E, vzero);
            return;
        }
        double e = Ec * std::pow(modJ / Jc_, n);
        if (e > e_cap) e = e_cap;
        vec_scale1(J, e / modJ, E);
        return;
    }
    if (rel == 4) {
        if (modJ == 0) {
            vec_cpy(E, vzero);
            return;
        }
        const double modB = vec_mod(B);
        double X = Jcpe;
        if (modB <= aniso_ramp) X = Jcpa - (Jcpa - Jcpe) * modB / aniso_ramp;
        double p = 0, q = modJ, b[3] = {0, 0, 0};
        if (!(modB < no_direction)) {
            // Signed projection: J - b*p is then the part of J normal to B
            // for either sign of J.B, and E is the gradient of U.
            p = vec_dot(J, B) / modB;
            q = vec_rot1(J, B) / modB;
            vec_divi(B, modB, b);
        }
        const double F =
            2 * Nh * Upe * std::pow((p / Jcpa) * (p / Jcpa) + (q / X) * (q / X), Nh - 1);
        for (int c = 0; c < 3; ++c)
            E[c] = F * (b[c] * p / (Jcpa * Jcpa) + (J[c] - b[c] * p) / (X * X));
        return;
    }
    if (rel == 5) {
        if (modJ < Jc_)
            vec_cpy(E, vzero);
        else
            vec_scale1(J, rhoff, E);
    }
}

double class_cube::L3(int cell, const double* J) {
    cell_rec& c = cells[cell];
    return (xdiss_UJ(J, c.Jc, c.B, c.N, cell) - c.U) * c.vol;
}

double class_cube::U(int cell) {
    double J[3];
    interJ_cell(cell, J);
    const cell_rec& c = cells[cell];
    return xdiss_UJ(J, c.Jc, c.B, c.N, cell);
}

// On the open faces y = 0 and y = Ly of shape 5 two of the four cells of a
// Z- or X-edge lie outside the grid and are left alone.
void class_cube::U_dTz(int edge) {
    const edge_rec& e = edgesZ[edge];
    const bool y0 = shape == 5 && e.j == 0, y1 = shape == 5 && e.j == ncy;
    // cells c1 (i,j-1), c2 (i,j), c3 (i-1,j), c4 (i-1,j-1)
    if (!y0) cells[e.cell[0]].U = U(e.cell[0]);
    if (!y1) cells[e.cell[1]].U = U(e.cell[1]);
    if (!y1) cells[e.cell[2]].U = U(e.cell[2]);
    if (!y0) cells[e.cell[3]].U = U(e.cell[3]);
}

void class_cube::U_dTx(int edge) {
    const edge_rec& e = edgesX[edge];
    const bool y0 = shape == 5 && e.j == 0, y1 = shape == 5 && e.j == ncy;
    // cells c1 (j,k-1), c2 (j,k), c3 (j-1,k), c4 (j-1,k-1)
    if (!y1) cells[e.cell[0]].U = U(e.cell[0]);
    if (!y1) cells[e.cell[1]].U = U(e.cell[1]);
    if (!y0) cells[e.cell[2]].U = U(e.cell[2]);
    if (!y0) cells[e.cell[3]].U = U(e.cell[3]);
}

void class_cube::U_dTy(int edge) {
    const edge_rec& e = edgesY[edge];
    for (int q = 0; q < 4; ++q) cells[e.cell[q]].U = U(e.cell[q]);
}

namespace {

// Trial current of a cell: its present current plus half the change of each
// of its two faces among the edge's surfaces (a cell's current is the mean
// of its two faces along each axis).
inline void trial(const class_cube& c, int cell, int ax, double da, int bx, double db,
                  double* J) {
    c.interJ_cell(cell, J);
    J[ax] += da / 2;
    J[bx] += db / 2;
}

}  // namespace

double class_cube::UeZ(int edge, double d1, double d2, double d3, double d4) {
    const edge_rec& e = edgesZ[edge];
    double J1[3], J2[3], J3[3], J4[3];
    if (shape == 5 && e.j == 0) {
        trial(*this, e.cell[1], 0, d2, 1, d3, J2);
        trial(*this, e.cell[2], 0, d2, 1, d4, J3);
        return 2 * (L3(e.cell[1], J2) + L3(e.cell[2], J3));
    }
    if (shape == 5 && e.j == ncy) {
        trial(*this, e.cell[0], 0, d1, 1, d3, J1);
        trial(*this, e.cell[3], 0, d1, 1, d4, J4);
        return 2 * (L3(e.cell[0], J1) + L3(e.cell[3], J4));
    }
    trial(*this, e.cell[0], 0, d1, 1, d3, J1);
    trial(*this, e.cell[1], 0, d2, 1, d3, J2);
    trial(*this, e.cell[2], 0, d2, 1, d4, J3);
    trial(*this, e.cell[3], 0, d1, 1, d4, J4);
    return L3(e.cell[0], J1) + L3(e.cell[1], J2) + L3(e.cell[2], J3) + L3(e.cell[3], J4);
}

double class_cube::UeX(int edge, double d1, double d2, double d3, double d4) {
    const edge_rec& e = edgesX[edge];
    double J1[3], J2[3], J3[3], J4[3];
    if (shape == 5 && e.j == 0) {
        trial(*this, e.cell[0], 1, d1, 2, d4, J1);
        trial(*this, e.cell[1], 1, d2, 2, d4, J2);
        return 2 * (L3(e.cell[0], J1) + L3(e.cell[1], J2));
    }
    if (shape == 5 && e.j == ncy) {
        trial(*this, e.cell[2], 1, d2, 2, d3, J3);
        trial(*this, e.cell[3], 1, d1, 2, d3, J4);
        return 2 * (L3(e.cell[2], J3) + L3(e.cell[3], J4));
    }
    trial(*this, e.cell[0], 1, d1, 2, d4, J1);
    trial(*this, e.cell[1], 1, d2, 2, d4, J2);
    trial(*this, e.cell[2], 1, d2, 2, d3, J3);
    trial(*this, e.cell[3], 1, d1, 2, d3, J4);
    return L3(e.cell[0], J1) + L3(e.cell[1], J2) + L3(e.cell[2], J3) + L3(e.cell[3], J4);
}

double class_cube::UeY(int edge, double d1, double d2, double d3, double d4) {
    const edge_rec& e = edgesY[edge];
    double J1[3], J2[3], J3[3], J4[3];
    trial(*this, e.cell[0], 0, d1, 2, d3, J1);
    trial(*this, e.cell[1], 0, d2, 2, d3, J2);
    trial(*this, e.cell[2], 0, d2, 2, d4, J3);
    trial(*this, e.cell[3], 0, d1, 2, d4, J4);
    return L3(e.cell[0], J1) + L3(e.cell[1], J2) + L3(e.cell[2], J3) + L3(e.cell[3], J4);
}

void class_cube::recal_U() {
    const int nc = ncells;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int c = 0; c < nc; ++c) cells[c].U = U(c);
}
