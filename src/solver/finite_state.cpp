// The guard after every time step: the committed state must be finite.
//
// A NaN or an infinity anywhere in the state spreads through the sums to
// every entity within a step or two, and the result files would report it
// as numbers. The run stops at the first step that is not finite instead,
// before any of it is written, naming the first value found in the order of
// the unknowns: edge potentials T, surface currents J, cell values (J, E, U,
// loss), then the step's powers, energies and magnetisation.
#include <cmath>
#include <string>
#include <vector>

#include "solver/solver_model.h"

namespace {

std::string value_text(double v) { return std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf"; }

[[noreturn]] void fail(int it, const std::string& where, double v) {
    throw nonfinite_error("time step " + std::to_string(it) + ": " + where + " is " +
                          value_text(v) +
                          "; nothing of this step was written, the results of the steps "
                          "before it are kept");
}

std::string at(const char* entity, std::size_t n, int i, int j, int k) {
    return std::string(entity) + " " + std::to_string(n) + " (i " + std::to_string(i) + ", j " +
           std::to_string(j) + ", k " + std::to_string(k) + ")";
}

// Called when the committed value x + dx of an entity (x its value at the
// start of the step, dx the step's change) is not finite. Names the part that
// is not finite, or the sum where both parts are finite and only it overflows.
[[noreturn]] void fail_sum(int it, double x, double dx, const char* x_name, const char* dx_name,
               const std::string& where) {
    if (!std::isfinite(x)) fail(it, x_name + (" of " + where), x);
    if (!std::isfinite(dx)) fail(it, dx_name + (" of " + where), dx);
    fail(it, std::string(x_name) + " + " + dx_name + " of " + where, x + dx);
}

void check_edges(int it, const std::vector<edge_rec>& edges, const char* entity) {
    for (std::size_t n = 0; n < edges.size(); ++n) {
        const edge_rec& e = edges[n];
        if (std::isfinite(e.T + e.dT)) continue;
        fail_sum(it, e.T, e.dT, "T", "dT", at(entity, n, e.i, e.j, e.k));
    }
}

void check_surfaces(int it, const std::vector<surface_rec>& sur, const char* entity) {
    for (std::size_t n = 0; n < sur.size(); ++n) {
        const surface_rec& s = sur[n];
        if (std::isfinite(s.J + s.dJ)) continue;
        fail_sum(it, s.J, s.dJ, "J", "dJ", at(entity, n, s.i, s.j, s.k));
    }
}

// The cell values the files report: J, the field E, the dissipation
// function U (the minimisation compares U of trial currents with it) and the
// loss.
void check_cells(int it, const std::vector<cell_rec>& cells) {
    static const char* const J_name[3] = {"Jx", "Jy", "Jz"};
    static const char* const E_name[3] = {"Ex", "Ey", "Ez"};
    for (std::size_t n = 0; n < cells.size(); ++n) {
        const cell_rec& c = cells[n];
        const char* name = nullptr;
        double v = 0;
        for (int q = 0; q < 3 && !name; ++q)
            if (!std::isfinite(c.J[q])) name = J_name[q], v = c.J[q];
        for (int q = 0; q < 3 && !name; ++q)
            if (!std::isfinite(c.E[q])) name = E_name[q], v = c.E[q];
        if (!name && !std::isfinite(c.U)) name = "U", v = c.U;
        if (!name && !std::isfinite(c.loss)) name = "loss", v = c.loss;
        if (name) fail(it, std::string(name) + " of " + at("cell", n, c.i, c.j, c.k), v);
    }
}

}  // namespace

void solver_model::check_finite_state() const {
    check_edges(it, edgesX, "X-edge");
    check_edges(it, edgesY, "Y-edge");
    check_edges(it, edgesZ, "Z-edge");
    check_surfaces(it, surX, "X-surface");
    check_surfaces(it, surY, "Y-surface");
    check_surfaces(it, surZ, "Z-surface");
    check_cells(it, cells);
    const struct {
        const char* name;
        double v;
    } figures[] = {{"the power Ph", Ph},          {"the power Px", Px},
                   {"the loss Qt", Qt},           {"the loss Qs", Qs},
                   {"the loss Ql", Ql},           {"the loss Qm", Qm},
                   {"the magnetisation Mvx", Mv[0]}, {"the magnetisation Mvy", Mv[1]},
                   {"the magnetisation Mvz", Mv[2]},
                   {"the inductive power Pi", Pi},  {"the inductive loss Qi", Qi},
                   {"the voltage Vs", Vs},          {"the supply's work Qv", Qv}};
    for (const auto& f : figures)
        if (!std::isfinite(f.v)) fail(it, f.name, f.v);
}
