// The permanent magnet as a source of the solver: the two motion laws (a
// linear sweep along z, a wheel), and the per-step update of the applied
// potential and field at the cells, from the loop fields of kernels/magnet.h.
#include <cmath>
#include <string>
#include <vector>

#include "kernels/assert.h"
#include "kernels/magnet.h"
#include "solver/magnet_source.h"
#include "solver/solver_model.h"

magnet_params magnet_params_of(const solver_model& c) {
    magnet_params p;
    p.Lmag = c.Lmag;
    p.Dmag = c.Dmag;
    p.nloops = c.nloops;
    p.Mr = c.Mr;
    p.mu0 = c.mu0;
    p.pi = c.pi;
    p.cx = c.cx;
    p.cy = c.cy;
    p.cz = c.cz;
    return p;
}

// A single magnet's potential is its own; the wheel's is the sum of its
// magnets' from 0 (0 + -0 is +0: summing a single one from 0 would change
// the sign of a zero).
double magnet_potential_at_surface(const solver_model& c, int n, int dir,
                                   const std::vector<magnet_place>& sources) {
    const surface_rec& s = c.surfaces[dir][n];
    const magnet_params p = magnet_params_of(c);
    auto component = [&](const magnet_place& m) {
        const magnet_potential a = magnet_A(p, m.x, m.y, m.z, s.X[0], s.X[1], s.X[2], m.alpha);
        return dir == 0 ? a.Ax : (dir == 1 ? a.Ay : a.Az);
    };
    if (sources.size() == 1) return component(sources[0]);
    double sum = 0;
    for (const magnet_place& m : sources) sum += component(m);
    return sum;
}

// The field arrays hold the field of the same magnets whose potential the
// surfaces receive: the swept magnet of the linear law, the whole wheel of
// the circular law.
void update_magnet_source(solver_model& c) {
    magnet_errors_handled_by_caller();  // the first use of the elliptic integrals in a run
    const bool first = c.magrot == 1 && c.it == 1;
    const std::vector<magnet_place> sources = c.drive.magnets_at(c.it);
    for (int d = 0; d < 3; ++d) {
        std::vector<surface_state>& sur = c.fld.surfaces[d];
        const int ns_d = static_cast<int>(sur.size());
        for (int n = 0; n < ns_d; ++n) {
            const double A = magnet_potential_at_surface(c, n, d, sources);
            surface_state& s = sur[n];
            // With magrot the magnet is there before the first step, so the
            // first step sees no switch-on jump of the applied potential.
            if (first) s.Aa = A;
            s.dAa = A - s.Aa;
            s.Aa = s.dAa + s.Aa;
        }
    }

    // The field arrays are sized with the configuration for magnet = 1, the
    // only case in which the time loop calls update_magnet_source.
    const size_t nc = static_cast<size_t>(c.ncells);
    SC3D_ASSERT(c.Bmx.size() == nc && c.Bmy.size() == nc && c.Bmz.size() == nc,
                "update_magnet_source: the field arrays Bmx, Bmy, Bmz hold one value per cell (" +
                    std::to_string(c.ncells) + "); found " + std::to_string(c.Bmx.size()) + ", " +
                    std::to_string(c.Bmy.size()) + ", " + std::to_string(c.Bmz.size()));
    const magnet_params p = magnet_params_of(c);
    for (int n = 0; n < c.ncells; ++n) {
        const double* r = c.cells[n].rc;
        double bx = 0, by = 0, bz = 0;
        for (const magnet_place& m : sources) {
            const magnet_field b = magnet_B(p, m.x, m.y, m.z, r[0], r[1], r[2], m.alpha);
            bx += b.Bx;
            by += b.By;
            bz += b.Bz;
        }
        c.Bmx[n] = bx;
        c.Bmy[n] = by;
        c.Bmz[n] = bz;
    }
}

void magnet_field_at_cell(const solver_model& c, int cell, double& Bmagr, double& Bmagx,
                          double& Bmagy, double& Bmagz) {
    const magnet_place m = c.drive.magnet_at(c.it);
    const double* r = c.cells[cell].rc;
    const magnet_field b = magnet_B(magnet_params_of(c), m.x, m.y, m.z, r[0], r[1], r[2], m.alpha);
    Bmagr = b.Brho, Bmagx = b.Bx, Bmagy = b.By, Bmagz = b.Bz;
}

void magnet_potential_at_cell(const solver_model& c, int cell, double& Aphi) {
    const magnet_place m = c.drive.magnet_at(c.it);
    const double* r = c.cells[cell].rc;
    Aphi = magnet_A(magnet_params_of(c), m.x, m.y, m.z, r[0], r[1], r[2], m.alpha).Aphi;
}
