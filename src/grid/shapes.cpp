// Material patterns and shape masks (which cells are superconductor and
// which linear material, expressed only through each cell's Jc and N), and
// the placement of the observation cells.
#include <cmath>

#include "grid/grid_model.h"
#include "kernels/vec.h"

namespace {

void make_linear(cell_state& c, double Jol, double Nl) {
    c.Jc = Jol;
    c.N = Nl;
}

}  // namespace

void grid_model::cell_lin() {
    if (sw.shape == sample_shape::block) {
        // Central strip of ncxl cells after the left half of the
        // superconductor, in the bottom layer only.
        for (int j = 0; j < ncy; ++j)
            for (int a = 0; a < ncxl; ++a) make_linear(fld.cells[icell(ncxs / 2 + a, j, 0)], Jol, Nl);
    } else if (sw.shape == sample_shape::striated_tape) {
        // ncxl one-cell stripes splitting the tape into ncxl + 1 filaments.
        const int fil = ncxs / (ncxl + 1);
        for (int j = 0; j < ncy; ++j)
            for (int a = 0; a < ncxl; ++a)
                make_linear(fld.cells[icell((a + 1) * fil + a, j, 0)], Jol, Nl);
    } else if (sw.shape == sample_shape::tape_stack) {
        // The one-cell gap layer between tape s-1 and tape s.
        for (int s = 1; s < ntapes; ++s) {
            const int k = s * (nczt + 1) - 1;
            for (int j = 0; j < ncy; ++j)
                for (int i = 0; i < ncx; ++i) make_linear(fld.cells[icell(i, j, k)], Jol, Nl);
        }
    }
}

void grid_model::cell_var() {
    // Four spots of radius 2 mm with doubled Jc and a 10 % higher exponent;
    // in a film (ncz = 1) they are discs measured in the xy plane.
    const double r0 = 0.002;
    const bool film = ncz == 1;
    const double z0 = film ? 0 : Lz / 4;
    const double spot[4][3] = {{Lx / 2, Ly / 6, z0},
                               {Lx / 6, Ly / 2, z0},
                               {Lx / 2, Ly - Ly / 6, z0},
                               {Lx - Lx / 6, Ly / 2, z0}};
    for (const auto& p : spot)
        for (int n = 0; n < ncells; ++n) {
            cell_state& c = fld.cells[n];
            double d[3];
            vec_subs2(cells[n].rc, p, d);
            if (film) d[2] = 0;
            if (vec_mod(d) < r0) {
                c.N = 1.1 * N;
                c.Jc = 2 * Jc;
            }
        }
}

void grid_model::surf_shape() {
    if (sw.shape != sample_shape::sphere && sw.shape != sample_shape::cylinder) return;
    // Sphere around the block centre, or cylinder along z; radius Lx/2.
    const bool cylinder = sw.shape == sample_shape::cylinder;
    const double centre[3] = {Lx / 2, Ly / 2, cylinder ? 0 : Lz / 2};
    const double radius = std::fabs(Lx / 2);
    for (int n = 0; n < ncells; ++n) {
        double d[3];
        vec_subs2(cells[n].rc, centre, d);
        if (cylinder) d[2] = 0;
        if (vec_mod(d) > radius) make_linear(fld.cells[n], Jol, Nl);
    }
}

double grid_model::xnode_prc(int i, int j, int k, int axis) const {
    // A box one cell thick along x or y is placed by its size entry; along z
    // the first layer of cells is centred at zplane.
    if (axis == 0) return ncxp == 1 ? Lxp : i * cxp + (xplane - Lxp / 2);
    if (axis == 1) return ncyp == 1 ? Lyp : j * cyp + (yplane - Lyp / 2);
    if (axis == 2) return k * czp + (zplane - czp / 2);
    return 0;
}

double grid_model::cell_rc_plane(int i, int j, int k, int axis) const {
    double s = 0;
    for (int dk = 0; dk < 2; ++dk)
        for (int dj = 0; dj < 2; ++dj)
            for (int di = 0; di < 2; ++di) s += xnode_prc(i + di, j + dj, k + dk, axis);
    return s / 8;
}
