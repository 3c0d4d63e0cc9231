// The time loop: for every step the excitation, then refinement levels of
// sector iterations until the largest change of dT is within one step size,
// then the results.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>

#include "driver/class_cube.h"

namespace {

using wall = std::chrono::steady_clock;

double ms_since(wall::time_point a) {
    return std::chrono::duration<double, std::milli>(wall::now() - a).count();
}

// A level that has not met its convergence test after this many iterations
// is ended with a warning instead of running forever.
constexpr int max_iterations = 100000;

}  // namespace

// The edges that carry T: Z-edges for a film in the xy plane, X-edges when
// ncx = 1, Y-edges when ncy = 1, all three for a bulk.
void class_cube::save_temp() {
    auto copy = [this](std::vector<edge_rec>& edges) {
        const int ne = static_cast<int>(edges.size());
        edge_rec* __restrict e = edges.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int n = 0; n < ne; ++n) e[n].dT0 = e[n].dT;
    };
    if (ncz == 1 || cube == 1) copy(edgesZ);
    if (ncx == 1 || cube == 1) copy(edgesX);
    if (ncy == 1 || cube == 1) copy(edgesY);
}

void class_cube::damping(double l) {
    auto damp = [this, l](std::vector<edge_rec>& edges) {
        const int ne = static_cast<int>(edges.size());
        edge_rec* __restrict e = edges.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int n = 0; n < ne; ++n) e[n].dT = e[n].dT0 + (e[n].dT - e[n].dT0) * l;
    };
    if (ncz == 1 || cube == 1) damp(edgesZ);
    if (ncx == 1 || cube == 1) damp(edgesX);
    if (ncy == 1 || cube == 1) damp(edgesY);
}

void class_cube::dif(double& max, double l, int& changed) {
    max = 0;
    changed = 0;
    auto scan = [&](const std::vector<edge_rec>& edges) {
        for (const edge_rec& e : edges) {
            const double d = std::fabs(l * (e.dT - e.dT0));
            if (d > max) max = d;
            if (e.dT != e.dT0) ++changed;
        }
    };
    if (ncz == 1 || cube == 1) scan(edgesZ);
    if (ncx == 1 || cube == 1) scan(edgesX);
    if (ncy == 1 || cube == 1) scan(edgesY);
}

namespace {

// Step size of the convergence test: the smallest T step of the carrying
// edges; for a film or wire the step of its one carrying family.
double select_h(const class_cube& c) {
    double h = 0;
    if (c.ncz != 1) h = std::min(std::min(c.htpx, c.htpy), c.htpz);
    if (c.ncx == 1) h = c.htpx;
    if (c.ncy == 1) h = c.htpy;
    if (c.ncz == 1) h = c.htpz;
    return h;
}

// Field-dependent quantities after a change of the current.
void refresh_field(class_cube& c, double& field_ms) {
    if (c.rel == 1) return;
    auto t0 = wall::now();
    c.magnetic_field();
    field_ms += ms_since(t0);
    if (c.rel == 2 || c.rel == 3) {
        c.recal_theta();
        c.critical_Jc();
    }
    if (c.nBdep == 1) c.recal_nB();
}

}  // namespace

void class_mcube::cycle_dt() {
    Bat = 0;
    Is = 0;
    for (int c = 0; c < 3; ++c) Bap[c] = Ba[c] = 0;
    Ba_on = Bamax != 0;

    int changed = 0;
    it = (Bamode == 0 || Bamode == 2) ? 1 : static_cast<int>(1 + ns / 4.0);
    // The damping applies to a bulk and to every law but the constant-Jc
    // power law on a film, where plain sector steps converge on their own.
    const bool damped_run = cube == 1 || rel != 1;

    for (; it <= step; ++it) {
        iter = 0;
        if (Bamax != 0) set_Ba(it);
        if (Ismax != 0) set_Is(it);
        ctx.con.info() << "Time step: " << it << "\n";
        time_variable();
        if (magnet != 0) set_Magnet();
        set_Jc(it);
        if (ncz == 1) htpx = htpy = htnx = htny = 0;
        double h = select_h(*this);
        const double ht0 = h;
        const std::time_t step_start = std::time(nullptr);

        do {
            int count = 1;
            double max = 1e10, l = 0.9, pmax = 1e10, maxl = 1e10;
            const auto level_start = wall::now();
            do {
                pmax = std::min(pmax, max);
                const int prev_changed = changed;
                save_temp();
                int damped = 0;
                double a_ms = 0, b_ms = 0;
                ++count;
                const auto iter_start = wall::now();

                for (int g = 0; g < ngroups; ++g) {
                    recal_U();
                    nrange(g);
                    const int nsec = g == 0 ? nsall1 : g == 1 ? nsall2 : nsall3;
#pragma omp parallel for schedule(static) num_threads(threads)
                    for (int s = 0; s < nsec; ++s) sector_iter(s);
                    if (symm == 2) symm_dT();
                    if (damped_run) damping(l);
                    cal_dJfromdT();
                    if (symm == 2) symm_dJ();
                    const auto a0 = wall::now();
                    if (multipole == 0) {
                        cal_av_dA(g);
                    } else {
                        recal_e_sec();
                        multipole_expansion_av_dA();
                    }
                    a_ms += ms_since(a0);
                    refresh_field(*this, b_ms);
                }
                const double iter_s = ms_since(iter_start) / 1000;

                dif(max, 1, changed);
                auto lower = [&]() {
                    // A negative factor would reverse the change it damps.
                    if (l - 0.01 < 0) {
                        l = 0;
                        if (!l_warned) {
                            ctx.con.warn() << "sc3d: warning: relaxation factor held at 0 in time step "
                                      << it << ", level " << iter + 1 << "\n";
                            l_warned = true;
                        }
                    } else {
                        l = l - 0.01;
                    }
                };
                if (changed == prev_changed) lower();

                if (damped_run) {
                    maxl = max;
                    if (max > pmax) {
                        do {
                            dif(maxl, l, changed);
                            if (maxl > pmax) lower();
                        } while (!(maxl <= pmax || l <= 0.02));
                        damping(l);
                        damped = 1;
                        cal_dJfromdT();
                        if (symm == 2) symm_dJ();
                        cal_av_dA(2);
                        refresh_field(*this, b_ms);
                    }
                }

                ctx.con.info() << " max " << max << " maxl " << maxl << " pmax " << pmax
                          << "   changed " << changed << " h " << h << " l " << l << " " << damped
                          << "   Minimi: " << iter_s << "s cal_dA: " << a_ms << "ms B " << b_ms
                          << " ms\n";
                if (count - 1 >= max_iterations && max > h + h / 50) {
                    ctx.con.warn() << "sc3d: warning: time step " << it << ", level " << iter + 1
                              << " ended after " << max_iterations
                              << " iterations without convergence (max " << max << ", h " << h
                              << ")\n";
                    break;
                }
            } while (max > h + h / 50);

            const double level_s = ms_since(level_start) / 1000;
            ++iter;
            ctx.con.info() << iter << " " << count - 1 << " htpz " << htpz << " htpx " << htpx
                      << " htpy " << htpy << " h " << h << " ht0*tolJ " << ht0 * tolJ
                      << " ht0*tolJ- " << (ht0 * tolJ + ht0 * tolJ / 10) << "    time " << level_s
                      << "s\n";
            htpx /= 10;
            htnx /= 10;
            htpy /= 10;
            htny /= 10;
            htpz /= 10;
            htnz /= 10;
            h = select_h(*this);
        } while (h > ht0 * tolJ + ht0 * tolJ / 10);

        const double step_s = std::difftime(std::time(nullptr), step_start);
        ctx.con.info() << "Time: " << step_s << " sec " << step_s / 3600 << " h \n\n";
        ctx.con.info() << "Saving results... \n";

        const std::time_t save_start = std::time(nullptr);
        magnetic_field();
        if (plane == 1) external_magnetic_field();
        interpolation_cell();
        recal_U();
        save_surface();
        save_edge();
        save_3d();
        if (plane == 1) save_plane();
        loss();
        if (ncz == 1) {
            save_Tz();
        } else {
            cal_AV();
            save_AV();
        }
        ctx.con.info() << "Time: " << std::difftime(std::time(nullptr), save_start) << " sec\n\n";
        ctx.con.info().flush();
    }

    ctx.con.info() << "Total Loss: " << Qt << " J\n";
    ctx.con.info() << "Linear Loss: " << Ql << " J\n";
    ctx.con.info() << "Superconducting Loss: " << Qs << " J\n";
    ctx.con.info() << "Total loss from first half of magnetization loop: " << Qm2 << " J\n";
    ctx.con.info() << "Total Loss from entire magnetization loop: " << Qm << " J\n";
}
