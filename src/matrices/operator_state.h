// The operators of a run: interaction matrices, field kernels, the expansion
// sectors with their near lists, the measured Jc table, and the whole-grid
// sums that apply them.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "grid/records.h"

class potential_sums;

// The expansion sectors of the multipole sums (matrices/multipole.cpp):
// blocks of cells whose far field is a monopole and a dipole.
struct expansion_sectors {
    int nsxe = 0, nsye = 0, nsze = 0, nseall = 0;
    std::vector<esector_rec> esectors;
    std::vector<int> esc_i0, esc_i1, esc_j0, esc_j1, esc_k0, esc_k1;
    // The same ranges over the surfaces of each family, indexed by axis.
    std::array<std::vector<int>, 3> esf_i0, esf_i1, esf_j0, esf_j1, esf_k0, esf_k1;
    // Expansion matrices, row-major [surface * nseall + sector].
    std::array<std::vector<double>, 3> emA;
    // Near lists, one per expansion sector and direction (all surfaces of a
    // sector share it): rijk[0][n] lists the X-surfaces near sector n.
    std::array<std::vector<std::vector<int>>, 3> rijk;
    // The expansion sector of every surface, per family (vs_sadr): its
    // position (p0, p1, p2) numbered p0 + nsxe (p1 + nsye p2).
    std::array<std::vector<int>, 3> surface_sector;
    // Distance tables per direction, row-major [surface * nseall + sector]:
    // dis3 = mu0/(4 pi |r|^3), disx/disy/disz = components of r.
    // Indexed by the family's axis.
    std::array<std::vector<double>, 3> dis3, disx, disy, disz;
};

struct operators : expansion_sectors {
    // ---- interaction matrices (matrices/) ----
    // Indexed by the family's axis (0 x, 1 y, 2 z), as mA, snA and emA.
    std::array<std::vector<double>, 3> cmA;
    // Full layout: row p of an nsur x nsur symmetric matrix holds entries
    // q = p .. nsur-1; row p starts at full_row_offset(p, nsur).
    std::array<std::vector<double>, 3> mA;
    std::vector<double> cmHxyz, cmHxzy, cmHyzx, cmHyxz, cmHzxy, cmHzyx;
    // Full field kernels, row-major [cell * nsur_source + surface].
    std::vector<double> mHxyz, mHxzy, mHyzx, mHyxz, mHzxy, mHzyx;
    // Observation-box kernels, row-major [obs cell * nsur_source + surface].
    std::vector<double> eHxyz, eHxzy, eHyzx, eHyxz, eHzxy, eHzyx;
    std::array<std::vector<double>, 3> snA;

    // ---- measured Jc table, [row * nJcth + entry] ----
    std::vector<jcb_entry> jcb;

    // ---- the whole-grid sums (matrices/potential_sums.h), chosen once ----
    std::shared_ptr<potential_sums> sums_;
};
