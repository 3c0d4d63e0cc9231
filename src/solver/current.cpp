// Current density from the edge potential: dJ of a face is the circulation
// of dT around it divided by its area (Stokes on one grid face), and the
// mirror operations that complete dT and dJ from the computed octant.
#include "solver/solver_model.h"

#include <algorithm>
#include <cstdint>

#include "kernels/assert.h"

// Circulation signs follow the right-hand rule about the face normal; the
// edge order is the one stored in the surface record: edges 0 and 1 of the
// first other axis, 2 and 3 of the second.
double solver_model::dJ_of_dT(int axis, int s) const {
    const surface_rec& f = surfaces[axis][s];
    const int first = axis == 0 ? 1 : 0, second = axis == 2 ? 1 : 2;
    const edge_rec& e0 = edges[first][f.edge[0]];
    const edge_rec& e1 = edges[first][f.edge[1]];
    const edge_rec& e2 = edges[second][f.edge[2]];
    const edge_rec& e3 = edges[second][f.edge[3]];
    const double t0 = fld.edges[first][f.edge[0]].dT, t1 = fld.edges[first][f.edge[1]].dT;
    const double t2 = fld.edges[second][f.edge[2]].dT, t3 = fld.edges[second][f.edge[3]].dT;
    if (axis == 1)
        return (-e0.len * t0 + e1.len * t1 - e2.len * t2 + e3.len * t3) / f.S;
    return (e0.len * t0 - e1.len * t1 + e2.len * t2 - e3.len * t3) / f.S;
}

void solver_model::remake_dJ_from_dT(const std::int64_t* first, const std::int64_t* last) {
    SC3D_ASSERT(sw.symmetry == sector_symmetry::shifted_groups,
                "a part of dJ is remade only for shifted sector groups");
    const int ns[3] = {ncx != 1 ? nsurx : 0, ncy != 1 ? nsury : 0, ncz != 1 ? nsurz : 0};
    for (int d = 0; d < 3; ++d) {
        const int lo = static_cast<int>(std::max<std::int64_t>(0, first[d]));
        const int hi = static_cast<int>(std::min<std::int64_t>(ns[d], last[d]));
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int s = lo; s < hi; ++s) fld.surfaces[d][s].dJ = dJ_of_dT(d, s);
    }
}

void solver_model::remake_dJ_from_dT() {
    // Every surface is written once, from dT alone: any thread count gives
    // the same values.
    if (sw.symmetry == sector_symmetry::shifted_groups) {
        // A family whose own axis has a single cell carries no current
        // along that axis; its dJ is left alone.
        const int nx = ncx != 1 ? nsurx : 0, ny = ncy != 1 ? nsury : 0;
        const int nz = ncz != 1 ? nsurz : 0;
#pragma omp parallel num_threads(threads)
        {
#pragma omp for schedule(static) nowait
            for (int s = 0; s < nx; ++s) fld.surfaces[0][s].dJ = dJ_of_dT(0, s);
#pragma omp for schedule(static) nowait
            for (int s = 0; s < ny; ++s) fld.surfaces[1][s].dJ = dJ_of_dT(1, s);
#pragma omp for schedule(static)
            for (int s = 0; s < nz; ++s) fld.surfaces[2][s].dJ = dJ_of_dT(2, s);
        }
    } else if (sw.symmetry == sector_symmetry::mirror) {
        // Only the computed octant; mirror_dJ fills the rest.
        const box octant = box::of_extent(ncx / 2 + 1, ncy / 2 + 1, ncz / 2 + 1);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int k = 0; k < octant.hi[2]; ++k)
            octant.layer(k).for_each([&](int i, int j, int kk) {
                const int sx = surface_index(0, i, j, kk);
                const int sy = surface_index(1, i, j, kk);
                const int sz = surface_index(2, i, j, kk);
                fld.surfaces[0][sx].dJ = dJ_of_dT(0, sx);
                fld.surfaces[1][sy].dJ = dJ_of_dT(1, sy);
                fld.surfaces[2][sz].dJ = dJ_of_dT(2, sz);
            });
    }
    // symm = 0: the single sector keeps dJ exact incrementally.
}

namespace {

// Sign of mirror image m (order x, y, xy, z, xz, yz, xyz, i.e. the bit mask
// m + 1 of reflected axes) for a quantity with parities p[axis] = +1 (even)
// or -1 (odd) under reflection along that axis.
struct parity {
    double s[7];
    parity(int px, int py, int pz) {
        for (int m = 0; m < 7; ++m) {
            const int mask = m + 1;
            int v = 1;
            if (mask & 1) v *= px;
            if (mask & 2) v *= py;
            if (mask & 4) v *= pz;
            s[m] = v;
        }
    }
};

template <class Value, class Get>
inline void write_images(Value* r, const int* mirror, double v, const parity& p, const int* which,
                         int count, Get get) {
    for (int q = 0; q < count; ++q) {
        const int m = which[q];
        get(r[mirror[m]]) = p.s[m] * v;
    }
}

// With an even cell count along z the last block layer is mirrored onto the
// layer before it, which another thread may be processing; such grids are
// completed on one thread so that the result does not depend on `threads`.
int mirror_threads(int ncz, int threads) { return ncz % 2 == 0 ? 1 : threads; }

}  // namespace

void solver_model::mirror_dT() {
    // Parities of T: X-edges odd/even/odd, Y-edges even/odd/odd, Z-edges even.
    const parity pz(1, 1, 1), px(-1, 1, -1), py(1, -1, -1);
    static const int z_always[] = {0, 1, 2}, z_cond[] = {3, 4, 5, 6};
    static const int x_always[] = {1, 3, 5}, x_cond[] = {0, 2, 4, 6};
    static const int y_always[] = {0, 3, 4}, y_cond[] = {1, 2, 5, 6};
    const bool doz = carries_T(2);
    const bool dox = carries_T(0);
    const bool doy = carries_T(1);
    edge_state* ex = fld.edges[0].data();
    edge_state* ey = fld.edges[1].data();
    edge_state* ez = fld.edges[2].data();
    auto dT = [](edge_state& e) -> double& { return e.dT; };
    const int hx = ncx / 2, hy = ncy / 2, hz = ncz / 2;
    const int nt = mirror_threads(ncz, threads);

    const box octant = box::of_extent(hx + 1, hy + 1, hz + 1);
#pragma omp parallel for schedule(static) num_threads(nt)
    for (int k = 0; k <= hz; ++k)
        octant.layer(k).for_each([&](int i, int j, int) {
            if (doz) {
                const int n = edge_index(2, i, j, k);
                int mirror[7];
                edge_mirrors(2, i, j, k, mirror);
                const double v = ez[n].dT;
                write_images(ez, mirror, v, pz, z_always, 3, dT);
                if (cube == 1 && k != hz) write_images(ez, mirror, v, pz, z_cond, 4, dT);
            }
            if (dox) {
                const int n = edge_index(0, i, j, k);
                int mirror[7];
                edge_mirrors(0, i, j, k, mirror);
                edge_state& e = ex[n];
                if (i == hx) e.dT = 0;
                const double v = e.dT;
                write_images(ex, mirror, v, px, x_always, 3, dT);
                if (cube == 1 && i != hx) write_images(ex, mirror, v, px, x_cond, 4, dT);
            }
            if (doy) {
                const int n = edge_index(1, i, j, k);
                int mirror[7];
                edge_mirrors(1, i, j, k, mirror);
                edge_state& e = ey[n];
                if (j == hy) e.dT = 0;
                const double v = e.dT;
                write_images(ey, mirror, v, py, y_always, 3, dT);
                if (cube == 1 && j != hy) write_images(ey, mirror, v, py, y_cond, 4, dT);
            }
        });
}

void solver_model::mirror_dJ() {
    // Parities of J: X-surfaces even/odd/even, Y-surfaces odd/even/even,
    // Z-surfaces odd in all three.
    const parity px(1, -1, 1), py(-1, 1, 1), pz(-1, -1, -1);
    static const int x_always[] = {0, 1, 2}, x_cond[] = {3, 4, 5, 6};
    static const int y_always[] = {0, 1, 2, 5, 6}, y_cond[] = {3, 4};
    static const int z_always[] = {0, 1, 2, 3, 4, 5, 6};
    const bool dox = carries_J(0);
    const bool doy = carries_J(1);
    const bool doz = carries_J(2);
    surface_state* sx = fld.surfaces[0].data();
    surface_state* sy = fld.surfaces[1].data();
    surface_state* sz = fld.surfaces[2].data();
    auto dJ = [](surface_state& s) -> double& { return s.dJ; };
    const int hx = ncx / 2, hy = ncy / 2, hz = ncz / 2;
    const int nt = mirror_threads(ncz, threads);

    const box octant = box::of_extent(hx + 1, hy + 1, hz + 1);
#pragma omp parallel for schedule(static) num_threads(nt)
    for (int k = 0; k <= hz; ++k)
        octant.layer(k).for_each([&](int i, int j, int) {
            const bool zc = cube == 1 && k != hz;
            if (dox) {
                const int n = surface_index(0, i, j, k);
                int mirror[7];
                surface_mirrors(0, i, j, k, mirror);
                surface_state& s = sx[n];
                if (j == hy) s.dJ = 0;
                const double v = s.dJ;
                write_images(sx, mirror, v, px, x_always, 3, dJ);
                if (zc) write_images(sx, mirror, v, px, x_cond, 4, dJ);
            }
            if (doy) {
                const int n = surface_index(1, i, j, k);
                int mirror[7];
                surface_mirrors(1, i, j, k, mirror);
                surface_state& s = sy[n];
                if (i == hx) s.dJ = 0;
                const double v = s.dJ;
                write_images(sy, mirror, v, py, y_always, 5, dJ);
                if (zc) write_images(sy, mirror, v, py, y_cond, 2, dJ);
            }
            if (doz) {
                const int n = surface_index(2, i, j, k);
                int mirror[7];
                surface_mirrors(2, i, j, k, mirror);
                surface_state& s = sz[n];
                if (i == hx || j == hy) s.dJ = 0;
                const double v = s.dJ;
                write_images(sz, mirror, v, pz, z_always, 7, dJ);
            }
        });
}
