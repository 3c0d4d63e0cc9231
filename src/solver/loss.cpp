// AC loss and magnetisation: the dissipated power per cell and in total, its
// time integral over the periodic part of the cycle, the magnetic moment and
// the hysteresis loss, one row of data/loss.txt per time step.
#include <cmath>
#include <iomanip>
#include <iostream>

#include "driver/class_cube.h"
#include "driver/files.h"
#include "kernels/vec.h"

void class_cube::local_loss(int c) {
    cell_rec& r = cells[c];
    double J0[3], Jm[3];
    interJ0_cell(c, J0);
    // The power of the step is taken at the mid-step current density.
    for (int q = 0; q < 3; ++q) Jm[q] = (J0[q] + r.J[q]) / 2;
    const double mJm = vec_mod(Jm);
    if (mJm == 0)
        vec_cpy(r.eJ, vzero);
    else
        vec_divi(Jm, mJm, r.eJ);
    ES_EJ(r.J, c, r.N, r.Jc, r.B, r.E);
    r.loss = vec_dot(r.E, Jm) * r.vol;
}

namespace {

const char* const loss_path = "data/loss.txt";

}  // namespace

void class_cube::loss() {
    {
        std::ofstream out = open_out(loss_path, true);
        if (it == 1) {
            out << "#1  2  3\t\t  4\t\t    5\t\t   6 \t  7\t   8\t  9\t  10  11  12  13  14\t15 "
                   "   16     17 \t \n";
            out << "#n  t  Px[W]  t-dt/2  Ph[W]  Bax  Bay  Baz  mx  my  mz  Mx  My  Mz  M*ea  "
                   "Ps[W]  Pl[W] \n";
            out << 0 << "\t" << tp << "\t" << Px << "\t" << t - dt / 2 << "\t" << Ph << "\t"
                << Bap[0] << "\t" << Bap[1] << "\t" << Bap[2];
            for (int q = 0; q < 7; ++q) out << "\t" << 0;
            out << "\t" << Ps << "\t" << Pl << "\n";
            vec_cpy(mp, vzero);
        }
        if (it == 11 && plane == 1) {
            out << "#1  2  3\t\t  4\t\t    5\t\t   6 \t  7\t   8\t  9\t  10  11  12  13  14\t15 "
                   "   16     17    18\t 19\t 20\t 21 22 23\n";
            out << "#n  t  Px[W]  t-dt/2  Ph[W]  Bax  Bay  Baz  mx  my  mz  Mx  My  Mz  M*ea  "
                   "Ps[W]  Pl[W] Rcx Rcy Rcz Bx By Bz\n";
            out << 10 << "\t" << tp << "\t" << Px << "\t" << t - 1.5 * dt << "\t" << 0 << "\t"
                << Bap[0] << "\t" << Bap[1] << "\t" << Bap[2];
            for (int q = 0; q < 7; ++q) out << "\t" << 0;
            out << "\t" << Ps << "\t" << Pl;
            for (int q = 0; q < 6; ++q) out << "\t" << 0;
            out << "\n";
            vec_cpy(mp, vzero);
        }
        close_out(out, loss_path);
    }

    Pxp = Px;
    Plp = Pl;
    Psp = Ps;
    Px = Ph = Pl = Ps = 0;
    double m[3] = {0, 0, 0};
    for (int c = 0; c < ncells; ++c) {
        Ph += cells[c].loss;
        for (int q = 0; q < 3; ++q) m[q] += cells[c].m[q];
    }
    ctx.con.info() << " mx " << m[0] << " my " << m[1] << " mz " << m[2] << "\n";
    // Round-off moments of a field-free direction are written as 0.
    for (int q = 0; q < 3; ++q)
        if (std::fabs(m[q]) < 1e-20) m[q] = 0;
    double M[3];
    vec_divi(m, vtotal, M);
    const double Mea = vec_dot(M, uBa);

    ctx.con.info() << "Magnetic field plane [position of the cell] " << ncxp / 2 << " " << ncyp / 2
              << "\n";
    const int obs = plane == 1 ? iplanecell(ncxp / 2, ncyp / 2, 0) : 0;

    // Only the part of the cycle from a quarter to one and a quarter period
    // counts towards the energies: the first quarter is the virgin ramp.
    const double r = dt * it / T;
    const bool periodic = !(r < 0.25 || r > 1.25);
    for (int c = 0; c < ncells; ++c) {
        const cell_rec& cr = cells[c];
        if (periodic) Px += cr.loss;
        if (cr.N == Nl) Pl += cr.loss;
        if (cr.N == N) Ps += cr.loss;
    }
    if (periodic) {
        double mm[3];
        vec_add2(m, mp, mm);
        Qm += -vec_dot(mm, dBa) / 2;
        if (r == 0.75) Qm2 = Qm;
        if (r > 0.25) {
            Qt += (t - tp) * (Px + Pxp) / 2;
            Ql += (t - tp) * (Pl + Plp) / 2;
            Qs += (t - tp) * (Ps + Psp) / 2;
        }
    }

    {
        std::ofstream out = open_out(loss_path, true);
        out << it << std::setprecision(9);
        const double row[] = {t,    Px,   t - dt / 2, Ph,   Ba[0], Ba[1], Ba[2], m[0],
                              m[1], m[2], M[0],       M[1], M[2],  Mea,   Ps,    Pl};
        for (double v : row) out << "\t" << v;
        if (plane == 1) {
            for (int q = 0; q < 3; ++q) out << "\t" << rcp[3 * obs + q];
            for (int q = 0; q < 3; ++q) out << "\t" << Bp[3 * obs + q];
            out << "\n";
        } else {
            out << "\t\n";
        }
        close_out(out, loss_path);
    }
    vec_cpy(mp, m);
}
