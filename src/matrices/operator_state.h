// The operators of a run: interaction matrices, field kernels, the expansion
// sectors with their near lists, the measured Jc table, and the whole-grid
// sums that apply them.
#pragma once

#include <memory>
#include <vector>

#include "grid/records.h"

class potential_sums;

struct operators {
    // ---- expansion sectors (matrices/multipole.cpp) ----
    int nsxe = 0, nsye = 0, nsze = 0, nseall = 0;
    std::vector<esector_rec> esectors;
    std::vector<int> esc_i0, esc_i1, esc_j0, esc_j1, esc_k0, esc_k1;
    std::vector<int> esx_i0, esx_i1, esx_j0, esx_j1, esx_k0, esx_k1;
    std::vector<int> esy_i0, esy_i1, esy_j0, esy_j1, esy_k0, esy_k1;
    std::vector<int> esz_i0, esz_i1, esz_j0, esz_j1, esz_k0, esz_k1;
    // Expansion matrices, row-major [surface * nseall + sector].
    std::vector<double> emAx, emAy, emAz;
    // Near lists, one per expansion sector and direction (all surfaces of a
    // sector share it): rijkX[n] lists the X-surfaces near sector n.
    std::vector<std::vector<int>> rijkX, rijkY, rijkZ;
    // Distance tables per direction, row-major [surface * nseall + sector]:
    // dis3 = mu0/(4 pi |r|^3), disx/disy/disz = components of r.
    std::vector<double> dis3X, disxX, disyX, diszX;
    std::vector<double> dis3Y, disxY, disyY, diszY;
    std::vector<double> dis3Z, disxZ, disyZ, diszZ;

    // ---- interaction matrices (matrices/) ----
    std::vector<double> cmAx, cmAy, cmAz;
    // Full layout: row p of an nsur x nsur symmetric matrix holds entries
    // q = p .. nsur-1; row p starts at full_row_offset(p, nsur).
    std::vector<double> mAx, mAy, mAz;
    std::vector<double> cmHxyz, cmHxzy, cmHyzx, cmHyxz, cmHzxy, cmHzyx;
    // Full field kernels, row-major [cell * nsur_source + surface].
    std::vector<double> mHxyz, mHxzy, mHyzx, mHyxz, mHzxy, mHzyx;
    // Observation-box kernels, row-major [obs cell * nsur_source + surface].
    std::vector<double> eHxyz, eHxzy, eHyzx, eHyxz, eHzxy, eHzyx;
    std::vector<double> snAx, snAy, snAz;

    // ---- measured Jc table, [row * nJcth + entry] ----
    std::vector<jcb_entry> jcb;

    // ---- the whole-grid sums (matrices/potential_sums.h), chosen once ----
    std::shared_ptr<potential_sums> sums_;
};
