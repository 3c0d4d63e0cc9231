// The magnetic field of the step at the cells and in the observation box:
// the sample currents' field (the field sums of matrices/) plus the applied
// field and the magnet's.
#include <cstdint>
#include <vector>

#include "matrices/matrix_util.h"
#include "matrices/potential_sums.h"
#include "solver/solver_model.h"

using namespace sc3d_matrix;

void solver_model::magnetic_field() {
    update_Jn(*this);
    std::vector<double> S;
    sums().field_sums(*this, false, S);
    const double* __restrict s = S.data();
    cell_state* __restrict cel = fld.cells.data();
    const double* bmx = Bmx.data();
    const double* bmy = Bmy.data();
    const double* bmz = Bmz.data();
    const bool mag = magnet == 1;
    const double ba[3] = {Ba[0], Ba[1], Ba[2]};
#pragma omp parallel for schedule(static) num_threads(team(*this))
    for (int i = 0; i < ncells; ++i) {
        // S order: Hyxz, Hzxy, Hxyz, Hzyx, Hxzy, Hyzx.
        const double* t = s + 6 * i;
        double* bj = cel[i].B_J;
        bj[0] = t[2] - t[4];
        bj[1] = t[5] - t[0];
        bj[2] = t[1] - t[3];
        double* b = cel[i].B;
        if (mag) {
            b[0] = bmx[i] + (bj[0] + ba[0]);
            b[1] = bmy[i] + (bj[1] + ba[1]);
            b[2] = bmz[i] + (bj[2] + ba[2]);
        } else {
            b[0] = ba[0] + bj[0];
            b[1] = ba[1] + bj[1];
            b[2] = ba[2] + bj[2];
        }
    }
}

void solver_model::external_magnetic_field() {
    update_Jn(*this);
    std::vector<double> S;
    sums().field_sums(*this, true, S);
    fit(B_Jp, 3 * static_cast<std::int64_t>(ncp));
    fit(Bp, 3 * static_cast<std::int64_t>(ncp));
    const double* __restrict s = S.data();
    double* __restrict bj = B_Jp.data();
    double* __restrict b = Bp.data();
    const double ba[3] = {Ba[0], Ba[1], Ba[2]};
#pragma omp parallel for schedule(static) num_threads(team(*this))
    for (int i = 0; i < ncp; ++i) {
        const double* t = s + 6 * i;
        bj[3 * i + 0] = t[2] - t[4];
        bj[3 * i + 1] = t[5] - t[0];
        bj[3 * i + 2] = t[1] - t[3];
        for (int k = 0; k < 3; ++k) b[3 * i + k] = ba[k] + bj[3 * i + k];
    }
}
