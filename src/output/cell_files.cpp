// Per-cell result files of every time step: the whole grid sliced along z, x
// and y, two cross-sections through the middle of the sample, and with a
// magnet the flux-pump voltages, forces and line profile. The values the
// cells do not hold (magnet field, flux-pump row) come from the step's
// results (step_results.cpp).
#include <string>

#include "kernels/assert.h"
#include "output/run_view.h"
#include "kernels/vec.h"
#include "output/file_headers.h"
#include "output/result_file.h"
#include "output/text_blocks.h"

namespace {

// The cylindrical coordinates of a cell, never computed.
constexpr double k_none = 0.0;

void write_step_label(result_file& out, int it) { out << "#step: " << it - 1 << '\n'; }

// Columns 1 to 37 of a cell row: index through eJ. `UN` writes U and N, the
// y file writes the integer 0 in their place.
void write_cell_core(result_file& out, int n, const cell_rec& g, const cell_state& c, bool UN) {
    out << n << '\t' << g.rc[0] << '\t' << g.rc[1] << '\t' << g.rc[2] << '\t' << k_none << '\t'
        << k_none << '\t' << k_none << '\t' << c.Jcpar << '\t' << c.J[0] << '\t' << c.J[1]
        << '\t' << c.J[2] << '\t' << vec_mod(c.J) << '\t' << c.Jc << '\t';
    if (UN)
        out << c.U << '\t' << c.N << '\t';
    else
        out << 0 << '\t' << 0 << '\t';
    out << c.A_a[0] << '\t' << c.A_a[1] << '\t' << c.A_a[2] << '\t' << c.B_J[0] << '\t'
        << c.B_J[1] << '\t' << c.B_J[2] << '\t' << c.B[0] << '\t' << c.B[1] << '\t' << c.B[2]
        << '\t' << c.T[0] << '\t' << c.T[1] << '\t' << c.T[2] << '\t' << c.m[0] << '\t' << c.m[1]
        << '\t' << c.m[2] << '\t' << c.E[0] << '\t' << c.E[1] << '\t' << c.E[2] << '\t' << c.loss
        << '\t' << c.eJ[0] << '\t' << c.eJ[1] << '\t' << c.eJ[2];
}

// ---- header lines, written once at the start of a fresh run ----

const char* const z_head =
    "#1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\t16\t17\t18\t19\t20\t21\t22"
    "\t23\t24\t25\t26\t27\t28\t29\t30\t31\t32\t33\t34\t35\t36\t37\t38\t39\t40\t41"
    "\t42\t43\n"
    "#n rc[x] rc[y]\trc[z]\trec[r]\trec[fi]\trec[z]\tJcpar\tJx\tJy\tJz\t|J|\tJc\tU"
    "\tN\tA_ax\tA_ay\tA_az\tB_Jx\tB_Jy\tB_Jz\tBx\tBy\tBz\tTx\tTy\tTz\tmx\tmy\tmz\tEx"
    "\tEy\tEz\tloss\teJx\teJy\teJz\tpBz\tAphi\tBmagr\tBmagx\tBmagy\tBmagz\tE\n";
const char* const flux_pump_head =
    "#1 2 3 4 5 6 7 8 9 10 11 12 13 14\n"
    "#it t[s] Eav.l[V] Ee.l[V] DeltaV.l[V] DAa.l[V] DAs.l[V] Eav_c.l[V] "
    "DAs_c.l[V] DeltaV_c.l[V] DeltaZ[mm] Fx[N] Fy[N] Fz[N]\n";
// (Its second line starts without '#'.)
const char* const flux_pump_line_head =
    "#1 2 3 4\n"
    "X_Tape[m] #Bmagr_l[T] Bmagz_l[T] Jy_l[A/m] Jy_l/Jc0[-]\n";
const char* const cross_x_head =
    "#1 2     3     4 \t\t5  6  7  8  9\n"
    "#n rc[x] rc[y] rc[z] Jx Ex Ey Ez P\n";
const char* const cross_y_head =
    "#1 2     3     4 \t\t5  6  7  8  9 10 \n"
    "#n rc[x] rc[y] rc[z] Jy Ex Ey Ez P Bz\n";
const char* const x_head =
    "#1 2     3     4  \t\t5  \t\t 6   \t\t 7   \t\t8   \t 9  10 11 12  13  14  15 "
    "\t16   17   18 \t 19 \t20 \t 21 \t22 23 24 25 26 27 28 29 30 31 32 33\t34\t 35"
    "\t 36\t 37\n"
    "#n rc[x] rc[y] rc[z] rec[r] rec[fi] rec[z] Jcpar  Jx Jy Jz |J| Jc  U   N "
    "\tA_ax A_ay A_az B_Jx B_Jy B_Jz Bx By Bz Tx Ty Tz mx my mz Ex Ey Ez loss eJx "
    "eJy eJz\n";
const char* const y_head =
    "#1 2     3     4  \t\t5  \t \t 6   \t\t 7   \t\t8   \t9  10 11 12  13  14  15"
    "\t 16   17   18 \t19 \t 20 \t21 \t 22 23 24 25 26 27 28 29 30 31 32 33 34\t  35"
    "\t36\t37\n"
    "#n rc[x] rc[z] rc[y] rec[r] rec[fi] rec[z] Jcpar Jx Jy Jz |J| Jc  0\t 0 \t "
    "A_ax A_ay A_az B_Jx B_Jy B_Jz Bx By Bz Tx Ty Tz mx my mz Ex Ey Ez loss eJx eJy "
    "eJz\n";

// ---- the step's block of each file ----

// output3Dz: z layers, x innermost; the magnet columns are 0 without one.
void write_z_slices(const run_view& c) {
    result_file out(c.grid.ctx.data_path("output3Dz.txt"));
    write_step_label(out, c.now.it);
    const magnet_at_cell none;
    for (int k = 0; k < c.grid.ncz; ++k) {
        for (int j = 0; j < c.grid.ncy; ++j)
            for (int i = 0; i < c.grid.ncx; ++i) {
                const int n = c.grid.icell(i, j, k);
                const cell_rec& e = c.grid.cells[n];
                const cell_state& v = c.grid.fld.cells[n];
                const magnet_at_cell& m =
                    c.grid.magnet == 1 ? c.now.mag_cells[static_cast<std::size_t>(n)] : none;
                write_cell_core(out, n, e, v, true);
                out << '\t' << v.pB[2] << '\t' << m.Aphi << '\t' << m.Bmagr << '\t' << m.Bx
                    << '\t' << m.By << '\t' << m.Bz << '\t' << vec_mod(v.E) << '\n';
            }
        out << "\n\n";
    }
    out.close();
}

void write_flux_pump(const run_view& c) {
    const flux_pump_row& r = c.now.fp_row;
    result_file out(c.grid.ctx.data_path("Flux_Pump.txt"));
    out << c.now.it << '\t' << c.now.t << '\t' << r.Eav << '\t' << r.Ee << '\t' << r.DeltaV << '\t'
        << r.DAa << '\t' << r.DAs << '\t' << r.Eav_c << '\t' << r.DAs_c << '\t' << r.DeltaV_c
        << '\t' << r.DeltaZ << '\t' << r.F[0] << '\t' << r.F[1] << '\t' << r.F[2] << '\t'
        << '\n';
    out.close();
}

// The bottom-layer cells of the middle row j = ncy/2 across the tape.
void write_flux_pump_line(const run_view& c) {
    result_file out(c.grid.ctx.data_path("Flux_Pump_Line.txt"));
    write_step_label(out, c.now.it);
    const int jm = c.grid.ncy / 2;
    for (int i = 0; i < c.grid.ncx; ++i) {
        const int n = c.grid.icell(i, jm, 0);
        const cell_rec& e = c.grid.cells[n];
        const cell_state& v = c.grid.fld.cells[n];
        const magnet_at_cell& m = c.now.mag_cells[static_cast<std::size_t>(n)];
        out << i << '\t' << e.rc[0] << '\t' << m.Bmagr << '\t' << m.Bz << '\t' << v.J[1] << '\t'
            << v.J[1] / c.grid.Jc << '\n';
    }
    out << "\n\n";
    out.close();
}

// At the last step: the voltages of every step integrated over time. The
// file gets its header here, as it is written once.
void write_flux_pump_accu(const run_view& c) {
    result_file out(c.grid.ctx.data_path("Flux_Pump_Accu.txt"));
    out << "#1\t \t2\t\t\t\t\t  3\t\t\t\t\t\t\t     4\t           6\t\n"
           "#it\tt[s]\tEe_accu.l[V]\tDV_accu.l[V]\t DV_av.l[V]\n";
    double Ea = 0, Da = 0;
    for (int s = 1; s <= c.grid.step && static_cast<std::size_t>(s) < c.losses.fp_Ee.size(); ++s) {
        const double ts = s * c.now.dt;
        Ea += c.now.dt * c.losses.fp_Ee[static_cast<std::size_t>(s)];
        Da += c.now.dt * c.losses.fp_DeltaV[static_cast<std::size_t>(s)];
        out << s << '\t' << ts << '\t' << Ea << '\t' << Da / ts << '\t' << Da / ts << '\n';
    }
    out.close();
}

// The cells i = ncx/2, one group per z layer, numbered on through the step.
void write_cross_section_x(const run_view& c) {
    result_file out(c.grid.ctx.data_path("cross_sectionX.txt"));
    write_step_label(out, c.now.it);
    const int im = c.grid.ncx / 2;
    int row = 0;
    for (int k = 0; k < c.grid.ncz; ++k) {
        for (int j = 0; j < c.grid.ncy; ++j) {
            const cell_rec& e = c.grid.cells[c.grid.icell(im, j, k)];
            const cell_state& v = c.grid.fld.cells[c.grid.icell(im, j, k)];
            out << row++ << '\t' << e.rc[0] << '\t' << e.rc[1] << '\t' << e.rc[2] << '\t'
                << v.J[0] << '\t' << v.E[0] << '\t' << v.E[1] << '\t' << v.E[2] << '\t' << v.loss
                << '\n';
        }
        out << "\n\n";
    }
    out.close();
}

// The cells j = ncy/2 in one group (the cells whose current is Itotal).
void write_cross_section_y(const run_view& c) {
    result_file out(c.grid.ctx.data_path("cross_sectionY.txt"));
    write_step_label(out, c.now.it);
    const int jm = c.grid.ncy / 2;
    int row = 0;
    for (int k = 0; k < c.grid.ncz; ++k)
        for (int i = 0; i < c.grid.ncx; ++i) {
            const cell_rec& e = c.grid.cells[c.grid.icell(i, jm, k)];
            const cell_state& v = c.grid.fld.cells[c.grid.icell(i, jm, k)];
            out << row++ << '\t' << e.rc[0] << '\t' << e.rc[1] << '\t' << e.rc[2] << '\t'
                << v.J[1] << '\t' << v.E[0] << '\t' << v.E[1] << '\t' << v.E[2] << '\t' << v.loss
                << '\t' << v.B[2] << '\n';
        }
    out << "\n\n";
    out.close();
}

// output3Dx: x slices, y innermost.
void write_x_slices(const run_view& c) {
    result_file out(c.grid.ctx.data_path("output3Dx.txt"));
    write_step_label(out, c.now.it);
    for (int i = 0; i < c.grid.ncx; ++i) {
        for (int k = 0; k < c.grid.ncz; ++k)
            for (int j = 0; j < c.grid.ncy; ++j) {
                const int n = c.grid.icell(i, j, k);
                write_cell_core(out, n, c.grid.cells[n], c.grid.fld.cells[n], true);
                out << '\n';
            }
        out << "\n\n";
    }
    out.close();
}

// output3Dy: y slices, x innermost; U and N are written as 0.
void write_y_slices(const run_view& c) {
    result_file out(c.grid.ctx.data_path("output3Dy.txt"));
    write_step_label(out, c.now.it);
    for (int j = 0; j < c.grid.ncy; ++j) {
        for (int k = 0; k < c.grid.ncz; ++k)
            for (int i = 0; i < c.grid.ncx; ++i) {
                const int n = c.grid.icell(i, j, k);
                write_cell_core(out, n, c.grid.cells[n], c.grid.fld.cells[n], false);
                out << '\n';
            }
        out << "\n\n";
    }
    out.close();
}

}  // namespace

void write_cell_file_headers(const run_view& c, text_fields fields) {
    if (fields != text_fields::none) append_text(c.grid.ctx.data_path("output3Dz.txt"), z_head);
    if (c.grid.magnet == 1) {
        append_text(c.grid.ctx.data_path("Flux_Pump.txt"), flux_pump_head);
        append_text(c.grid.ctx.data_path("Flux_Pump_Line.txt"), flux_pump_line_head);
    }
    append_text(c.grid.ctx.data_path("cross_sectionX.txt"), cross_x_head);
    append_text(c.grid.ctx.data_path("cross_sectionY.txt"), cross_y_head);
    if (fields == text_fields::xyz) {
        append_text(c.grid.ctx.data_path("output3Dx.txt"), x_head);
        append_text(c.grid.ctx.data_path("output3Dy.txt"), y_head);
    }
}

void save_3d(const run_view& c, text_fields fields) {
    const grid_model& g = c.grid;
    SC3D_ASSERT(g.magnet != 1 || c.now.mag_cells.size() == static_cast<std::size_t>(g.ncells),
                "the magnet's field at the " + std::to_string(g.ncells) +
                    " cells (flux_pump_step) before the cell files, found " +
                    std::to_string(c.now.mag_cells.size()));
    if (fields != text_fields::none) write_z_slices(c);
    if (g.magnet == 1) write_flux_pump_line(c);
    write_cross_section_x(c);
    write_cross_section_y(c);
    if (fields == text_fields::xyz) {
        write_x_slices(c);
        write_y_slices(c);
    }
}

void save_flux_pump(const run_view& c) {
    write_flux_pump(c);
    if (c.now.it == c.grid.step) write_flux_pump_accu(c);
}
