// The guard after every time step: the committed state must be finite.
//
// A NaN or an infinity anywhere in the state spreads through the sums to
// every entity within a step or two, and the result files would report it
// as numbers. The run stops at the first step that is not finite instead,
// before any of it is written, naming the first value found in the order of
// the unknowns: edge potentials T, surface currents J, cell values (J, E, U,
// loss, fields, potentials, moments), the magnet's and the flux pump's
// figures, the per-cell and per-column arrays the files report, then the
// step's powers, energies and magnetisation: every value a file is given.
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

void check_edges(int it, const std::vector<edge_rec>& edges, const std::vector<edge_state>& val,
                 const char* entity) {
    for (std::size_t n = 0; n < edges.size(); ++n) {
        const edge_rec& g = edges[n];
        const edge_state& e = val[n];
        if (std::isfinite(e.T + e.dT)) continue;
        fail_sum(it, e.T, e.dT, "T", "dT", at(entity, n, g.i, g.j, g.k));
    }
}

void check_surfaces(int it, const std::vector<surface_rec>& sur,
                    const std::vector<surface_state>& val, const char* entity) {
    for (std::size_t n = 0; n < sur.size(); ++n) {
        const surface_rec& g = sur[n];
        const surface_state& s = val[n];
        if (std::isfinite(s.J + s.dJ)) continue;
        fail_sum(it, s.J, s.dJ, "J", "dJ", at(entity, n, g.i, g.j, g.k));
    }
}

// The cell values the files report: J, the field E, the dissipation
// function U (the minimisation compares U of trial currents with it), the
// loss, then the fields B and B_J, the potentials A_a and T, the moment m,
// the Jc and exponent of the material law.
void check_cells(int it, const std::vector<cell_rec>& cells, const std::vector<cell_state>& val) {
    struct vec_member {
        double (cell_state::*m)[3];
        const char* name[3];
    };
    static const vec_member first[] = {{&cell_state::J, {"Jx", "Jy", "Jz"}},
                                       {&cell_state::E, {"Ex", "Ey", "Ez"}}};
    static const vec_member later[] = {
        {&cell_state::B, {"Bx", "By", "Bz"}},       {&cell_state::B_J, {"B_Jx", "B_Jy", "B_Jz"}},
        {&cell_state::A_a, {"Aax", "Aay", "Aaz"}},  {&cell_state::T, {"Tx", "Ty", "Tz"}},
        {&cell_state::m, {"mx", "my", "mz"}},       {&cell_state::Js, {"Jsx", "Jsy", "Jsz"}},
        {&cell_state::eJ, {"eJx", "eJy", "eJz"}},   {&cell_state::pB, {"pBx", "pBy", "pBz"}}};
    struct scalar_member {
        double cell_state::*m;
        const char* name;
    };
    static const scalar_member scalars[] = {{&cell_state::U, "U"},
                                            {&cell_state::loss, "loss"},
                                            {&cell_state::Jc, "Jc"},
                                            {&cell_state::N, "the exponent N"},
                                            {&cell_state::theta, "theta"}};
    for (std::size_t n = 0; n < cells.size(); ++n) {
        const cell_state& c = val[n];
        const char* name = nullptr;
        double v = 0;
        auto vec = [&](const vec_member& f) {
            for (int q = 0; q < 3 && !name; ++q)
                if (!std::isfinite((c.*f.m)[q])) name = f.name[q], v = (c.*f.m)[q];
        };
        for (const auto& f : first) vec(f);
        for (const auto& f : scalars)
            if (!name && !std::isfinite(c.*f.m)) name = f.name, v = c.*f.m;
        for (const auto& f : later) vec(f);
        if (name) fail(it, std::string(name) + " of " + at("cell", n, cells[n].i, cells[n].j, cells[n].k), v);
    }
}

// Every element of the per-cell or per-column array `v`, named `what`.
void check_array(int it, const std::vector<double>& v, const char* what) {
    for (std::size_t n = 0; n < v.size(); ++n)
        if (!std::isfinite(v[n])) fail(it, std::string(what) + " at index " + std::to_string(n), v[n]);
}

// The magnet's field at the cells and the flux-pump row of the step
// (Flux_Pump.txt, Flux_Pump_Line.txt).
void check_magnet(int it, const solver_model& c) {
    for (std::size_t n = 0; n < c.mag_cells.size(); ++n) {
        const magnet_at_cell& m = c.mag_cells[n];
        const struct {
            const char* name;
            double v;
        } f[] = {{"Aphi", m.Aphi}, {"Bmagr", m.Bmagr}, {"Bx", m.Bx}, {"By", m.By}, {"Bz", m.Bz}};
        for (const auto& x : f)
            if (!std::isfinite(x.v))
                fail(it, std::string("the magnet's ") + x.name + " at cell " + std::to_string(n), x.v);
    }
    if (c.magnet != 1) return;
    // The history's entry of this step (the earlier ones were checked at
    // theirs; a scan of all would cost a step's count at every step).
    const std::size_t k = static_cast<std::size_t>(it);
    if (k < c.fp_Ee.size() && !std::isfinite(c.fp_Ee[k])) fail(it, "the flux-pump history Ee", c.fp_Ee[k]);
    if (k < c.fp_DeltaV.size() && !std::isfinite(c.fp_DeltaV[k]))
        fail(it, "the flux-pump history DeltaV", c.fp_DeltaV[k]);
    const flux_pump_row& r = c.fp_row;
    const struct {
        const char* name;
        double v;
    } cols[] = {{"Eav", r.Eav},     {"Ee", r.Ee},         {"DeltaV", r.DeltaV},
                {"DAa", r.DAa},     {"DAs", r.DAs},       {"Eav_c", r.Eav_c},
                {"DAs_c", r.DAs_c}, {"DeltaV_c", r.DeltaV_c}, {"DeltaZ", r.DeltaZ},
                {"Fx", r.F[0]},     {"Fy", r.F[1]},       {"Fz", r.F[2]}};
    for (const auto& x : cols)
        if (!std::isfinite(x.v)) fail(it, std::string("the flux-pump column ") + x.name, x.v);
}

}  // namespace

void solver_model::check_finite_state() const {
    check_edges(it, edges[0], fld.edges[0], "X-edge");
    check_edges(it, edges[1], fld.edges[1], "Y-edge");
    check_edges(it, edges[2], fld.edges[2], "Z-edge");
    check_surfaces(it, surfaces[0], fld.surfaces[0], "X-surface");
    check_surfaces(it, surfaces[1], fld.surfaces[1], "Y-surface");
    check_surfaces(it, surfaces[2], fld.surfaces[2], "Z-surface");
    check_cells(it, cells, fld.cells);
    check_magnet(it, *this);
    const struct {
        const std::vector<double>* v;
        const char* name;
    } arrays[] = {{&Bmx, "the magnet's Bx"}, {&Bmy, "the magnet's By"}, {&Bmz, "the magnet's Bz"},
                  {&Bp, "the observation field Bp"}, {&B_Jp, "the observation field B_Jp"},
                  {&avJx, "the column average Jx"}, {&avJy, "the column average Jy"},
                  {&avJz, "the column average Jz"}, {&avBx, "the column average Bx"},
                  {&avBy, "the column average By"}, {&avBz, "the column average Bz"},
                  {&avTx, "the column average Tx"}, {&avTy, "the column average Ty"},
                  {&avTz, "the column average Tz"}, {&loss_ind, "the inductive cell loss"}};
    for (const auto& a : arrays) check_array(it, *a.v, a.name);
    const struct {
        const char* name;
        double v;
    } figures[] = {{"the power Ph", Ph},          {"the power Px", Px},
                   {"the loss Qt", Qt},           {"the loss Qs", Qs},
                   {"the loss Ql", Ql},           {"the loss Qm", Qm},
                   {"the magnetisation Mvx", Mv[0]}, {"the magnetisation Mvy", Mv[1]},
                   {"the magnetisation Mvz", Mv[2]},
                   {"the inductive power Pi", Pi},  {"the inductive loss Qi", Qi},
                   {"the voltage Vs", Vs},          {"the supply's work Qv", Qv},
                   {"the power Pl", Pl},            {"the power Ps", Ps},
                   {"the power Pxp", Pxp},          {"the power Php", Php},
                   {"the power Plp", Plp},          {"the power Psp", Psp},
                   {"the loss Qm2", Qm2},           {"the moment mx", mp[0]},
                   {"the moment my", mp[1]},        {"the moment mz", mp[2]},
                   {"the magnetisation Mea", Mea},  {"the supply's power Pv", Pv},
                   {"the current Ism", Ism},        {"the current Itotal", Itotal},
                   {"the time t", t}};
    for (const auto& f : figures)
        if (!std::isfinite(f.v)) fail(it, f.name, f.v);
}
