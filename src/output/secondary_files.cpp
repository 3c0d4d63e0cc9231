// Secondary result files of every time step: surface current densities,
// edge changes of T, the field on the observation box, and the averages of
// each cell column over the sample thickness.
#include <string>
#include <vector>

#include "driver/class_cube.h"
#include "output/result_file.h"

namespace {

void write_step_label(result_file& out, int it) { out << "#step: " << it - 1 << '\n'; }

// Tz.txt for a surface plot: the (x, y, value) grid once with rows of
// constant x and once with rows of constant y, so that a plotting tool can
// draw the mesh lines in both directions. `cell(i, j)` gives the bottom-layer
// cell, `value(i, j)` the value written.
template <class Cell, class Value>
void write_Tz(const class_cube& cb, int it, Cell cell, Value value) {
    const std::string path = cb.ctx.data_path("Tz.txt");
    result_file out(path);
    write_step_label(out, it);
    for (int i = 0; i < cb.ncx; ++i) {
        for (int j = 0; j < cb.ncy; ++j) {
            const cell_rec& c = cell(i, j);
            out << c.rc[0] << '\t' << c.rc[1] << '\t' << value(i, j) << '\n';
        }
        out << '\n';
    }
    out << '\n';
    for (int j = 0; j < cb.ncy; ++j) {
        for (int i = 0; i < cb.ncx; ++i) {
            const cell_rec& c = cell(i, j);
            out << c.rc[0] << '\t' << c.rc[1] << '\t' << value(i, j) << '\n';
        }
        out << '\n';
    }
    out << "\n\n";
    out.close();
}

}  // namespace

void class_cube::save_surface() {
    const bool source = Ismax != 0;
    {
        const std::string path = ctx.data_path("output_Jx.txt");
        result_file out(path);
        if (it == 1)
            out << "#1\t2\t3\t4\t5\t\t 6\t\t7\t\t 8 9\t10\n"
                   "#n i j k X[0] X[1] X[2] J dJ dAa\n";
        write_step_label(out, it);
        for (int k = 0; k < ncz; ++k)
            for (int j = 0; j < ncy; ++j)
                for (int i = 0; i <= ncx; ++i) {
                    const int n = ijktonsurX(i, j, k);
                    const surface_rec& s = surX[n];
                    out << n << '\t' << i << '\t' << j << '\t' << k << '\t' << s.X[0] << '\t'
                        << s.X[1] << '\t' << s.X[2] << '\t' << s.J + s.dJ << '\t' << s.dJ << '\t'
                        << s.dAa << '\n';
                }
        out.close();
    }
    {
        const std::string path = ctx.data_path("output_Jy.txt");
        result_file out(path);
        if (it == 1)
            out << "#1\t2\t3 4 5    6    7    8 9\t10\t\t 11  12   13\n"
                   "#n i j k X[0] X[1] X[2] J dJ dAa Aa0 snAy us\n";
        write_step_label(out, it);
        for (int k = 0; k < ncz; ++k)
            for (int j = 0; j <= ncy; ++j)
                for (int i = 0; i < ncx; ++i) {
                    const int n = ijktonsurY(i, j, k);
                    const surface_rec& s = surY[n];
                    out << n << '\t' << i << '\t' << j << '\t' << k << '\t' << s.X[0] << '\t'
                        << s.X[1] << '\t' << s.X[2] << '\t' << s.J + s.dJ << '\t' << s.dJ << '\t'
                        << s.dAa << '\t' << s.Aa;
                    if (source) out << '\t' << snAy[n] << '\t' << s.us;
                    out << '\n';
                }
        out.close();
    }
    {
        const std::string path = ctx.data_path("output_Jz.txt");
        result_file out(path);
        if (it == 1)
            out << "#1\t2\t3 4 5    6    7    8 9  10    11\n"
                   "#n i j k X[0] X[1] X[2] J dJ av_dA snAz\n";
        write_step_label(out, it);
        for (int k = 0; k <= ncz; ++k)
            for (int j = 0; j < ncy; ++j)
                for (int i = 0; i < ncx; ++i) {
                    const int n = ijktonsurZ(i, j, k);
                    const surface_rec& s = surZ[n];
                    out << n << '\t' << i << '\t' << j << '\t' << k << '\t' << s.X[0] << '\t'
                        << s.X[1] << '\t' << s.X[2] << '\t' << s.J + s.dJ << '\t' << s.dJ << '\t'
                        << s.dA;
                    if (source) out << '\t' << snAz[n];
                    out << '\n';
                }
        out.close();
    }
}

void class_cube::save_edge() {
    // The two axes across the edge come first and the axis along it last,
    // so each layer reads as a map of dT over the plane normal to the edges.
    // Each file runs its layers along the edge's own axis `ax`, then the two
    // axes across it in the order (b, c), innermost c.
    const char* const head =
        "#1\t2\t\t 3    4    5\n"
        "#n X[0] X[1] X[2] dT\n";
    auto write = [&](const std::string& path, const std::vector<edge_rec>& edges, int ax, int b,
                     int cc, int ni, int nj, int nk, auto number) {
        const int count[3] = {ni, nj, nk};
        result_file out(path);
        if (it == 1) out << head;
        write_step_label(out, it);
        int ijk[3];
        for (ijk[ax] = 0; ijk[ax] < count[ax]; ++ijk[ax]) {
            for (ijk[b] = 0; ijk[b] < count[b]; ++ijk[b])
                for (ijk[cc] = 0; ijk[cc] < count[cc]; ++ijk[cc]) {
                    const int n = number(ijk[0], ijk[1], ijk[2]);
                    const edge_rec& e = edges[n];
                    const int across0 = ax == 0 ? 1 : 0, across1 = ax == 2 ? 1 : 2;
                    out << n << '\t' << e.rc[across0] << '\t' << e.rc[across1] << '\t'
                        << e.rc[ax] << '\t' << e.dT << '\n';
                }
            out << "\n\n";
        }
        out.close();
    };
    // Z-edges: layers z, then y, x innermost; X-edges: layers x, then z, y;
    // Y-edges: layers y, then z, x.
    write(ctx.data_path("output_dTz.txt"), edgesZ, 2, 1, 0, ncx + 1, ncy + 1, ncz,
          [this](int i, int j, int k) { return ijktonedgeZ(i, j, k); });
    write(ctx.data_path("output_dTx.txt"), edgesX, 0, 2, 1, ncx, ncy + 1, ncz + 1,
          [this](int i, int j, int k) { return ijktonedgeX(i, j, k); });
    write(ctx.data_path("output_dTy.txt"), edgesY, 1, 2, 0, ncx + 1, ncy, ncz + 1,
          [this](int i, int j, int k) { return ijktonedgeY(i, j, k); });
}

void class_cube::save_plane() {
    auto vec3 = [](result_file& out, const std::vector<double>& v, int n) {
        const std::size_t p = 3 * static_cast<std::size_t>(n);
        out << '\t' << v[p] << '\t' << v[p + 1] << '\t' << v[p + 2];
    };
    {
        const std::string path = ctx.data_path("output_plane.txt");
        result_file out(path);
        if (it == 1)
            out << "#1 2     3     4 \t\t5   6   7   8  9  10\n"
                   "#n rc[x] rc[y] rc[z] BJx BJy BJz Bx By Bz\n";
        write_step_label(out, it);
        for (int k = 0; k < nczp; ++k) {
            for (int j = 0; j < ncyp; ++j)
                for (int i = 0; i < ncxp; ++i) {
                    const int n = iplanecell(i, j, k);
                    out << n;
                    vec3(out, rcp, n);
                    vec3(out, B_Jp, n);
                    vec3(out, Bp, n);
                    out << '\n';
                }
            out << "\n\n";
        }
        out.close();
    }
    {
        // Not emptied at the start of a run: successive runs (a parameter
        // sweep) collect their field profiles in this one file.
        const std::string path = ctx.data_path("cross_plane.txt");
        result_file out(path);
        if (it == 1)
            out << "#1 2 3     4 \t\t5     6\n"
                   "#n t rc[x] rc[y] rc[z] Bz\n";
        write_step_label(out, it);
        // The row of the observation box taken is the sample's middle row
        // index, whatever the box's own size.
        const int jm = ncy / 2;
        for (int k = 0; k < nczp; ++k) {
            for (int j = 0; j < ncyp; ++j) {
                if (j != jm) continue;
                for (int i = 0; i < ncxp; ++i) {
                    const int n = iplanecell(i, j, k);
                    out << n << '\t' << t;
                    vec3(out, rcp, n);
                    vec3(out, B_Jp, n);
                    vec3(out, Bp, n);
                    out << '\n';
                }
            }
            out << "\n\n";
        }
        out.close();
    }
}

void class_cube::cal_AV() {
    const std::size_t ncol = static_cast<std::size_t>(ncx) * ncy;
    std::vector<double>* av[9] = {&avJx, &avJy, &avJz, &avBx, &avBy, &avBz, &avTx, &avTy, &avTz};
    for (auto* a : av) a->assign(ncol, 0.0);
    for (int k = 0; k < ncz; ++k)
        for (int j = 0; j < ncy; ++j)
            for (int i = 0; i < ncx; ++i) {
                const cell_rec& c = cells[icell(i, j, k)];
                const std::size_t p = static_cast<std::size_t>(icell(i, j, 0));
                avJx[p] += c.J[0] / ncz;
                avJy[p] += c.J[1] / ncz;
                avJz[p] += c.J[2] / ncz;
                avBx[p] += c.B[0] / ncz;
                avBy[p] += c.B[1] / ncz;
                avBz[p] += c.B[2] / ncz;
                avTx[p] += c.T[0] / ncz;
                avTy[p] += c.T[1] / ncz;
                avTz[p] += c.T[2] / ncz;
            }
}

void class_cube::save_AV() {
    {
        const std::string path = ctx.data_path("outputAV.txt");
        result_file out(path);
        if (it == 1)
            out << "#1 2     3     4 \t\t5  6  7  8  9  10 11 12 13\n"
                   "#n rc[x] rc[y] rc[z] Jx Jy Jz Bx By Bz Tx Ty Tz\n";
        write_step_label(out, it);
        for (int j = 0; j < ncy; ++j)
            for (int i = 0; i < ncx; ++i) {
                const int c = icell(i, j, 0);
                const std::size_t p = static_cast<std::size_t>(c);
                const cell_rec& r = cells[c];
                out << c << '\t' << r.rc[0] << '\t' << r.rc[1] << '\t' << r.rc[2] << '\t'
                    << avJx[p] << '\t' << avJy[p] << '\t' << avJz[p] << '\t' << avBx[p] << '\t'
                    << avBy[p] << '\t' << avBz[p] << '\t' << avTx[p] << '\t' << avTy[p] << '\t'
                    << avTz[p] << '\n';
            }
        out << "\n\n";
        out.close();
    }
    write_Tz(
        *this, it, [this](int i, int j) -> const cell_rec& { return cells[icell(i, j, 0)]; },
        [this](int i, int j) { return avTz[static_cast<std::size_t>(icell(i, j, 0))]; });
}

void class_cube::save_Tz() {
    auto cell = [this](int i, int j) -> const cell_rec& { return cells[icell(i, j, 0)]; };
    write_Tz(*this, it, cell, [&](int i, int j) { return cell(i, j).T[2]; });
}
