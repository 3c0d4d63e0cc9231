// Sector decomposition of the minimisation: three tilings of the computed
// region into blocks of nscx x nscy x nscz cells, the second and third
// shifted against the first, so that the edges fixed on the faces between
// the sectors of one group lie inside the sectors of another.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>

#include "kernels/assert.h"
#include "matrices/operator_model.h"

namespace {

// Sector counts along one axis (nsec computed cells) for the three groups.
void axis_counts(int nsec, int nsc, int shift1, int shift2, bool single, int& n1, int& n2,
                 int& n3) {
    if (single) {
        n1 = n2 = n3 = 1;
        return;
    }
    n1 = nsec / nsc + (nsec % nsc > 0 ? 1 : 0);
    // Groups 2 and 3 start with the partial block in front of the shift.
    n2 = (nsec - shift1) / nsc + 1 + ((nsec - shift1) % nsc > 0 ? 1 : 0);
    n3 = (nsec - shift2) / nsc + 1 + ((nsec - shift2) % nsc > 0 ? 1 : 0);
}

// Range [first, last] of the sector at position p along one axis of group g
// (shift = 0 for group 0). `c` cells on the axis, `nsec` of them computed,
// `nlast` sectors along the axis in this group.
void axis_range(int g, int p, int nsc, int shift, int nlast, int nsec, int c, bool whole,
                int& first, int& last) {
    if (c == 1) {
        first = last = 0;
        return;
    }
    // In 64 bits: a sector size near INT_MAX would overflow first + nsc.
    const std::int64_t size = nsc;
    std::int64_t lo, hi;
    if (g == 0) {
        // The first block of group 0 keeps its size even when it is the
        // only one (a single-sector axis, such as z of a tape stack).
        lo = size * p;
        hi = lo + size - 1;
        if (p != 0 && p == nlast - 1 && whole) hi = nsec - 1;
    } else {
        if (p == 0) {
            lo = 0;
            hi = shift - 1;
        } else {
            lo = shift + size * (p - 1);
            hi = lo + size - 1;
        }
        if (p == nlast - 1 && whole) hi = nsec - 1;
    }
    // A sector larger than the axis (or, with mirror symmetry, a last block
    // of full size) would reach past the grid: cut it at the last cell.
    first = static_cast<int>(lo);
    last = static_cast<int>(std::min<std::int64_t>(hi, c - 1));
}

}  // namespace

namespace {

// Size and shifts along one axis of `cells` cells. A configured size of 0
// takes the size measured fastest on the cube (3 cells: at 24^3 and 32^3 it
// runs 6 to 10 times faster per step than n/3 cells and gives the same moment
// to 0.03 %), with shifts a third and two thirds of it, so that no two groups
// share a face. `whole` (the z of a tape stack) puts the axis in one sector.
void choose_axis(int size, int s1, int s2, int cells, bool whole, int& out_size, int& out_s1,
                 int& out_s2) {
    out_size = size;
    out_s1 = s1;
    out_s2 = s2;
    if (size != 0) return;
    if (whole || cells == 1) {
        out_size = cells;
        out_s1 = out_s2 = 0;
        return;
    }
    out_size = operator_model::kAutoSector;
    out_s1 = 1;
    out_s2 = 2;
}

}  // namespace

void operator_model::choose_sectors() {
    const config& c = *this;
    if (sw.mesh == mesh_kind::graded_x && c.nscx == 0) {
        // The graded mesh needs sectors of its ncxs superconducting cells.
        nscx = ncxs;
        shiftx1 = c.shiftx1;
        shiftx2 = c.shiftx2;
    } else {
        choose_axis(c.nscx, c.shiftx1, c.shiftx2, ncx, false, nscx, shiftx1, shiftx2);
    }
    choose_axis(c.nscy, c.shifty1, c.shifty2, ncy, false, nscy, shifty1, shifty2);
    choose_axis(c.nscz, c.shiftz1, c.shiftz2, ncz, sw.shape == sample_shape::tape_stack, nscz,
                shiftz1, shiftz2);
}

console_report operator_model::coinciding_groups_report() const {
    console_report r;
    const int cells[3] = {ncx, ncy, ncz};
    const int size[3] = {nscx, nscy, nscz};
    const int s1[3] = {shiftx1, shifty1, shiftz1}, s2[3] = {shiftx2, shifty2, shiftz2};
    const bool single[3] = {false, false, sw.shape == sample_shape::tape_stack};
    const char* const axis = "xyz";
    for (int a = 0; a < 3; ++a) {
        if (cells[a] == 1 || single[a] || size[a] < 2 || sw.symmetry == sector_symmetry::one_sector)
            continue;
        const int o1 = s1[a] % size[a], o2 = s2[a] % size[a];
        if (o1 != 0 && o2 != 0 && o1 != o2) continue;
        r.warn("sc3d: warning: along ", axis[a], " two sector groups coincide (size ", size[a],
               ", shifts ", s1[a], " and ", s2[a],
               "): edges where their faces cross are never varied and the current "
               "stays off its minimum; give distinct shifts between 1 and the size "
               "minus 1, or a sector size of 0\n");
    }
    return r;
}

void operator_model::cal_sectors() {
    const bool half = sw.symmetry != sector_symmetry::shifted_groups;
    nxsec = half ? ncx / 2 + 1 : ncx;
    nysec = half ? ncy / 2 + 1 : ncy;
    nzsec = half ? ncz / 2 + 1 : ncz;
    axis_counts(nxsec, nscx, shiftx1, shiftx2, ncx == 1, nsx1, nsx2, nsx3);
    axis_counts(nysec, nscy, shifty1, shifty2, ncy == 1, nsy1, nsy2, nsy3);
    axis_counts(nzsec, nscz, shiftz1, shiftz2, ncz == 1 || sw.shape == sample_shape::tape_stack,
                nsz1, nsz2, nsz3);
    if (sw.symmetry == sector_symmetry::one_sector) {
        nsall1 = nsall2 = nsall3 = 1;
    } else {
        nsall1 = nsx1 * nsy1 * nsz1;
        nsall2 = nsx2 * nsy2 * nsz2;
        nsall3 = nsx3 * nsy3 * nsz3;
    }
    nsall = nsall1 + nsall2 + nsall3;
}

sector_layout sector_layout_of(const operator_model& c) {
    return sector_layout({c.group_boxes(0), c.group_boxes(1), c.group_boxes(2)});
}

void operator_model::cal_e_sectors() {
    // 1 + (c - 1) / nsc rounds up without overflowing for a size near INT_MAX.
    auto count = [](int c, int nsc) { return c == 1 ? 1 : 1 + (c - 1) / nsc; };
    nsxe = count(ncx, nscxe);
    nsye = count(ncy, nscye);
    nsze = count(ncz, nscze);
    nseall = nsxe * nsye * nsze;
}

void operator_model::nsectortoijk(int g, int s, int& ix, int& iy, int& iz) const {
    int nx = nsx1, ny = nsy1;
    if (g == 1) {
        nx = nsx2;
        ny = nsy2;
    } else if (g == 2) {
        nx = nsx3;
        ny = nsy3;
    } else if (g == 3) {
        nx = nsxe;
        ny = nsye;
    }
    iz = s / (nx * ny);
    iy = (s - iz * nx * ny) / nx;
    ix = s - nx * (iy + iz * ny);
}

// The boxes of the sectors of group g, in sector order.
std::vector<cell_range> operator_model::group_boxes(int g) const {
    const int nall = g == 0 ? nsall1 : (g == 1 ? nsall2 : nsall3);
    const int lx = g == 0 ? nsx1 : (g == 1 ? nsx2 : nsx3);
    const int ly = g == 0 ? nsy1 : (g == 1 ? nsy2 : nsy3);
    const int lz = g == 0 ? nsz1 : (g == 1 ? nsz2 : nsz3);
    const int sx = g == 1 ? shiftx1 : (g == 2 ? shiftx2 : 0);
    const int sy = g == 1 ? shifty1 : (g == 2 ? shifty2 : 0);
    const int sz = g == 1 ? shiftz1 : (g == 2 ? shiftz2 : 0);
    const bool whole = sw.symmetry == sector_symmetry::shifted_groups;
    SC3D_ASSERT(nall >= 0, "group " + std::to_string(g) + " has " + std::to_string(nall) +
                               " sectors");
    std::vector<cell_range> boxes(static_cast<std::size_t>(nall));
    for (int s = 0; s < nall; ++s) {
        int ix, iy, iz;
        nsectortoijk(g, s, ix, iy, iz);
        cell_range& b = boxes[static_cast<std::size_t>(s)];
        axis_range(g, ix, nscx, sx, lx, nxsec, ncx, whole, b.i0, b.i1);
        axis_range(g, iy, nscy, sy, ly, nysec, ncy, whole, b.j0, b.j1);
        axis_range(g, iz, nscz, sz, lz, nzsec, ncz, whole, b.k0, b.k1);
    }
    if (sw.symmetry == sector_symmetry::one_sector && nall > 0)
        boxes[0] = cell_range{0, ncx - 1, 0, ncy - 1, 0, ncz - 1};
    return boxes;
}

console_report operator_model::sector_group_report(int g) const {
    console_report r;
    for (int s = 0; s < sector_boxes.sectors(g); ++s) {
        int ix, iy, iz;
        nsectortoijk(g, s, ix, iy, iz);
        const cell_range& b = sector_boxes.box(g, s);
        r.info("set ", g, " s ", s, " ", ix, " ", iy, " ", iz, " \t", b.i0, " ", b.i1, " ", b.j0,
               " ", b.j1, " ", b.k0, " ", b.k1, "\n");
    }
    r.info("\n");
    return r;
}
