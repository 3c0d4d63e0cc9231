// Small helpers shared by the vector-potential and field matrix builders.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernels/assert.h"
#include "matrices/operator_model.h"

namespace sc3d_matrix {

// Thread count of a parallel region (a non-positive setting runs serially).
inline int team(const operator_model& c) { return c.threads > 0 ? c.threads : 1; }

// The surface family carrying current component d (0 x, 1 y, 2 z).
inline const std::vector<surface_rec>& family(const operator_model& c, int d) {
    return c.surfaces[d];
}
inline std::vector<surface_rec>& family(operator_model& c, int d) {
    return c.surfaces[d];
}
// The step's values of the surfaces of family d (grid/fields.h).
inline const std::vector<surface_state>& family_values(const operator_model& c, int d) {
    return c.fld.surfaces[d];
}
inline std::vector<surface_state>& family_values(operator_model& c, int d) {
    return c.fld.surfaces[d];
}
inline int family_size(const operator_model& c, int d) {
    return d == 0 ? c.nsurx : (d == 1 ? c.nsury : c.nsurz);
}

// The tape of shape 5 as an endless one: every vector-potential and field
// kernel sums the periodic images along y, and the compressed tables hold
// those sums, so that a step costs what it did. The reference method, the
// multipole far field and the numerical integration (numA) keep the images
// of the transport source only.
inline bool periodic_tape(const operator_model& c) {
    return c.sw.shape == sample_shape::open_block && !c.ctx.options.reference && c.multipole != 1 &&
           c.numA == 0;
}

// The period of a periodic tape, Ly + cy: the Y-surfaces of the open faces
// y = 0 and y = Ly are whole current elements (y from -cy/2 to cy/2 and
// from Ly - cy/2 to Ly + cy/2) and separate unknowns of the minimisation,
// so the planes of Y-current repeat uniformly every ncy + 1 cells; the rows
// of cells (X- and Z-surfaces) repeat with them, one row of the image's
// face between. (With the period Ly the two face planes would be one
// plane, varied by two sectors of a group at once, and the minimisation
// does not converge.)
//
// A periodic piece whose currents close inside every period is the
// exception: a bulk in a field along the axis y, with no transport current
// and no magnet, whose currents circulate round y. With the period Ly + cy
// the rows of X- and Z-surfaces that carry those rings leave a gap of one
// cell between periods: a solenoid with a slot in every period, which lets
// the field in, and whose loss depended on the piece's length (three times
// the long bar's at 0.3 of the penetration field, 12 cells across, 1 and 3
// cells long). The open faces' edges, varied, also make loops that close
// through the gap, where no current element is: their current is not
// solenoidal, and the inductive loss came out twice the magnetisation
// loop's. Such a piece keeps the face edges at T = 0 (no current crosses
// y = 0 or y = Ly, as none does in the endless sample) and repeats with the
// period Ly: the rows of cells tile the sample, and the face planes y = 0
// and y = Ly, both without current, are one plane.
inline bool along_y(double theta_deg, double phi_deg) {
    const double pi = 3.14159265358979323846;
    const double th = theta_deg * pi / 180, ph = phi_deg * pi / 180;
    return std::fabs(std::cos(th)) < 1e-12 && std::fabs(std::sin(th) * std::cos(ph)) < 1e-12;
}
inline bool closed_periodic_piece(const operator_model& c) {
    const bool second_field = c.sw.wave == waveform::pulse_then_sine && c.config::Bamax2 != 0;
    return periodic_tape(c) && c.config::Ismax == 0 && c.config::magnet == 0 &&
           along_y(c.config::thetaBa, c.config::phiBa) &&
           (!second_field || along_y(c.config::thetaBa2, c.config::phiBa));
}

// The period in cells along y, and in metres.
inline int period_cells(const operator_model& c) {
    return closed_periodic_piece(c) ? c.ncy : c.ncy + 1;
}
inline double tape_period(const operator_model& c) { return period_cells(c) * c.cy; }

// Index strides of the surface numbering of family d along x, y, z.
inline void family_strides(const operator_model& c, int d, int* st) {
    const int A = d == 0 ? c.nnx : c.ncx;
    const int B = d == 1 ? c.nny : c.ncy;
    st[0] = 1;
    st[1] = A;
    st[2] = A * B;
}

// The arrays are allocated by the configuration reader; a builder called on a
// state that did not allocate them (a hand-made state) sizes them itself. An
// array allocated with another size means the reader and the builder
// disagree on the layout.
inline void fit(std::vector<double>& v, std::int64_t n) {
    if (static_cast<std::int64_t>(v.size()) == n) return;
    SC3D_ASSERT(v.empty(), "an array of " + std::to_string(v.size()) +
                               " values where the layout needs " + std::to_string(n));
    v.assign(static_cast<size_t>(n), 0.0);
}

// Checks the array the reader allocated for a matrix of n entries (see fit)
// and frees it: the builder returns the matrix in an array of its own, and
// the two are never held together.
inline void release_for(std::vector<double>& v, std::int64_t n) {
    SC3D_ASSERT(v.empty() || static_cast<std::int64_t>(v.size()) == n,
                "an array of " + std::to_string(v.size()) + " values where the layout needs " +
                    std::to_string(n));
    std::vector<double>().swap(v);
}

// Entry M(a, b) of the vector-potential matrix of family d, in the layout in
// use (read_cmA). Inline for the trial steps of the minimisation, which
// read the self terms and the pairs of an edge's own faces at every scan.
inline double read_A(const operator_model& c, int d, int a, int b) {
    const std::vector<surface_rec>& sur = family(c, d);
    if (c.sw.layout == matrix_layout::compressed) {
        const surface_rec& ra = sur[a];
        const surface_rec& rb = sur[b];
        int st[3];
        family_strides(c, d, st);
        const int n = std::abs(ra.i - rb.i) * st[0] + std::abs(ra.j - rb.j) * st[1] +
                      std::abs(ra.k - rb.k) * st[2];
        return (c.cmA[d])[n];
    }
    if (c.sw.layout == matrix_layout::full) {
        const int lo = a < b ? a : b;
        const std::vector<double>& m = c.mA[d];
        return m[operator_model::full_row_offset(lo, family_size(c, d)) + std::abs(a - b)];
    }
    return 0.0;
}

// Jn = J + dJ on every surface: the currents the field sums read.
inline void update_Jn(operator_model& c) {
    const int nt = team(c);
    for (int d = 0; d < 3; ++d) {
        std::vector<surface_state>& sur = family_values(c, d);
        surface_state* __restrict s = sur.data();
        const int n = static_cast<int>(sur.size());
#pragma omp parallel for schedule(static) num_threads(nt)
        for (int j = 0; j < n; ++j) s[j].Jn = s[j].J + s[j].dJ;
    }
}

}  // namespace sc3d_matrix
