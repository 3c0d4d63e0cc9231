// Per-cell result files of every time step: the whole grid sliced along z, x
// and y, two cross-sections with the transport current through the middle
// one, and with a magnet the flux-pump voltages, forces and line profile.
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "driver/class_cube.h"
#include "kernels/vec.h"
#include "output/result_file.h"

namespace {

// Field of the magnet at one cell, as the z file and the flux-pump files
// need it; evaluated once per cell and step (each value costs 2 nloops + 4
// elliptic integrals).
struct magnet_at_cell {
    double Aphi = 0, Bmagr = 0, Bx = 0, By = 0, Bz = 0;
};

void write_step_label(result_file& out, int it) { out << "#step: " << it - 1 << '\n'; }

// Columns 1 to 37 of a cell row: index through eJ. `UN` writes U and N, the
// y file writes the integer 0 in their place.
void write_cell_core(result_file& out, int n, const cell_rec& c, bool UN) {
    out << n << '\t' << c.rc[0] << '\t' << c.rc[1] << '\t' << c.rc[2] << '\t' << c.rec[0] << '\t'
        << c.rec[1] << '\t' << c.rec[2] << '\t' << c.Jcpar << '\t' << c.J[0] << '\t' << c.J[1]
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

// Signed length of a pair of layer means: negative when the mean vector
// points into the lower half plane, so that a voltage keeps its sign.
double signed_mag(double mx, double my) {
    const double s = std::atan2(my, mx) < 0 ? -1.0 : 1.0;
    return s * std::sqrt(mx * mx + my * my);
}

}  // namespace

void class_cube::save_3d() {
    const std::size_t nc = static_cast<std::size_t>(ncells);
    std::vector<magnet_at_cell> mag;
    if (magnet == 1) {
        mag.resize(nc);
        for (int c = 0; c < ncells; ++c) {
            magnet_at_cell& m = mag[static_cast<std::size_t>(c)];
            Amag_Save(c, m.Aphi);
            Bmag_Save(c, m.Bmagr, m.Bx, m.By, m.Bz);
        }
    }

    {
        const std::string path = ctx.data_path("output3Dz.txt");
        result_file out(path);
        if (it == 1)
            out << "#1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\t16\t17\t18\t19\t20\t21\t22"
                   "\t23\t24\t25\t26\t27\t28\t29\t30\t31\t32\t33\t34\t35\t36\t37\t38\t39\t40\t41"
                   "\t42\t43\n"
                   "#n rc[x] rc[y]\trc[z]\trec[r]\trec[fi]\trec[z]\tJcpar\tJx\tJy\tJz\t|J|\tJc\tU"
                   "\tN\tA_ax\tA_ay\tA_az\tB_Jx\tB_Jy\tB_Jz\tBx\tBy\tBz\tTx\tTy\tTz\tmx\tmy\tmz\tEx"
                   "\tEy\tEz\tloss\teJx\teJy\teJz\tpBz\tAphi\tBmagr\tBmagx\tBmagy\tBmagz\tE\n";
        write_step_label(out, it);
        const magnet_at_cell none;
        for (int k = 0; k < ncz; ++k) {
            for (int j = 0; j < ncy; ++j)
                for (int i = 0; i < ncx; ++i) {
                    const int n = icell(i, j, k);
                    const cell_rec& c = cells[n];
                    const magnet_at_cell& m = magnet == 1 ? mag[static_cast<std::size_t>(n)] : none;
                    write_cell_core(out, n, c, true);
                    out << '\t' << c.pB[2] << '\t' << m.Aphi << '\t' << m.Bmagr << '\t' << m.Bx
                        << '\t' << m.By << '\t' << m.Bz << '\t' << vec_mod(c.E) << '\n';
                }
            out << "\n\n";
        }
        out.close();
    }

    if (magnet == 1) {
        // Voltages along the tape, from the bottom cell layer: the electric
        // field plus the induced parts dAa/dt (magnet) and dA/dt (currents),
        // each as the mean over the layer's ncx*ncy cells and faces.
        const double nlay = static_cast<double>(ncx) * ncy;
        double Ex = 0, Ey = 0, aX = 0, aY = 0, sX = 0, sY = 0;
        for (int j = 0; j < ncy; ++j)
            for (int i = 0; i < ncx; ++i) {
                const cell_rec& c = cells[icell(i, j, 0)];
                Ex += c.E[0];
                Ey += c.E[1];
                const surface_rec& x = surX[ijktonsurX(i, j, 0)];
                const surface_rec& y = surY[ijktonsurY(i, j, 0)];
                aX += x.dAa / dt;
                aY += y.dAa / dt;
                sX += x.dA / dt;
                sY += y.dA / dt;
            }
        const double Eav = Ly * signed_mag(Ex / nlay, Ey / nlay);
        const double DAa = Ly * signed_mag(aX / nlay, aY / nlay);
        const double DAs = Ly * signed_mag(sX / nlay, sY / nlay);
        const double Ee = Eav + DAa + DAs;
        const double DeltaV = Eav + DAs;
        if (it >= 0 && static_cast<std::size_t>(it) < fp_Ee.size()) {
            fp_Ee[static_cast<std::size_t>(it)] = Ee;
            fp_DeltaV[static_cast<std::size_t>(it)] = DeltaV;
        }

        const int jm = ncy / 2;
        double Eav_c = 0, DAs_c = 0;
        for (int i = 0; i < ncx; ++i) {
            Eav_c += Dmag * cells[icell(i, jm, 0)].E[1] / ncx;
            DAs_c += Dmag * surY[ijktonsurY(i, jm, 0)].dA / dt;
        }
        const double DeltaV_c = Eav_c + DAs_c;

        // Lorentz force on the sample, J x (B of the magnet + B of the
        // sample's own currents); the linear stripes are taken out again.
        auto cell_force = [&](int n, double* f) {
            const cell_rec& c = cells[n];
            const magnet_at_cell& m = mag[static_cast<std::size_t>(n)];
            const double Bt[3] = {m.Bx + c.B_J[0], m.By + c.B_J[1], m.Bz + c.B_J[2]};
            vec_rot(c.J, Bt, f);
            vec_scale(f, c.vol);
        };
        double F[3] = {0, 0, 0}, f[3];
        for (int n = 0; n < ncells; ++n) {
            cell_force(n, f);
            F[0] += f[0], F[1] += f[1], F[2] += f[2];
        }
        if (shape == 3 || shape == 4) {
            const int q = ncxs / (ncxl + 1);
            for (int k = 0; k < ncz; ++k)
                for (int j = 0; j < ncy; ++j)
                    for (int s = 0; s < ncxl; ++s) {
                        cell_force(icell((s + 1) * q + s, j, k), f);
                        F[0] -= f[0], F[1] -= f[1], F[2] -= f[2];
                    }
        }

        double mx = 0, my = 0, mz = 0, ma = 0;
        Magloc_linear(mx, my, mz, ma);
        double DeltaZ = 0;
        if (mz < 0)
            DeltaZ = (std::fabs(mz) - Lmag / 2) * 1000;
        else if (mz > 0)
            DeltaZ = (std::fabs(mz) - Lmag / 2 - Lz) * 1000;
        t = it * dt;

        {
            const std::string path = ctx.data_path("Flux_Pump.txt");
            result_file out(path);
            if (it == 1)
                out << "#1 2 3 4 5 6 7 8 9 10 11 12 13 14\n"
                       "#it t[s] Eav.l[V] Ee.l[V] DeltaV.l[V] DAa.l[V] DAs.l[V] Eav_c.l[V] "
                       "DAs_c.l[V] DeltaV_c.l[V] DeltaZ[mm] Fx[N] Fy[N] Fz[N]\n";
            out << it << '\t' << t << '\t' << Eav << '\t' << Ee << '\t' << DeltaV << '\t' << DAa
                << '\t' << DAs << '\t' << Eav_c << '\t' << DAs_c << '\t' << DeltaV_c << '\t'
                << DeltaZ << '\t' << F[0] << '\t' << F[1] << '\t' << F[2] << '\t' << '\n';
            out.close();
        }
        {
            const std::string path = ctx.data_path("Flux_Pump_Line.txt");
            result_file out(path);
            if (it == 1)
                out << "#1 2 3 4\n"
                       "X_Tape[m] #Bmagr_l[T] Bmagz_l[T] Jy_l[A/m] Jy_l/Jc0[-]\n";
            write_step_label(out, it);
            for (int i = 0; i < ncx; ++i) {
                const int n = icell(i, jm, 0);
                const cell_rec& c = cells[n];
                const magnet_at_cell& m = mag[static_cast<std::size_t>(n)];
                out << i << '\t' << c.rc[0] << '\t' << m.Bmagr << '\t' << m.Bz << '\t' << c.J[1]
                    << '\t' << c.J[1] / Jc << '\n';
            }
            out << "\n\n";
            out.close();
        }
        if (it == step) {
            const std::string path = ctx.data_path("Flux_Pump_Accu.txt");
            result_file out(path);
            out << "#1\t \t2\t\t\t\t\t  3\t\t\t\t\t\t\t     4\t           6\t\n"
                   "#it\tt[s]\tEe_accu.l[V]\tDV_accu.l[V]\t DV_av.l[V]\n";
            double Ea = 0, Da = 0;
            for (int s = 1; s <= step && static_cast<std::size_t>(s) < fp_Ee.size(); ++s) {
                const double ts = s * dt;
                Ea += dt * fp_Ee[static_cast<std::size_t>(s)];
                Da += dt * fp_DeltaV[static_cast<std::size_t>(s)];
                out << s << '\t' << ts << '\t' << Ea << '\t' << Da / ts << '\t' << Da / ts << '\n';
            }
            out.close();
        }
    }

    {
        const std::string path = ctx.data_path("cross_sectionX.txt");
        result_file out(path);
        if (it == 1)
            out << "#1 2     3     4 \t\t5  6  7  8  9\n"
                   "#n rc[x] rc[y] rc[z] Jx Ex Ey Ez P\n";
        write_step_label(out, it);
        const int im = ncx / 2;
        int row = 0;
        for (int k = 0; k < ncz; ++k) {
            for (int j = 0; j < ncy; ++j) {
                const cell_rec& c = cells[icell(im, j, k)];
                out << row++ << '\t' << c.rc[0] << '\t' << c.rc[1] << '\t' << c.rc[2] << '\t'
                    << c.J[0] << '\t' << c.E[0] << '\t' << c.E[1] << '\t' << c.E[2] << '\t'
                    << c.loss << '\n';
            }
            out << "\n\n";
        }
        out.close();
    }

    {
        const std::string path = ctx.data_path("cross_sectionY.txt");
        result_file out(path);
        if (it == 1)
            out << "#1 2     3     4 \t\t5  6  7  8  9 10 \n"
                   "#n rc[x] rc[y] rc[z] Jy Ex Ey Ez P Bz\n";
        write_step_label(out, it);
        const int jm = ncy / 2;
        int row = 0;
        double I = 0;
        for (int k = 0; k < ncz; ++k)
            for (int i = 0; i < ncx; ++i) {
                const cell_rec& c = cells[icell(i, jm, k)];
                out << row++ << '\t' << c.rc[0] << '\t' << c.rc[1] << '\t' << c.rc[2] << '\t'
                    << c.J[1] << '\t' << c.E[0] << '\t' << c.E[1] << '\t' << c.E[2] << '\t'
                    << c.loss << '\t' << c.B[2] << '\n';
                I += c.size[2] * c.J[1] * c.size[0];
            }
        out << "\n\n";
        out.close();
        ctx.con.info() << "Total current " << I << " A \n";
    }

    {
        const std::string path = ctx.data_path("output3Dx.txt");
        result_file out(path);
        if (it == 1)
            out << "#1 2     3     4  \t\t5  \t\t 6   \t\t 7   \t\t8   \t 9  10 11 12  13  14  15 "
                   "\t16   17   18 \t 19 \t20 \t 21 \t22 23 24 25 26 27 28 29 30 31 32 33\t34\t 35"
                   "\t 36\t 37\n"
                   "#n rc[x] rc[y] rc[z] rec[r] rec[fi] rec[z] Jcpar  Jx Jy Jz |J| Jc  U   N "
                   "\tA_ax A_ay A_az B_Jx B_Jy B_Jz Bx By Bz Tx Ty Tz mx my mz Ex Ey Ez loss eJx "
                   "eJy eJz\n";
        write_step_label(out, it);
        for (int i = 0; i < ncx; ++i) {
            for (int k = 0; k < ncz; ++k)
                for (int j = 0; j < ncy; ++j) {
                    const int n = icell(i, j, k);
                    write_cell_core(out, n, cells[n], true);
                    out << '\n';
                }
            out << "\n\n";
        }
        out.close();
    }

    {
        const std::string path = ctx.data_path("output3Dy.txt");
        result_file out(path);
        if (it == 1)
            out << "#1 2     3     4  \t\t5  \t \t 6   \t\t 7   \t\t8   \t9  10 11 12  13  14  15"
                   "\t 16   17   18 \t19 \t 20 \t21 \t 22 23 24 25 26 27 28 29 30 31 32 33 34\t  35"
                   "\t36\t37\n"
                   "#n rc[x] rc[z] rc[y] rec[r] rec[fi] rec[z] Jcpar Jx Jy Jz |J| Jc  0\t 0 \t "
                   "A_ax A_ay A_az B_Jx B_Jy B_Jz Bx By Bz Tx Ty Tz mx my mz Ex Ey Ez loss eJx eJy "
                   "eJz\n";
        write_step_label(out, it);
        for (int j = 0; j < ncy; ++j) {
            for (int k = 0; k < ncz; ++k)
                for (int i = 0; i < ncx; ++i) {
                    const int n = icell(i, j, k);
                    write_cell_core(out, n, cells[n], false);
                    out << '\n';
                }
            out << "\n\n";
        }
        out.close();
    }
}
