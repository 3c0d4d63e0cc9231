// Results of a converged step that only the result files report: the field
// of the magnet at the cells with the flux-pump voltages and forces, the
// current through the middle cross-section, and the column averages over
// the thickness. finish_step computes them before the writers run; the
// writers then only format what is stored here.
#include <cmath>
#include <vector>

#include "output/output_model.h"
#include "kernels/vec.h"
#include "solver/magnet_source.h"

namespace {

// Signed length of a pair of layer means: negative when the mean vector
// points into the lower half plane, so that a voltage keeps its sign.
double signed_mag(double mx, double my) {
    const double s = std::atan2(my, mx) < 0 ? -1.0 : 1.0;
    return s * std::sqrt(mx * mx + my * my);
}

// Field of the magnet at every cell; each value costs 2 nloops + 4 elliptic
// integrals, so it is evaluated once per cell and step.
void magnet_at_cells(output_model& c) {
    c.mag_cells.resize(static_cast<std::size_t>(c.ncells));
    for (int n = 0; n < c.ncells; ++n) {
        magnet_at_cell& m = c.mag_cells[static_cast<std::size_t>(n)];
        magnet_potential_at_cell(c, n, m.Aphi);
        magnet_field_at_cell(c, n, m.Bmagr, m.Bx, m.By, m.Bz);
    }
}

// Voltages along the tape, from the bottom cell layer: the electric field
// plus the induced parts dAa/dt (magnet) and dA/dt (currents), each as the
// mean over the layer's ncx*ncy cells and faces; the _c values along the
// middle row j = ncy/2 over the magnet's width Dmag.
void flux_pump_voltages(const output_model& c, flux_pump_row& r) {
    const double nlay = static_cast<double>(c.ncx) * c.ncy;
    double Ex = 0, Ey = 0, aX = 0, aY = 0, sX = 0, sY = 0;
    for (int j = 0; j < c.ncy; ++j)
        for (int i = 0; i < c.ncx; ++i) {
            const cell_state& v = c.fld.cells[c.icell(i, j, 0)];
            Ex += v.E[0];
            Ey += v.E[1];
            const surface_state& x = c.fld.surfaces[0][c.surface_index(0, i, j, 0)];
            const surface_state& y = c.fld.surfaces[1][c.surface_index(1, i, j, 0)];
            aX += x.dAa / c.dt;
            aY += y.dAa / c.dt;
            sX += x.dA / c.dt;
            sY += y.dA / c.dt;
        }
    r.Eav = c.Ly * signed_mag(Ex / nlay, Ey / nlay);
    r.DAa = c.Ly * signed_mag(aX / nlay, aY / nlay);
    r.DAs = c.Ly * signed_mag(sX / nlay, sY / nlay);
    r.Ee = r.Eav + r.DAa + r.DAs;
    r.DeltaV = r.Eav + r.DAs;

    const int jm = c.ncy / 2;
    r.Eav_c = r.DAs_c = 0;
    for (int i = 0; i < c.ncx; ++i) {
        r.Eav_c += c.Dmag * c.fld.cells[c.icell(i, jm, 0)].E[1] / c.ncx;
        r.DAs_c += c.Dmag * c.fld.surfaces[1][c.surface_index(1, i, jm, 0)].dA / c.dt;
    }
    r.DeltaV_c = r.Eav_c + r.DAs_c;
}

// Lorentz force on the sample, J x (B of the magnet + B of the sample's own
// currents); the linear stripes are taken out again.
void flux_pump_force(const output_model& c, double* F) {
    auto cell_force = [&c](int n, double* f) {
        const cell_rec& e = c.cells[n];
        const cell_state& v = c.fld.cells[n];
        const magnet_at_cell& m = c.mag_cells[static_cast<std::size_t>(n)];
        const double Bt[3] = {m.Bx + v.B_J[0], m.By + v.B_J[1], m.Bz + v.B_J[2]};
        vec_rot(v.J, Bt, f);
        vec_scale(f, e.vol);
    };
    double f[3];
    F[0] = F[1] = F[2] = 0;
    for (int n = 0; n < c.ncells; ++n) {
        cell_force(n, f);
        F[0] += f[0], F[1] += f[1], F[2] += f[2];
    }
    if (c.sw.shape == sample_shape::striated_tape || c.sw.shape == sample_shape::tape_stack) {
        const int q = c.ncxs / (c.ncxl + 1);
        for (int k = 0; k < c.ncz; ++k)
            for (int j = 0; j < c.ncy; ++j)
                for (int s = 0; s < c.ncxl; ++s) {
                    cell_force(c.icell((s + 1) * q + s, j, k), f);
                    F[0] -= f[0], F[1] -= f[1], F[2] -= f[2];
                }
    }
}

// Gap between the magnet and the tape's faces [mm], below or above it.
double magnet_gap(const output_model& c) {
    const double mz = c.drive.sweep_at(c.it).z;
    if (mz < 0) return (std::fabs(mz) - c.Lmag / 2) * 1000;
    if (mz > 0) return (std::fabs(mz) - c.Lmag / 2 - c.Lz) * 1000;
    return 0;
}

}  // namespace

void output_model::flux_pump_step() {
    // The magnet's position follows t: everything below is taken at the t
    // the step was solved for, before t moves to it * dt.
    magnet_at_cells(*this);
    flux_pump_voltages(*this, fp_row);
    if (it >= 0 && static_cast<std::size_t>(it) < fp_Ee.size()) {
        fp_Ee[static_cast<std::size_t>(it)] = fp_row.Ee;
        fp_DeltaV[static_cast<std::size_t>(it)] = fp_row.DeltaV;
    }
    flux_pump_force(*this, fp_row.F);
    fp_row.DeltaZ = magnet_gap(*this);
    t = it * dt;
}

void output_model::cross_section_current() {
    // Sum of Jy dx dz over the cells of the middle row j = ncy/2, in the
    // order the cross_sectionY file lists them.
    const int jm = ncy / 2;
    double I = 0;
    for (int k = 0; k < ncz; ++k)
        for (int i = 0; i < ncx; ++i) {
            const cell_rec& c = cells[icell(i, jm, k)];
            const cell_state& v = fld.cells[icell(i, jm, k)];
            I += c.size[2] * v.J[1] * c.size[0];
        }
    Itotal = I;
}

void output_model::cal_AV() {
    const std::size_t ncol = static_cast<std::size_t>(ncx) * ncy;
    std::vector<double>* av[9] = {&avJx, &avJy, &avJz, &avBx, &avBy, &avBz, &avTx, &avTy, &avTz};
    for (auto* a : av) a->assign(ncol, 0.0);
    cell_box().for_each([&](int i, int j, int k) {
        const cell_state& v = fld.cells[icell(i, j, k)];
        const std::size_t p = static_cast<std::size_t>(icell(i, j, 0));
        avJx[p] += v.J[0] / ncz;
        avJy[p] += v.J[1] / ncz;
        avJz[p] += v.J[2] / ncz;
        avBx[p] += v.B[0] / ncz;
        avBy[p] += v.B[1] / ncz;
        avBz[p] += v.B[2] / ncz;
        avTx[p] += v.T[0] / ncz;
        avTy[p] += v.T[1] / ncz;
        avTz[p] += v.T[2] / ncz;
    });
}
