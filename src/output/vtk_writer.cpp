#include "output/vtk_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "output/output_model.h"
#include "grid/records.h"
#include "kernels/vec.h"
#include "output/run_steps.h"

namespace {

const char* const collection = "run.pvd";

std::string vtk_dir(const output_model& c) { return c.ctx.data_path("vtk"); }

// "sample_000025.vtr": six digits keep the files of a run in step order.
std::string step_file(const char* grid, int step) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s_%06d.vtr", grid, step);
    return buf;
}

// Whether `name` is a file this writer makes: the collection or a grid.
bool is_own_file(const std::string& name) {
    const auto ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
    return name == collection || name == std::string(collection) + ".tmp" ||
           (ext == ".vtr" && (name.rfind("sample_", 0) == 0 || name.rfind("box_", 0) == 0));
}

// The files of an earlier run, so that a shorter run leaves no grid of it
// beside its own; other files in the folder are left alone.
void remove_own_files(const std::string& dir) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (is_own_file(e.path().filename().string())) std::filesystem::remove(e.path(), ec);
}

// Node coordinates along an axis of `n` cells; `node(q)` is node q's. An axis
// whose nodes all coincide (an observation box one cell wide) is one
// coordinate: a plane of cells.
template <class Node>
std::vector<double> axis_nodes(int n, Node node) {
    std::vector<double> x(static_cast<std::size_t>(n) + 1);
    for (int q = 0; q <= n; ++q) x[static_cast<std::size_t>(q)] = node(q);
    if (std::all_of(x.begin(), x.end(), [&](double v) { return v == x[0]; })) x.resize(1);
    return x;
}

// One value (or vector) per cell of the sample, in cell order.
template <class Value>
std::vector<double> per_cell(const output_model& c, int components, Value value) {
    std::vector<double> v(static_cast<std::size_t>(c.ncells) * components);
    for (int n = 0; n < c.ncells; ++n)
        value(c.cells[static_cast<std::size_t>(n)], &v[static_cast<std::size_t>(n) * components]);
    return v;
}

// The edge potential T + dT of the edges along `axis`, for a grid one cell
// across it: node (i, j, k) gets the value of the edge that starts at its
// position in layer 0 of that axis.
std::vector<double> edge_potential(const output_model& c, int axis) {
    std::vector<double> v;
    v.reserve(static_cast<std::size_t>(c.nnodes));
    for (int k = 0; k <= c.ncz; ++k)
        for (int j = 0; j <= c.ncy; ++j)
            for (int i = 0; i <= c.ncx; ++i) {
                const edge_rec& e = axis == 0   ? c.edges[0][c.edge_index(0, 0, j, k)]
                                    : axis == 1 ? c.edges[1][c.edge_index(1, i, 0, k)]
                                                : c.edges[2][c.edge_index(2, i, j, 0)];
                v.push_back(e.T + e.dT);
            }
    return v;
}

void add_cell_values(const output_model& c, vtr_grid& g) {
    auto vec3 = [](const double* from, double* to) { std::copy(from, from + 3, to); };
    g.add_cell_array("J", 3, per_cell(c, 3, [&](const cell_rec& r, double* o) { vec3(r.J, o); }));
    // 0 where Jc is 0: the Jc array shows such cells.
    g.add_cell_array("|J|/Jc", 1, per_cell(c, 1, [](const cell_rec& r, double* o) {
                         *o = r.Jc > 0 ? vec_mod(r.J) / r.Jc : 0;
                     }));
    g.add_cell_array("E", 3, per_cell(c, 3, [&](const cell_rec& r, double* o) { vec3(r.E, o); }));
    g.add_cell_array("B", 3, per_cell(c, 3, [&](const cell_rec& r, double* o) { vec3(r.B, o); }));
    g.add_cell_array("Jc", 1, per_cell(c, 1, [](const cell_rec& r, double* o) { *o = r.Jc; }));
    g.add_cell_array("n", 1, per_cell(c, 1, [](const cell_rec& r, double* o) { *o = r.N; }));
    // The cell's power E.J V over its volume.
    g.add_cell_array("loss density", 1, per_cell(c, 1, [](const cell_rec& r, double* o) {
                         *o = r.loss / r.vol;
                     }));
    g.add_cell_array("T", 3, per_cell(c, 3, [&](const cell_rec& r, double* o) { vec3(r.T, o); }));
    // The linear material keeps the Jc and exponent it was given at set-up
    // (the Jc updates skip it); a superconducting cell matches both only by
    // a coincidence of its Jc(B) and n(B).
    std::vector<std::uint8_t> material(static_cast<std::size_t>(c.ncells));
    for (int n = 0; n < c.ncells; ++n) {
        const cell_rec& r = c.cells[static_cast<std::size_t>(n)];
        material[static_cast<std::size_t>(n)] = c.has_linear_Jc(r) && c.has_linear_exponent(r);
    }
    g.add_cell_array("material", std::move(material));
}

vtr_grid sample_grid(const output_model& c) {
    vtr_grid g(axis_nodes(c.ncx, [&](int q) { return c.xnode_rc(q, 0, 0, 0); }),
               axis_nodes(c.ncy, [&](int q) { return c.xnode_rc(0, q, 0, 1); }),
               axis_nodes(c.ncz, [&](int q) { return c.xnode_rc(0, 0, q, 2); }));
    add_cell_values(c, g);
    g.set_active_cell_arrays("|J|/Jc", "J");
    const int across[3] = {c.ncx, c.ncy, c.ncz};
    const char* const names[3] = {"Tx", "Ty", "Tz"};
    for (int a = 0; a < 3; ++a)
        if (across[a] == 1) g.add_point_array(names[a], 1, edge_potential(c, a));
    return g;
}

vtr_grid box_grid(const output_model& c) {
    vtr_grid g(axis_nodes(c.ncxp, [&](int q) { return c.xnode_prc(q, 0, 0, 0); }),
               axis_nodes(c.ncyp, [&](int q) { return c.xnode_prc(0, q, 0, 1); }),
               axis_nodes(c.nczp, [&](int q) { return c.xnode_prc(0, 0, q, 2); }));
    g.add_cell_array("B", 3, c.Bp);
    g.add_cell_array("B_J", 3, c.B_Jp);
    g.set_active_cell_arrays("", "B");
    return g;
}

}  // namespace

void vtk_writer::begin_run(const output_model& c, bool resumed) {
    const std::string dir = vtk_dir(c);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw io_error("cannot create directory " + dir + ": " + ec.message());
    entries_.clear();
    if (resumed)
        entries_ = read_pvd(dir + "/" + collection);
    else
        remove_own_files(dir);
    // The collection exists from the start: a run that stops early leaves
    // one that lists what it saved.
    write_pvd(dir + "/" + collection, entries_);
}

void vtk_writer::write_step(const step_view& s) {
    const output_model& c = s.state;  // the cell records the grids carry
    if (!is_saved_step(c)) return;
    // A resumed run computes this step again: its entries are replaced.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const pvd_entry& e) { return e.step >= c.it; }),
                   entries_.end());
    const std::string dir = vtk_dir(c) + "/";
    struct grid_part {
        const char* name;
        vtr_grid (*make)(const output_model&);
    };
    const grid_part parts[] = {{"sample", sample_grid}, {"box", box_grid}};
    const int nparts = c.plane == 1 ? 2 : 1;
    for (int p = 0; p < nparts; ++p) {
        vtr_grid g = parts[p].make(c);
        g.add_field("TIME", c.t);
        g.add_field("step", c.it);
        const std::string file = step_file(parts[p].name, c.it);
        g.write(dir + file);
        entries_.push_back({c.t, p, parts[p].name, file, c.it});
    }
    write_pvd(dir + collection, entries_);
}

void vtk_writer::end_run(const output_model&) {}
