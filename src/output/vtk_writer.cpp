#include "output/vtk_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "output/run_view.h"
#include "grid/records.h"
#include "kernels/vec.h"
#include "output/run_steps.h"

namespace {

const char* const collection = "run.pvd";

std::string vtk_dir(const run_view& c) { return c.grid.ctx.data_path("vtk"); }

// "sample_000025.vtr": six digits keep the files of a run in step order.
std::string step_file(const char* grid, int step) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s_%06d.vtr", grid, step);
    return buf;
}

// "sample_000025_r2.vtr": rank 2's piece of the sample at step 25, which
// "sample_000025.pvtr" joins with the other ranks' pieces.
std::string piece_file(int step, int rank) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "sample_%06d_r%d.vtr", step, rank);
    return buf;
}

std::string joint_file(int step) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "sample_%06d.pvtr", step);
    return buf;
}

// Whether `name` is a file this writer makes: the collection or a grid.
bool is_own_file(const std::string& name) {
    const auto ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
    const auto ext5 = name.size() > 5 ? name.substr(name.size() - 5) : "";
    return name == collection || name == std::string(collection) + ".tmp" ||
           ((ext == ".vtr" || ext5 == ".pvtr") &&
            (name.rfind("sample_", 0) == 0 || name.rfind("box_", 0) == 0));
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

// The sample's cells [lo[a], hi[a]) along each axis: the whole grid on one
// rank, on several a slab of layers of the last axis more than one cell
// across (z for a bulk, y for a film), one block per rank.
struct piece_box {
    int lo[3], hi[3];
    int axis = 2;
    bool empty() const { return hi[axis] <= lo[axis]; }
};

piece_box piece_of(const run_view& c, int r, int ranks) {
    piece_box p{{0, 0, 0}, {c.grid.ncx, c.grid.ncy, c.grid.ncz}, 2};
    p.axis = c.grid.ncz > 1 ? 2 : (c.grid.ncy > 1 ? 1 : 0);
    const std::int64_t n = p.hi[p.axis];
    p.lo[p.axis] = static_cast<int>(n * r / ranks);
    p.hi[p.axis] = static_cast<int>(n * (r + 1) / ranks);
    return p;
}

// The cells of the piece in cell order (x fastest).
std::vector<int> piece_cells(const run_view& c, const piece_box& p) {
    std::vector<int> cells;
    for (int k = p.lo[2]; k < p.hi[2]; ++k)
        for (int j = p.lo[1]; j < p.hi[1]; ++j)
            for (int i = p.lo[0]; i < p.hi[0]; ++i) cells.push_back(c.grid.icell(i, j, k));
    return cells;
}

// One value (or vector) per cell of `cells`, in their order, from the
// cell's values and its number.
template <class Value>
std::vector<double> per_cell(const run_view& c, const std::vector<int>& cells, int components,
                             Value value) {
    std::vector<double> v(cells.size() * static_cast<std::size_t>(components));
    for (std::size_t q = 0; q < cells.size(); ++q)
        value(c.grid.fld.cells[static_cast<std::size_t>(cells[q])], cells[q],
              &v[q * static_cast<std::size_t>(components)]);
    return v;
}

// The edge potential T + dT of the edges along `axis`, for a grid one cell
// across it: node (i, j, k) gets the value of the edge that starts at its
// position in layer 0 of that axis.
std::vector<double> edge_potential(const run_view& c, const piece_box& p, int axis) {
    const grid_model& g = c.grid;
    std::vector<double> v;
    for (int k = p.lo[2]; k <= p.hi[2]; ++k)
        for (int j = p.lo[1]; j <= p.hi[1]; ++j)
            for (int i = p.lo[0]; i <= p.hi[0]; ++i) {
                const edge_state& e = axis == 0   ? g.fld.edges[0][g.edge_index(0, 0, j, k)]
                                      : axis == 1 ? g.fld.edges[1][g.edge_index(1, i, 0, k)]
                                                  : g.fld.edges[2][g.edge_index(2, i, j, 0)];
                v.push_back(e.T + e.dT);
            }
    return v;
}

void add_cell_values(const run_view& c, const std::vector<int>& cells, vtr_grid& g) {
    auto vec3 = [](const double* from, double* to) { std::copy(from, from + 3, to); };
    g.add_cell_array("J", 3, per_cell(c, cells, 3, [&](const cell_state& r, int, double* o) { vec3(r.J, o); }));
    // 0 where Jc is 0: the Jc array shows such cells.
    g.add_cell_array("|J|/Jc", 1, per_cell(c, cells, 1, [](const cell_state& r, int, double* o) {
                         *o = r.Jc > 0 ? vec_mod(r.J) / r.Jc : 0;
                     }));
    g.add_cell_array("E", 3, per_cell(c, cells, 3, [&](const cell_state& r, int, double* o) { vec3(r.E, o); }));
    g.add_cell_array("B", 3, per_cell(c, cells, 3, [&](const cell_state& r, int, double* o) { vec3(r.B, o); }));
    g.add_cell_array("Jc", 1, per_cell(c, cells, 1, [](const cell_state& r, int, double* o) { *o = r.Jc; }));
    g.add_cell_array("n", 1, per_cell(c, cells, 1, [](const cell_state& r, int, double* o) { *o = r.N; }));
    // The cell's power E.J V over its volume.
    g.add_cell_array("loss density", 1, per_cell(c, cells, 1, [&](const cell_state& r, int n, double* o) {
                         *o = r.loss / c.grid.cells[static_cast<std::size_t>(n)].vol;
                     }));
    g.add_cell_array("T", 3, per_cell(c, cells, 3, [&](const cell_state& r, int, double* o) { vec3(r.T, o); }));
    // The linear material keeps the Jc and exponent it was given at set-up
    // (the Jc updates skip it); a superconducting cell matches both only by
    // a coincidence of its Jc(B) and n(B).
    std::vector<std::uint8_t> material(cells.size());
    for (std::size_t q = 0; q < cells.size(); ++q) {
        const cell_state& r = c.grid.fld.cells[static_cast<std::size_t>(cells[q])];
        material[q] = c.grid.has_linear_Jc(r) && c.grid.has_linear_exponent(r);
    }
    g.add_cell_array("material", std::move(material));
}

// The sample's grid, or this rank's piece of it.
vtr_grid sample_piece(const run_view& c, const piece_box& p) {
    auto nodes = [&](int a) {
        return axis_nodes(p.hi[a] - p.lo[a], [&](int q) {
            const int at[3] = {a == 0 ? p.lo[0] + q : 0, a == 1 ? p.lo[1] + q : 0, a == 2 ? p.lo[2] + q : 0};
            return c.grid.xnode_rc(at[0], at[1], at[2], a);
        });
    };
    vtr_grid g(nodes(0), nodes(1), nodes(2));
    for (int a = 0; a < 3; ++a) g.set_extent_start(a, p.lo[a]);
    add_cell_values(c, piece_cells(c, p), g);
    g.set_active_cell_arrays("|J|/Jc", "J");
    const int across[3] = {c.grid.ncx, c.grid.ncy, c.grid.ncz};
    const char* const names[3] = {"Tx", "Ty", "Tz"};
    for (int a = 0; a < 3; ++a)
        if (across[a] == 1) g.add_point_array(names[a], 1, edge_potential(c, p, a));
    return g;
}

vtr_grid sample_grid(const run_view& c) {
    return sample_piece(c, piece_box{{0, 0, 0}, {c.grid.ncx, c.grid.ncy, c.grid.ncz}, 2});
}

vtr_grid box_grid(const run_view& c) {
    vtr_grid g(axis_nodes(c.grid.ncxp, [&](int q) { return c.grid.xnode_prc(q, 0, 0, 0); }),
               axis_nodes(c.grid.ncyp, [&](int q) { return c.grid.xnode_prc(0, q, 0, 1); }),
               axis_nodes(c.grid.nczp, [&](int q) { return c.grid.xnode_prc(0, 0, q, 2); }));
    g.add_cell_array("B", 3, c.grid.Bp);
    g.add_cell_array("B_J", 3, c.grid.B_Jp);
    g.set_active_cell_arrays("", "B");
    return g;
}

}  // namespace

void vtk_writer::begin_run(const run_view& c, bool resumed) {
    const std::string dir = vtk_dir(c);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw io_error("cannot create directory " + dir + ": " + ec.message());
    entries_.clear();
    if (!c.grid.ctx.comm->root()) return;  // rank 0 keeps the collection
    if (resumed)
        entries_ = read_pvd(dir + "/" + collection);
    else
        remove_own_files(dir);
    // The collection exists from the start: a run that stops early leaves
    // one that lists what it saved.
    write_pvd(dir + "/" + collection, entries_);
}

void vtk_writer::write_step(const step_view& s) {
    const run_view& c = s.run;  // the cell records the grids carry
    if (!is_saved_step(c)) return;
    // A resumed run computes this step again: its entries are replaced.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const pvd_entry& e) { return e.step >= c.now.it; }),
                   entries_.end());
    const std::string dir = vtk_dir(c) + "/";
    struct grid_part {
        const char* name;
        vtr_grid (*make)(const run_view&);
    };
    const grid_part parts[] = {{"sample", sample_grid}, {"box", box_grid}};
    const int nparts = c.grid.plane == 1 ? 2 : 1;
    const int ranks = c.grid.ctx.comm->size();
    if (ranks > 1) {
        write_pieces(c);
        if (!c.grid.ctx.comm->root()) return;
    }
    for (int p = ranks > 1 ? 1 : 0; p < nparts; ++p) {
        vtr_grid g = parts[p].make(c);
        g.add_field("TIME", c.now.t);
        g.add_field("step", c.now.it);
        const std::string file = step_file(parts[p].name, c.now.it);
        g.write(dir + file);
        entries_.push_back({c.now.t, p, parts[p].name, file, c.now.it});
    }
    write_pvd(dir + collection, entries_);
}

// On several ranks: this rank's piece of the sample, and on rank 0 the
// .pvtr that joins the pieces, which the collection lists as the sample.
void vtk_writer::write_pieces(const run_view& c) {
    const std::string dir = vtk_dir(c) + "/";
    const int rank = c.grid.ctx.comm->rank(), ranks = c.grid.ctx.comm->size();
    const piece_box mine = piece_of(c, rank, ranks);
    vtr_grid g = sample_piece(c, mine);
    g.add_field("TIME", c.now.t);
    g.add_field("step", c.now.it);
    if (!mine.empty()) g.write(dir + piece_file(c.now.it, rank));
    if (!c.grid.ctx.comm->root()) return;
    std::vector<vtr_grid::piece> pieces;
    for (int r = 0; r < ranks; ++r) {
        const piece_box p = piece_of(c, r, ranks);
        if (p.empty()) continue;
        std::string extent;
        for (int a = 0; a < 3; ++a)
            extent += (a ? " " : "") + std::to_string(p.lo[a]) + " " + std::to_string(p.hi[a]);
        pieces.push_back({extent, piece_file(c.now.it, r)});
    }
    const std::string whole = "0 " + std::to_string(c.grid.ncx) + " 0 " +
                              std::to_string(c.grid.ncy) + " 0 " + std::to_string(c.grid.ncz);
    g.write_parallel(dir + joint_file(c.now.it), whole, pieces);
    entries_.push_back({c.now.t, 0, "sample", joint_file(c.now.it), c.now.it});
}

void vtk_writer::end_run(const run_view&) {}
