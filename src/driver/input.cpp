// Configuration: reading and checking input.txt (or a named-key .toml file,
// driver/toml_config.h) through the entry table
// (grid/config_table.h), the derived sizes and constants, allocation of
// every array of the state, the console echo, the two small file
// operations of the run start (clear_files, save_par), and the warnings for
// entries that are valid but unlikely to be meant (warn_implausible).
//
// input() touches no file but the configuration: every entry is parsed and checked
// before anything is derived, so a bad configuration stops the run before
// clear_files() could empty the results of an earlier run. The checks run
// in two rounds: each entry against its row's range, in file order; then
// the checks that relate several entries, which may rely on every entry
// being in its range.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "kernels/assert.h"
#include "driver/case_report.h"
#include "driver/class_cube.h"
#include "driver/bulk_grid_error.h"
#include "driver/grid_error.h"
#include "driver/level_tolerance.h"
#include "driver/memory_model.h"
#include "grid/config_table.h"
#include "grid/files.h"
#include "driver/toml_config.h"

namespace {

// The value texts of the entries as read, for the error messages; element
// p - 1 holds entry p.
using entry_texts = std::vector<std::string>;

template <class T>
void zeros(std::vector<T>& v, std::int64_t n) {
    v.assign(static_cast<size_t>(n < 0 ? 0 : n), T{});
}

// Reports a configuration entry as unusable; every failure names the file,
// the entry number and name, the text read and what is allowed.
class checker {
public:
    checker(const std::string& path, const entry_texts& text) : path_(path), text_(text) {}

    [[noreturn]] void fail(const config_entry& e, const std::string& expected) const {
        throw config_error(path_ + ": entry " + std::to_string(e.pos) + " (" + e.name +
                           "): read " + quoted(text_[e.pos - 1]) + ", expected " + expected);
    }
    [[noreturn]] void fail(const char* name, const std::string& expected) const {
        const config_entry* e = find_entry(name);
        SC3D_ASSERT(e, std::string("an entry named ") + name);
        fail(*e, expected);
    }
    void require(bool ok, const char* name, const std::string& expected) const {
        if (!ok) fail(name, expected);
    }

private:
    const std::string& path_;
    const entry_texts& text_;
};

// `line` without its comment: a '#' and what follows it on the line, on
// every line alike (a whole-line comment leaves nothing to read).
std::string without_comment(const std::string& line) { return line.substr(0, line.find('#')); }

// The first `max` words of `in` outside comments.
std::vector<std::string> read_words(std::istream& in, size_t max) {
    std::vector<std::string> words;
    std::string line, w;
    while (words.size() < max && std::getline(in, line)) {
        std::istringstream s(without_comment(line));
        while (words.size() < max && s >> w) words.push_back(w);
    }
    return words;
}

// A label is free text, but one that names another entry of the table means
// the entries of the file no longer sit at their positions. A label that
// names no entry is kept in `free`; "unused", the old name of entries 12
// and 88, is accepted there as their own.
void check_label(const std::string& path, int pos, const std::string& label,
                 free_label_list& free) {
    const config_entry* named = find_entry(label);
    if (named && named->pos != pos)
        throw config_error(path + ": entry " + std::to_string(pos) + " (" + entry_at(pos).name +
                           "): the label " + quoted(label) + " names entry " +
                           std::to_string(named->pos) + "; lines swapped or missing?");
    if (!named && !(label == "unused" && (pos == 12 || pos == 88))) free.emplace_back(pos, label);
}

// The 89 label/value pairs of `path`, separated by any white space; a '#'
// begins a comment that runs to the end of its line. Only the position
// gives an entry its meaning: the labels are checked (check_label), and
// those that name no entry are returned in `free`. Every complete pair's
// label is checked before a short file is reported, so that a lost line is
// named where it was lost.
entry_texts read_entry_texts(std::istream& in, const std::string& path, free_label_list& free) {
    const std::vector<std::string> tok = read_words(in, 2 * k_config_entries);
    if (in.bad()) throw config_error(path + ": read error in the configuration");
    // No label or value of the format comes near this: a longer word is
    // another file, or its lines lost their breaks.
    constexpr size_t k_longest_word = 1000;
    for (size_t t = 0; t < tok.size(); ++t)
        if (tok[t].size() > k_longest_word) {
            const int e = static_cast<int>(t / 2) + 1;
            throw config_error(path + ": entry " + std::to_string(e) + " (" + entry_at(e).name +
                               "): the " + (t % 2 ? "value " : "label ") + quoted(tok[t]) +
                               " is longer than 1000 characters");
        }
    const int complete = static_cast<int>(tok.size() / 2);
    free_label_list labels;
    for (int p = 1; p <= complete; ++p) check_label(path, p, tok[2 * (p - 1)], labels);
    if (complete < k_config_entries) {
        const int e = complete + 1;
        throw config_error(path + ": entry " + std::to_string(e) + " (" + entry_at(e).name +
                           "): missing; the file holds " + std::to_string(complete) +
                           " complete label/value entries, 89 are expected");
    }
    entry_texts text(k_config_entries);
    for (int e = 0; e < k_config_entries; ++e) text[e] = tok[2 * e + 1];
    free.swap(labels);
    return text;
}

entry_texts read_entry_texts(const std::string& path, free_label_list& free) {
    std::ifstream in(path);
    if (!in) {
        const char* why = errno ? std::strerror(errno) : "cannot be opened";
        throw config_error(path + ": cannot read the configuration: " + why);
    }
    return read_entry_texts(in, path, free);
}

// Fills every member of `cfg` from its text, parsed as its row's type.
void parse_entries(const checker& chk, const entry_texts& text, config& cfg) {
    for (const config_entry& e : config_entries())
        if (!parse_entry(e, text[e.pos - 1], cfg)) chk.fail(e, parse_expected(e));
}

// The range of every row whose condition holds, in file order.
void check_entries(const checker& chk, const config& cfg) {
    for (const config_entry& e : config_entries())
        if (entry_applies(e, cfg) && !in_range(e.range, entry_value(e, cfg)))
            chk.fail(e, entry_expected(e));
}

// ---- checks that relate several entries ----

void check_grid_size(const checker& chk, const config& c) {
    // A grid one cell thick in two directions carries T on no edge kind:
    // the run would silently carry no current.
    const std::int64_t nx = static_cast<std::int64_t>(c.ncxs) + c.ncxl;
    const int thin = (nx == 1) + (c.ncy == 1) + (c.ncz == 1);
    if (thin >= 2)
        chk.fail(c.ncz == 1 ? "ncz" : "ncy",
                 "more than one cell: the grid may be one cell thick in at most one direction");
    // Entity numbers are 32-bit: the largest count (nodes) must fit. Every
    // factor in 64 bits: ncz + 1 alone wraps for ncz = 2^31 - 1.
    const std::int64_t nodes64 = (nx + 1) * (static_cast<std::int64_t>(c.ncy) + 1) *
                                 (static_cast<std::int64_t>(c.ncz) + 1);
    if (nodes64 > INT32_MAX) chk.fail("ncz", "a grid of fewer than 2^31 nodes");
}

// The observation box and the Jc table are numbered in 32 bits too; the
// box keeps three components of three fields per cell in one array.
void check_counts(const checker& chk, const config& c) {
    if (c.plane == 1) {
        const std::int64_t ncp = static_cast<std::int64_t>(c.ncxp) * c.ncyp * c.nczp;
        // The message names the largest of the three counts.
        const char* largest = c.ncxp >= c.ncyp && c.ncxp >= c.nczp ? "ncxp"
                              : c.ncyp >= c.nczp                   ? "ncyp"
                                                                   : "nczp";
        if (9 * ncp > INT32_MAX)
            chk.fail(largest, "an observation box of at most " + std::to_string(INT32_MAX / 9) +
                                  " cells, found ncxp*ncyp*nczp = " + std::to_string(ncp));
    }
    if (switches_of(c).law == material_law::jc_table) {
        const std::int64_t n = static_cast<std::int64_t>(c.nJcB) * c.nJcth;
        if (n > INT32_MAX)
            chk.fail("nJcB", "a Jc table of fewer than 2^31 entries, found nJcB*nJcth = " +
                                 std::to_string(n));
    }
}

// The graded mesh puts its nscx superconducting cells on both sides of the
// linear strip of width Llx.
void check_graded_mesh(const checker& chk, const config& c) {
    if (switches_of(c).mesh != mesh_kind::graded_x) return;
    const int nscx = c.nscx == 0 ? c.ncxs : c.nscx;  // 0: ncxs is chosen
    chk.require(nscx == c.ncxs && nscx % 2 == 0, "nscx",
                "an even value equal to ncxs = " + std::to_string(c.ncxs) + " (mesh = 2)");
    if (c.ncxl > 0)
        chk.require(c.Llx > 0, "Llx", "a positive width of the linear region (mesh = 2, ncxl > 0)");
    chk.require(c.Llx >= 0 && c.Llx < c.Lx, "Llx", "a width from 0 up to below Lx (mesh = 2)");
}

// Mesh 3's cells differ in width along x, which the compressed layout, held
// against one element of each family, cannot represent.
void check_edge_graded_mesh(const checker& chk, const config& c) {
    if (switches_of(c).mesh != mesh_kind::graded_edges) return;
    chk.require(switches_of(c).layout == matrix_layout::full, "matrix_mode",
                "1 (full matrices) with mesh = 3, whose cells differ in width along x");
}

// A stack of tapes: one cell layer of gap between consecutive tapes.
void check_stack(const checker& chk, const config& c) {
    if (switches_of(c).shape != sample_shape::tape_stack) return;
    const std::int64_t need = static_cast<std::int64_t>(c.ntapes) * (c.nczt + 1) - 1;
    chk.require(c.ncz == need, "ncz",
                "ntapes*(nczt+1)-1 = " + std::to_string(need) + " cells for the stack (shape = 4)");
}

// Linear-material cells carry Jc = Jol: it must be given, or follow from the
// resistivity of a strip of ncxl cells (as the start state derives it).
void check_linear_Jol(const checker& chk, const config& c) {
    const sample_shape shape = switches_of(c).shape;
    const bool linear = c.ncxl > 0 || shape == sample_shape::sphere ||
                        shape == sample_shape::cylinder ||
                        (shape == sample_shape::tape_stack && c.ntapes > 1);
    if (!linear) return;
    const int ncx_ = c.ncxs + c.ncxl;
    const double rho_ = c.ncxl != 0 ? c.rhoff * c.lrho / ((c.Lx / ncx_) * c.ncxl) : 0;
    const double Jol_ = (c.Jol == 0 && rho_ != 0) ? c.Ec / rho_ : c.Jol;
    chk.require(Jol_ > 0, "Jol",
                "a positive critical current density for the linear-material cells "
                "(shape " + std::to_string(c.shape) + ", ncxl " + std::to_string(c.ncxl) +
                    "; 0 derives it only from rhoff, lrho and ncxl > 0)");
    // The bounds of Jc: at Ec = 1e-4 V/m a resistivity Ec/Jol beyond 0.1 ohm m
    // or below 1e-19 ohm m is a unit slip, not a material.
    chk.require(c.Jol == 0 || (c.Jol >= 1e-3 && c.Jol <= 1e15), "Jol",
                "0 or a critical current density for the linear-material cells from 1e-3 to "
                "1e15 A/m2");
}

// The mirror completion (symm 2) reflects about the centre cell: an axis
// needs an odd number of cells for the lower half plus one to meet it.
void check_mirror_counts(const checker& chk, const config& c) {
    if (switches_of(c).symmetry != sector_symmetry::mirror) return;
    const int nc[3] = {c.ncxs + c.ncxl, c.ncy, c.ncz};
    const char* const entry[3] = {"ncxs", "ncy", "ncz"};
    const char* const axis[3] = {"x (ncxs + ncxl)", "y", "z"};
    for (int a = 0; a < 3; ++a)
        if (nc[a] > 1 && nc[a] % 2 == 0)
            chk.fail(entry[a], std::string("an odd number of cells along ") + axis[a] +
                                   " (symm = 2), found " + std::to_string(nc[a]));
}

// The mirror completion fills the other octants with the parities of the
// screening currents of a field along z in a mirror-symmetric sample: Jx odd
// in y, Jy odd in x, Jz odd along all three axes. A transport current (Jy
// even in x), a field with a component in the xy plane (Jy odd in z), the
// magnet moving along x and the spots of cellvar break them (the spots lie
// at z = Lz/4, and their edge, a strict distance test at 2 mm, falls on
// cells a rounding apart from their mirror images), and the run gives the
// currents of another problem: with cellvar 1, on 9 x 9 x 3 cells a loss of
// 3.7e3 J against 6.2e-5 J without the mirror, on a 9 x 9 film 3.3 J
// against 6.8e-8 J.
void check_mirror_symmetric(const checker& chk, const config& c) {
    if (switches_of(c).symmetry != sector_symmetry::mirror) return;
    const std::string why = " with symm = 2, whose mirror completion holds for the currents of a "
                            "field along z only; use symm 1";
    chk.require(c.Ismax == 0, "Ismax", "0 (no transport current)" + why);
    auto along_z = [](double Bamax, double theta) {
        return Bamax == 0 || std::fmod(theta, 180.0) == 0;
    };
    chk.require(along_z(c.Bamax, c.thetaBa), "thetaBa", "0 or 180 degrees" + why);
    if (switches_of(c).wave == waveform::pulse_then_sine)
        chk.require(along_z(c.Bamax2, c.thetaBa2), "thetaBa2", "0 or 180 degrees" + why);
    chk.require(c.magnet == 0, "magnet", "0 (no magnet)" + why);
    chk.require(c.cellvar == 0, "cellvar",
                "0 with symm = 2: the spots of raised Jc are not mirror symmetric on the grid; "
                "use symm 1");
}

// Shape 5 varies the edges on the open faces y = 0 and y = Ly. The
// reference method's trial steps there stand in for a periodic partner
// outside the grid with doubled terms that the edges inside the grid do not
// see. In a bulk the edges around a node of such a face close a loop of T
// that changes no current, yet those trial steps around it add up to less
// than zero: the sector search steps round it for ever (10^7 passes a
// sector, hours). A film or a wire carries T on one edge family and has no
// such loop; the default method takes the exact change on a bulk's faces
// (class_cube::exact_open_faces), which is 0 around the loop.
void check_open_faces(const checker& chk, const config& c, bool reference) {
    if (switches_of(c).shape != sample_shape::open_block || !reference) return;
    const std::int64_t nx = static_cast<std::int64_t>(c.ncxs) + c.ncxl;
    chk.require(nx == 1 || c.ncy == 1 || c.ncz == 1, "shape",
                "shape 5 only on a film or a wire (ncz = 1, ncy = 1 or ncxs + ncxl = 1), found " +
                    std::to_string(nx) + " x " + std::to_string(c.ncy) + " x " +
                    std::to_string(c.ncz) + " cells: in a bulk the open faces y = 0 and "
                    "y = Ly make the sector search circle without end under --reference; "
                    "use the default method");
}

// Groups 2 and 3 start with a partial block of `shift` cells, then tile on
// in blocks of the sector size. A shift beyond the size makes that first
// block larger than a sector, one beyond the computed cells of the axis (all
// of them, or the lower half plus one with mirror symmetry) leaves no block
// after it and the sector counts go to zero or below: allowed are 0 up to
// the smaller of the two. The counts are derived with symm 0 too (one
// sector is used, but a count of 0 would divide by zero), so the check holds
// for every symm, on an axis of more than one cell that is not kept whole
// (z of a stack), with a given size (a size of 0 chooses its own shifts,
// except along x with mesh 2, where the size is ncxs).
void check_sector_shifts(const checker& chk, const config& c) {
    const int cells[3] = {c.ncxs + c.ncxl, c.ncy, c.ncz};
    const int given[3] = {c.nscx, c.nscy, c.nscz};
    const int shift1[3] = {c.shiftx1, c.shifty1, c.shiftz1};
    const int shift2[3] = {c.shiftx2, c.shifty2, c.shiftz2};
    const char* const size_name[3] = {"nscx", "nscy", "nscz"};
    const char* const name1[3] = {"shiftx1", "shifty1", "shiftz1"};
    const char* const name2[3] = {"shiftx2", "shifty2", "shiftz2"};
    const char* const axis = "xyz";
    const physics_switches sw = switches_of(c);
    for (int a = 0; a < 3; ++a) {
        if (cells[a] == 1 || (a == 2 && sw.shape == sample_shape::tape_stack)) continue;
        const int size =
            a == 0 && sw.mesh == mesh_kind::graded_x && given[a] == 0 ? c.ncxs : given[a];
        if (size == 0) continue;
        // A sector one cell wide holds no edge across this axis strictly
        // inside it: those edges would never be varied (with symm 0 the one
        // sector is the whole grid, whatever the size).
        if (switches_of(c).symmetry != sector_symmetry::one_sector)
            chk.require(size >= 2, size_name[a],
                        std::string("a sector size of 2 cells or more along ") + axis[a] +
                            " (or 0 to have it chosen): a sector one cell wide has no edge "
                            "inside it across that axis");
        const int computed = switches_of(c).symmetry == sector_symmetry::shifted_groups
                                 ? cells[a]
                                 : cells[a] / 2 + 1;  // as cal_sectors
        const int most = size < computed ? size : computed;
        const std::string allowed =
            "a shift from 0 to " + std::to_string(most) + " cells (at most the sector size " +
            size_name[a] + " = " + std::to_string(size) + " and the " + std::to_string(computed) +
            " computed cells along " + axis[a] + ")";
        chk.require(shift1[a] <= most, name1[a], allowed);
        chk.require(shift2[a] <= most, name2[a], allowed);
    }
}

// The B-dependent exponent comes from the measured table (data/JcBload.txt,
// rel 3), which holds n beside Jc; with any other law there is no table
// and the lookup would read nothing.
void check_n_of_B(const checker& chk, const config& c) {
    chk.require(c.nBdep == 0 || switches_of(c).law == material_law::jc_table, "nBdep",
                "0 unless rel = 3 (the B-dependent exponent is read from the Jc table), found "
                "rel " +
                    std::to_string(static_cast<int>(c.rel)));
}

// The pulse waveform (Bamode 1) starts its sine at step 1 + ns/4, after the
// pulse: a run that stops earlier computes nothing.
void check_pulse_steps(const checker& chk, const config& c) {
    if (switches_of(c).wave != waveform::pulse_then_sine) return;
    const std::int64_t first = 1 + c.ns / 4;
    chk.require(c.step >= first, "step",
                "at least 1 + ns/4 = " + std::to_string(first) + " (Bamode = 1, ns = " +
                    std::to_string(c.ns) + ")");
}

// The tapes and gaps of a stack are laid from z = 0 up: together they must
// fit in the sample's height Lz (a stack taller than Lz puts cells outside
// the sample, a run that never passed its first step with dtape 1000 m in an
// Lz of 201 um). Lz enters only the sample's volume (the magnetisation per
// volume), so a height a rounding of the decimal figures off passes: the
// stack template's 402 um hold tapes and gaps of 403 um. 1 % is refused.
void check_stack_height(const checker& chk, const config& c) {
    if (c.shape != 4) return;
    const double height = c.ntapes * c.dtape + (c.ntapes - 1) * c.dgap;
    if (height > c.Lz * 1.01) {
        std::ostringstream s;
        s << "a height that holds the stack (shape = 4): ntapes*dtape + (ntapes-1)*dgap = "
          << height << " m, more than Lz = " << c.Lz << " m";
        chk.fail("Lz", s.str());
    }
}

// tolJ 0 is the chosen tolerance; a set one is 1e-8 or more: each level
// shrinks the steps of T tenfold, and below 1e-8 of the starting step they
// fall under the rounding of the potentials, so the last level never meets
// its test (the default example, 3 steps on one thread: 1.9 s at 1e-8,
// step 1 unfinished after 100 s at 1e-9).
void check_tolerance(const checker& chk, const config& c) {
    chk.require(c.tolJ == 0 || c.tolJ >= 1e-8, "tolJ",
                "0 (chosen) or a tolerance of 1e-8 or more (finer steps fall under the rounding "
                "of T and the iteration never ends)");
}

// The counts first: the later checks add and multiply them in 32 bits.
void check_relations(const checker& chk, const config& c) {
    check_grid_size(chk, c);
    check_counts(chk, c);
    check_sector_shifts(chk, c);
    check_graded_mesh(chk, c);
    check_edge_graded_mesh(chk, c);
    check_stack(chk, c);
    check_linear_Jol(chk, c);
    check_mirror_counts(chk, c);
    check_mirror_symmetric(chk, c);
    check_n_of_B(chk, c);
    check_pulse_steps(chk, c);
    check_stack_height(chk, c);
    check_tolerance(chk, c);
}

// Every allocation of the run against the memory the process may take
// (driver/memory_model.h): refused before any array is made, naming the
// entry of the largest part. Needs the derived sizes.
void guard_memory(const checker& chk, const class_cube& c) {
    const memory_verdict v =
        check_memory(c, rank_memory_limit(process_memory_limit(), c.ctx.comm->node_size()));
    if (v.entry) chk.fail(v.entry, v.expected);
}

// The parse phase, chosen by the file (a ".toml" path by key, any other by
// position), then both rounds of checks; returns the entry texts for the
// messages of later checks, and in `free` the labels of a positional file
// that name no entry (none for a TOML file, whose keys must all be names).
// A FIFO or a device would block the reader or never end, a directory
// reads as empty: only a regular file is read. A path that cannot be
// told is left to the reader, which names the reason.
void require_regular_file(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return;
    const char* kind = S_ISDIR(st.st_mode)    ? "a directory"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "not a regular file";
    throw config_error(path + ": cannot read the configuration: it is " + kind +
                       ", expected a regular file");
}

// Both rounds of checks of a configuration parsed from `path`.
void check_read(const std::string& path, const entry_texts& text, const config& cfg) {
    const checker chk(path, text);
    check_entries(chk, cfg);
    check_relations(chk, cfg);
}

entry_texts read_checked(const std::string& path, config& cfg, free_label_list& free) {
    entry_texts text;
    free.clear();
    require_regular_file(path);
    if (is_toml_path(path)) {
        read_toml_config(path, cfg, text);
    } else {
        text = read_entry_texts(path, free);
        parse_entries(checker(path, text), text, cfg);
    }
    check_read(path, text, cfg);
    return text;
}

}  // namespace

void read_config_text(const std::string& name, const std::string& bytes, config& out) {
    entry_texts text;
    if (is_toml_path(name)) {
        read_toml_text(name, bytes, out, text);
    } else {
        std::istringstream in(bytes);
        free_label_list free;
        text = read_entry_texts(in, name, free);
        parse_entries(checker(name, text), text, out);
    }
    check_read(name, text, out);
}

void read_config(const std::string& path, config& out) {
    free_label_list free;
    read_checked(path, out, free);
}

void class_cube::input(const std::string& path, bool make_arrays) {
    // Fills the config part of this state, and free_labels.
    const entry_texts text = read_checked(path, *this, free_labels);
    set_up_read(path, text, make_arrays);
}

void class_cube::input_text(const std::string& name, const std::string& bytes, bool make_arrays) {
    config& cfg = *this;
    entry_texts text;
    free_labels.clear();
    if (is_toml_path(name)) {
        read_toml_text(name, bytes, cfg, text);
    } else {
        std::istringstream in(bytes);
        text = read_entry_texts(in, name, free_labels);
        parse_entries(checker(name, text), text, cfg);
    }
    check_read(name, text, cfg);
    set_up_read(name, text, make_arrays);
}

void class_cube::set_up_read(const std::string& path, const std::vector<std::string>& text,
                             bool make_arrays) {
    config& cfg = *this;
    const checker chk(path, text);
    check_open_faces(chk, cfg, ctx.options.reference);
    derive_sizes();
    guard_memory(chk, *this);  // needs the derived sizes, precedes the allocation
    if (make_arrays) allocate();
    start_state();
    drive = make_excitation(*this);
    choose_law();
    if (law.table_jc())
        read_Jc_table();  // checked too before the echo and any file
    echo_input();
}

// Constants, grid and sector sizes, the observation box.
void class_cube::derive_sizes() {
    // The run starts from the configured waveform; the pulse waveform
    // switches these to its second field during the run.
    Bamax = config::Bamax;
    thetaBa = config::thetaBa;
    sw = switches_of(*this);
    pi = 3.141592653589793;
    eps0 = 8.85418781762e-12;
    mu0 = 4 * pi * 1e-7;
    set_sizes(ncxs + ncxl, config::ncy, config::ncz, Lx, Ly, Lz);
    choose_sectors();
    cal_sectors();
    if (multipole == 1) {
        cal_e_sectors();
    } else {
        nsxe = nsye = nsze = nseall = 0;
    }
    ngroups = sw.symmetry == sector_symmetry::one_sector ? 1 : 3;
    zm0 = Lz + (Rm + Lmag / 2 + gapm);
    Mr = Br / mu0;
    if (plane == 1) {
        ncp = ncxp * ncyp * nczp;
        cxp = Lxp / ncxp;
        cyp = Lyp / ncyp;
        czp = Lzp / nczp;
    } else {
        ncp = 0;
        cxp = cyp = czp = 0;
    }
}

// Every array of the state once, zero-filled, sized by the derived counts.
void class_cube::allocate() {
    const std::int64_t sx = nsurx, sy = nsury, sz = nsurz, nc = ncells, np = ncp;
    zeros(edges[0], nedgex);
    zeros(edges[1], nedgey);
    zeros(edges[2], nedgez);
    zeros(surfaces[0], sx);
    zeros(surfaces[1], sy);
    zeros(surfaces[2], sz);
    zeros(cells, nc);
    zeros(esectors, nseall);
    const bool compressed = sw.layout == matrix_layout::compressed;
    zeros(cmA[0], compressed ? sx : 0);
    zeros(cmA[1], compressed ? sy : 0);
    zeros(cmA[2], compressed ? sz : 0);
    // Compressed field kernels are indexed by cell; sized by the source
    // family, which never has fewer surfaces than there are cells.
    zeros(cmHyxz, compressed ? sx : 0);
    zeros(cmHzxy, compressed ? sx : 0);
    zeros(cmHxyz, compressed ? sy : 0);
    zeros(cmHzyx, compressed ? sy : 0);
    zeros(cmHxzy, compressed ? sz : 0);
    zeros(cmHyzx, compressed ? sz : 0);
    // Full layout: upper triangles; the Z family of a film (ncz = 1) carries
    // no current and gets no matrix.
    zeros(mA[0], compressed ? 0 : sx * (sx + 1) / 2);
    zeros(mA[1], compressed ? 0 : sy * (sy + 1) / 2);
    zeros(mA[2], compressed || ncz == 1 ? 0 : sz * (sz + 1) / 2);
    zeros(mHyxz, compressed ? 0 : nc * sx);
    zeros(mHzxy, compressed ? 0 : nc * sx);
    zeros(mHxyz, compressed ? 0 : nc * sy);
    zeros(mHzyx, compressed ? 0 : nc * sy);
    zeros(mHxzy, compressed ? 0 : nc * sz);
    zeros(mHyzx, compressed ? 0 : nc * sz);
    const std::int64_t ne = multipole == 1 ? nseall : 0;
    zeros(emA[0], sx * ne);
    zeros(emA[1], sy * ne);
    zeros(emA[2], sz * ne);
    for (auto* v : {&esc_i0, &esc_i1, &esc_j0, &esc_j1, &esc_k0, &esc_k1, &esf_i0[0], &esf_i1[0],
                    &esf_j0[0], &esf_j1[0], &esf_k0[0], &esf_k1[0], &esf_i0[1], &esf_i1[1], &esf_j0[1], &esf_j1[1],
                    &esf_k0[1], &esf_k1[1], &esf_i0[2], &esf_i1[2], &esf_j0[2], &esf_j1[2], &esf_k0[2], &esf_k1[2]})
        zeros(*v, ne);
    const bool source = Ismax != 0;
    zeros(snA[0], source ? sx : 0);
    zeros(snA[1], source ? sy : 0);
    zeros(snA[2], source ? sz : 0);
    const std::int64_t ncol = static_cast<std::int64_t>(ncx) * ncy;
    for (auto* v : {&avJx, &avJy, &avJz, &avBx, &avBy, &avBz, &avTx, &avTy, &avTz}) zeros(*v, ncol);
    sector_boxes = sector_layout_of(*this);
    // The trial cache of this rank's sectors only.
    rank_share = rank_sectors(*this, *ctx.comm);
    minimiser.trials.allocate(trial_window_of(*this, rank_share));
    zeros(rcp, 3 * np);
    zeros(B_Jp, 3 * np);
    zeros(Bp, 3 * np);
    zeros(eHyxz, np * sx);
    zeros(eHzxy, np * sx);
    zeros(eHxyz, np * sy);
    zeros(eHzyx, np * sy);
    zeros(eHxzy, np * sz);
    zeros(eHyzx, np * sz);
    zeros(jcb, sw.law == material_law::jc_table ? static_cast<std::int64_t>(nJcB) * nJcth : 0);
    const bool mag = magnet == 1;
    zeros(fp_Ee, mag ? static_cast<std::int64_t>(step) + 1 : 0);
    zeros(fp_DeltaV, mag ? static_cast<std::int64_t>(step) + 1 : 0);
    zeros(Bmx, mag ? nc : 0);
    zeros(Bmy, mag ? nc : 0);
    zeros(Bmz, mag ? nc : 0);
    zeros(loss_ind, nc);
    // The estimator's scratch: the kept dA of mirror mode, the columns of a
    // transport current.
    zeros(dA_keep[0], sw.symmetry == sector_symmetry::mirror ? sx : 0);
    zeros(dA_keep[1], sw.symmetry == sector_symmetry::mirror ? sy : 0);
    zeros(dA_keep[2], sw.symmetry == sector_symmetry::mirror ? sz : 0);
    const std::int64_t ncolumns_y = Ismax != 0 ? static_cast<std::int64_t>(ncx) * ncz : 0;
    zeros(col_V, ncolumns_y);
    zeros(col_w, ncolumns_y);
}

// Period and step, material constants, the effective Jol, zeroed loss
// accumulators, and the applied-field direction of a run that starts
// without applied field.
void class_cube::start_state() {
    T = 1 / f;
    dt = T / ns;
    vtotal = Lz * (Lx * Ly);
    Upe = Jcpe * Ec / (1 + N);
    Nh = (1 + N) / 2;
    eps = 1e-16;
    Px = Pxp = Pl = Ps = Plp = Psp = 0;
    Qt = Qs = Ql = Qm = Qm2 = 0;
    Pi = Qi = Ism = Vs = Pv = Qv = 0;
    rho = 0;
    vzero[0] = vzero[1] = vzero[2] = 0;
    if (ncxl != 0) rho = rhoff * lrho / (cx * ncxl);
    // The linear material reaches Ec at Jol, so a power law of exponent
    // Nl = 1 is Ohm's law with resistivity rho.
    Jol = config::Jol;
    if (Jol == 0 && rho != 0) Jol = Ec / rho;

    const double th = pi * thetaBa / 180, ph = pi * phiBa / 180;
    double dir[3] = {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
    Bat = Bamax * std::sin(2 * pi * f * T / 4);
    if (Bat != 0) {
        for (int a = 0; a < 3; ++a) {
            Ba[a] = Bat * dir[a];
            if (std::fabs(Ba[a]) < 1e-12) Ba[a] = 0;
            uBa[a] = Ba[a] / Bat;
        }
    } else {
        // No amplitude: keep the configured direction for the magnetisation
        // component along the field instead of dividing by zero.
        for (int a = 0; a < 3; ++a) uBa[a] = std::fabs(dir[a]) < 1e-12 ? 0 : dir[a];
    }
    Bat = 0;
    Ba[0] = Ba[1] = Ba[2] = 0;
}

void class_cube::echo_input() const {
    std::ostream& o = ctx.con.info();
    o << "ncx: " << ncx << "\n" << "ncy: " << ncy << "\n" << "ncz: " << ncz << "\n";
    o << "cx " << cx * 1000 << " mm\n" << "cy " << cy * 1000 << " mm\n" << "cz " << cz * 1000 << " mm\n";
    o << "nscx " << nscx << "\n" << "nscy " << nscy << "\n" << "nscz " << nscz << "\n";
    o << "shiftx1 " << shiftx1 << "\n" << "shiftx2 " << shiftx2 << "\n" << "shifty1 " << shifty1
      << "\n" << "shifty2 " << shifty2 << "\n" << "shiftz1 " << shiftz1 << "\n";
    o << "nsx1 " << nsx1 << "\n" << "nsy1 " << nsy1 << "\n" << "nsz1 " << nsz1 << "\n";
    o << "nsx2 " << nsx2 << "\n" << "nsy2 " << nsy2 << "\n" << "nsz2 " << nsz2 << "\n";
    o << "nsx3 " << nsx3 << "\n" << "nsy3 " << nsy3 << "\n" << "nsz3 " << nsz3 << "\n";
    o << "nsall1 " << nsall1 << "\n" << "nsall2 " << nsall2 << "\n" << "nsall3 " << nsall3 << "\n"
      << "nsall " << nsall << "\n";
    if (multipole == 1)
        o << "nsxe " << nsxe << "\n" << "nsye " << nsye << "\n" << "nsze " << nsze << "\n"
          << "nseall " << nseall << "\n";
    o << "nsurx " << nsurx << "\n" << "nsury " << nsury << "\n" << "nsurz " << nsurz << "\n";
    o << "cube " << cube << "\n" << "threads " << threads << "\n" << "shape " << shape << "\n";
    if (sw.shape == sample_shape::tape_stack) o << "stack of tapes\n";
    if (ncxl != 0) o << "rho: " << rho << "\n";
    o << "Jo: " << Jc << "\n" << "Jol: " << Jol << "\n";
    if (ncz == 1) o << "Cartezian ratio " << (cy / cx) / (static_cast<double>(ncy) / ncx) << "\n";
}

void class_cube::clear_files(const std::vector<std::string>& keep) {
    static const char* const files[] = {
        "nodes.txt", "edgesX.txt", "edgesY.txt", "edgesZ.txt", "surfaces_X.txt",
        "surfaces_Y.txt", "surfaces_Z.txt", "cells.txt", "output_Jx.txt", "output_Jy.txt",
        "output_Jz.txt", "loss.txt", "output3Dx.txt", "output3Dy.txt", "output3Dz.txt",
        "cross_sectionX.txt", "cross_sectionY.txt", "Tz.txt", "output_dTz.txt",
        "output_dTx.txt", "output_dTy.txt", "outputAV.txt", "output_cmAx.txt",
        "output_cmAy.txt", "output_cmAxy.txt", "output_cmAz.txt", "output_plane.txt",
        "data_x.txt", "data_z.txt", "data_y.txt", "data_polar.txt", "loss_inductive.txt"};
    static const char* const flux_pump[] = {"Flux_Pump.txt", "Flux_Pump_Line.txt", "Flux_Pump_Accu.txt"};
    std::vector<std::string> paths;
    auto add = [&](const char* name) {
        if (std::find(keep.begin(), keep.end(), name) == keep.end())
            paths.push_back(ctx.data_path(name));
    };
    for (const char* p : files) add(p);
    if (magnet == 1)
        for (const char* p : flux_pump) add(p);
    empty_files(paths);
}

void class_cube::save_par() {
    const std::string path = ctx.data_path("par_plot.plt");
    std::ofstream o = open_out(path, false);
    o << "x= " << Lx << "\n" << "y= " << Ly << "\n" << "z= " << Lz << "\n";
    o << "ncx= " << ncx << "\n" << "ncy= " << ncy << "\n" << "ncz= " << ncz << "\n";
    o << "step= " << step << "\n" << "Bamax= " << Bamax << "\n" << "Ismax= " << Ismax << "\n";
    o << "ns= " << ns << "\n" << "N= " << N << "\n" << "T= " << T << "\n" << "f= " << f << "\n";
    o << "dt= " << dt << "\n" << "Jc= " << Jc << "\n" << "Jcpa= " << Jcpa << "\n"
      << "Jcpe= " << Jcpe << "\n" << "rel= " << rel << "\n";
    o << "nsxe= " << nsxe << "\n" << "nsye= " << nsye << "\n" << "nsze= " << nsze << "\n";
    close_out(o, path);
}

void class_cube::echo_entries() const {
    std::ostream& o = ctx.con.detail();
    const config& c = *this;
    for (const config_entry& e : config_entries()) {
        o << "entry " << e.pos << " " << e.name << " = " << entry_value(e, c);
        if (*e.unit) o << " " << e.unit;
        o << "\n";
    }
}

void class_cube::list_free_labels(std::ostream& out) const {
    for (const auto& l : free_labels)
        out << "entry " << l.first << " (" << entry_at(l.first).name << "): the label \""
            << l.second << "\" names no entry\n";
}

// ---- plausibility warnings ----

namespace {

// Applied fields of the samples this solver models stay well below 5 T,
// and its quasi-static model (no displacement current, no skin effect in
// the normal parts) is meant for power and audio frequencies: values beyond
// these most likely carry the wrong unit.
constexpr double k_plausible_field = 5;    // T
constexpr double k_plausible_freq = 1e6;  // Hz

void warn_field(const console& con, const char* name, double B) {
    if (std::fabs(B) > k_plausible_field)
        con.warn() << "sc3d: warning: " << name << " = " << B << " T is above " << k_plausible_field
          << " T, an unusually strong applied field; the entry is in tesla (0.05 is 50 mT), "
             "not mT or A/m\n";
}

void warn_frequency(const console& con, const char* name, double f) {
    if (f > k_plausible_freq)
        con.warn() << "sc3d: warning: " << name << " = " << f << " Hz is above 1 MHz: the model is "
             "quasi-static (no displacement current, no skin effect), which does not hold "
             "there; the entry is in Hz\n";
}

// Only shape 5 is open (at y = 0 and y = Ly); in every other sample an
// imposed net current through a cross-section has no way in or out.
void warn_closed_current(const console& con, const config& c) {
    if (c.Ismax != 0 && switches_of(c).shape != sample_shape::open_block)
        con.warn() << "sc3d: warning: Ismax = " << c.Ismax << " A with shape " << c.shape
          << ": the sample is closed and a transport current has no way out of it; only "
             "shape 5 (open at y = 0 and y = Ly) carries one\n";
}

// The loss of a cycle integrates from a quarter to one and a quarter
// period (solver/loss.cpp), step it sitting at it/ns periods for the sine
// and triangle waveforms. A run that stops inside that window reports part
// of a cycle as the cycle loss; one that stops within the first quarter
// (the virgin ramp) reports no loss at all and is not meant to. Without an
// applied field or current (a magnet alone) no cycle is defined.
void warn_partial_cycle(const console& con, const config& c) {
    const bool cyclic =
        (switches_of(c).wave == waveform::sine || switches_of(c).wave == waveform::triangle) &&
        (c.Bamax != 0 || c.Ismax != 0);
    const std::int64_t s4 = 4 * static_cast<std::int64_t>(c.step), ns = c.ns;
    if (!cyclic || s4 >= 5 * ns) return;
    if (s4 <= ns) {
        con.warn() << "sc3d: warning: step = " << c.step << " ends at "
                   << static_cast<double>(c.step) / c.ns << " periods (ns = " << c.ns
                   << "), before the loss window (0.25 to 1.25 periods) begins: the run gives "
                      "no cycle loss; step = "
                   << (5 * ns + 3) / 4 << " completes it\n";
        return;
    }
    con.warn() << "sc3d: warning: step = " << c.step << " ends at " << static_cast<double>(c.step) / c.ns
      << " periods (ns = " << c.ns << "): the cycle loss integrates from 0.25 to 1.25 periods, "
      << "so the reported loss covers only part of the cycle; step = " << (5 * ns + 3) / 4
      << " completes it\n";
}

// Two cells across a dimension resolve no current profile along it: the
// current can only change sign at the middle, no penetration front shows.
// In a stack the thickness of one tape is what counts. Along a periodic
// tape (shape 5) without a magnet nothing varies: two cells along y are
// enough there (the periodic-tape template has them).
void warn_coarse(const console& con, const config& c) {
    const bool stack = switches_of(c).shape == sample_shape::tape_stack;
    const bool uniform_y = switches_of(c).shape == sample_shape::open_block && c.magnet == 0;
    const int n[3] = {c.ncxs + c.ncxl, c.ncy, stack ? c.nczt : c.ncz};
    const char* const name[3] = {"ncxs + ncxl", "ncy", stack ? "nczt" : "ncz"};
    const char* const across[3] = {"the sample along x", "the sample along y",
                                   stack ? "each tape along z" : "the sample along z"};
    const char* const profile[3] = {"the current profile across x", "the current profile across y",
                                    "the through-thickness current profile"};
    for (int a = 0; a < 3; ++a)
        if (n[a] == 2 && !(a == 1 && uniform_y))
            con.warn() << "sc3d: warning: " << name[a] << " = 2: only 2 cells across " << across[a]
              << ", so " << profile[a]
              << " is coarse (no penetration front is resolved); use 3 cells or more\n";
}

// The depth [m] from the edge to which the current front of a film reaches
// at the peak of the cycle, in the critical state: in a perpendicular field
// (a strip, b/a = 1/cosh(Bm/Bd), Bd = mu0 Jc d/pi; a disk, Bd = mu0 Jc d/2)
// or with a transport current (Norris, b/a = sqrt(1 - F^2)). 0 for a film
// penetrated to its middle (no front to resolve), for a bulk (whose front a cell of a
// third of the Bean depth Bm/(mu0 Jc) resolves, docs/validation-peer.md),
// or where the front follows from neither (a magnet, a stack, filaments).
double front_depth(const config& c, const double* cell, double* across) {
    const double mu0 = 4e-7 * 3.14159265358979323846;
    const sample_shape shape = switches_of(c).shape;
    const double width = std::min(c.Lx, shape == sample_shape::open_block ? c.Lx : c.Ly);
    const double a = width / 2, Jc = std::fabs(c.Jc);
    const bool film = c.ncz == 1 && 20 * c.Lz < width;
    *across = shape == sample_shape::open_block ? cell[0] : std::max(cell[0], cell[1]);
    // A stack's tapes and a striated tape's filaments screen each other:
    // their fronts follow from none of these.
    const bool single = shape != sample_shape::tape_stack && shape != sample_shape::striated_tape;
    if (!single || c.magnet != 0 || Jc == 0 || a <= 0) return 0;
    if (!film) return 0;
    double p = 0;
    if (c.Ismax != 0) {
        const double F = std::min(std::fabs(c.Ismax) / (Jc * c.Lx * c.Lz), 1.0);
        p = a * (1 - std::sqrt(1 - F * F));
    } else {
        const double pi = 3.14159265358979323846, th = c.thetaBa * pi / 180;
        const double Bz = std::fabs(c.Bamax * std::cos(th));
        const double Bd = mu0 * Jc * c.Lz / (shape == sample_shape::cylinder ? 2 : pi);
        p = a * (1 - 1 / std::cosh(std::min(Bz / Bd, 700.0)));
    }
    return p < a ? p : 0;
}

// A front that stays inside the outermost cells spreads the critical
// current over the whole cell, where it stays below Jc: the power law then
// dissipates almost nothing and the cycle is nearly reversible. Measured:
// a 12 mm strip at 0.1 Ic (front 30 um), n = 25, gave 0.002, 0.0006, 0.68
// and 0.90 of its loss with 61, 121, 241 and 481 cells across (the front in
// 0.15, 0.3, 0.6 and 1.2 cells); in a field of 0.1 Bd, 0, 0, 0.04 and 1.2
// (validation/sc3d_runs.py cases; docs/validation.md).
void warn_shallow_front(const console& con, const config& c, const double* cell) {
    double across = 0;
    const double p = front_depth(c, cell, &across);
    if (p > 0 && across > 0 && p < 2 * across)
        con.warn() << "sc3d: warning: the current front reaches about " << p
                   << " m in from the edge at the peak, " << p / across
                   << " of a cell across (" << across
                   << " m): the loss is not resolved and comes out low (almost 0 with the front "
                      "inside one cell); use cells of "
                   << p / 3 << " m or less across the sample's width\n";
}

// The E.J loss takes E = Ec (J/Jc)^N at a current resolved to a step of
// about tolJ Jc (the reference method: tolJ of the starting step), or to
// tolJ of the current's change over the step (the default method): an error
// of d in J/Jc moves E by a factor exp(N d), 1.6 for N = 50 at d = 1e-2, 2.7
// for N = 100. The default method's change over a step is at most about
// Jc, so its tolerance is coarse above the chosen one only.
void warn_coarse_tolJ(const console& con, const config& c, bool reference) {
    const double coarse = reference ? 1e-3 : auto_tolerance();
    if (c.tolJ <= coarse || c.N < 50 || switches_of(c).law == material_law::flux_flow) return;
    std::ostringstream what;
    if (reference)
        what << "the current is resolved to about " << c.tolJ * 100 << " % of Jc";
    else
        what << "each step resolves the current to about " << c.tolJ * 100
             << " % of its change over the step (up to about Jc)";
    con.warn() << "sc3d: warning: tolJ = " << c.tolJ << " with N = " << c.N << ": " << what.str()
               << ", which moves the power law's E by up to a factor " << std::exp(c.N * c.tolJ)
               << "; the E.J loss (Total Loss) is unreliable, the loss from the inductive "
                  "field less so; use "
               << (reference ? "tolJ = 0.001 or finer\n" : "tolJ = \"auto\" (0) or finer\n");
}

// Every tenfold finer tolJ adds a refinement level to each step: from 1e-8
// to 1e-6 the default example's steps take 2 to 4 times those at 1e-5 (on
// its 3 steps 1.9 s at 1e-8, 0.9 s at 1e-6, 0.5 s at 1e-5), with losses
// that no longer change.
void warn_fine_tolJ(const console& con, const config& c) {
    if (c.tolJ > 0 && c.tolJ < 1e-6)  // 0: the chosen tolerance
        con.warn() << "sc3d: warning: tolJ = " << c.tolJ
                   << " is near the finest tolerance the iteration reaches (1e-8): each step "
                      "runs 2 to 4 times longer than at 1e-5; 1e-4 to 1e-3 resolve the loss\n";
}

// The compressed and full layouts of the reference method take the
// closed-form box value only within one cell edge (plus 1/300 in the full
// layout) and the point formula beyond; for a cell much longer than wide the
// first neighbours along its long side are then far off (the mean 1/r of
// two thin collinear rods end to end is 1.39/L, the point formula 1/L).
// "Wide" is the cell's middle dimension: a film cell's thickness is not it.
void warn_elongated_cells(const console& con, const double* size) {
    constexpr double k_aspect = 20;
    double s[3] = {size[0], size[1], size[2]};
    std::sort(s, s + 3);
    const double aspect = s[1] > 0 ? s[2] / s[1] : 0;
    if (aspect > k_aspect)
        con.warn() << "sc3d: warning: cells " << aspect
                   << " times longer than wide: the reference method's kernels take the point "
                      "formula for the first neighbours along the long side, which is badly "
                      "off there; use cells less than "
                   << k_aspect << " times longer than wide, or numA = 1\n";
}

}  // namespace

namespace {

// Sizes and values far outside those of the samples this solver is meant
// for, most likely a value in the wrong unit (a TOML value without a unit
// is in SI: Lx = 10 is 10 m).
constexpr double k_largest_sample = 1, k_smallest_sample = 1e-6;  // m
constexpr double k_lowest_Jc = 1e5, k_highest_Jc = 1e12;          // A/m²
constexpr double k_flattest_cell = 100;

void warn_sizes(const console& con, const config& c) {
    const double L[3] = {c.Lx, c.Ly, c.Lz};
    const char* const name[3] = {"Lx", "Ly", "Lz"};
    for (int a = 0; a < 3; ++a)
        if (L[a] > k_largest_sample || L[a] < k_smallest_sample)
            con.warn() << "sc3d: warning: " << name[a] << " = " << L[a] << " m is "
                       << (L[a] > k_largest_sample ? "over 1 m" : "under 1 um")
                       << ", far outside the usual samples; lengths are in metres (0.012 or "
                          "\"12 mm\")\n";
}

void warn_Jc(const console& con, const config& c) {
    if (c.Jc < k_lowest_Jc || c.Jc > k_highest_Jc)
        con.warn() << "sc3d: warning: Jc = " << c.Jc
                   << " A/m2 is outside 1e5 to 1e12 A/m2, the range of practical "
                      "superconductors; Jc is in A/m2 (1 MA/cm2 is 1e10 A/m2)\n";
}

void warn_flat_cells(const console& con, double aspect) {
    if (aspect > k_flattest_cell)
        con.warn() << "sc3d: warning: cells " << aspect
                   << " times longer than short: over 100:1 the sector iteration converges "
                      "slowly and the cell fields are coarse; check the sizes (Lx, Ly, Lz "
                      "in metres) and cell counts\n";
}

}  // namespace

void class_cube::warn_implausible() const {
    const console& con = ctx.con;
    const config& c = *this;
    warn_field(con, "Bamax", c.Bamax);
    // The second field and frequency enter only the pulse waveform.
    if (sw.wave == waveform::pulse_then_sine) warn_field(con, "Bamax2", c.Bamax2);
    warn_frequency(con, "f", c.f);
    if (sw.wave == waveform::pulse_then_sine) warn_frequency(con, "f2", c.f2);
    warn_closed_current(con, c);
    warn_partial_cycle(con, c);
    warn_coarse(con, c);
    warn_coarse_tolJ(con, c, ctx.options.reference);
    warn_fine_tolJ(con, c);
    // The reference method's kernels take the closed-form box value only
    // within one cell edge; numerical integration (numA) does not need it.
    // The superconductor's cells: those of a graded mesh's halves along x,
    // one tape's along z in a stack.
    const double size[3] = {
        sw.mesh == mesh_kind::graded_x ? (c.Lx - c.Llx) / std::max(c.nscx, 1) : cx, cy,
        sw.shape == sample_shape::tape_stack ? c.dtape / std::max(c.nczt, 1) : cz};
    if (ctx.options.reference && c.numA == 0) warn_elongated_cells(con, size);
    warn_sizes(con, c);
    warn_Jc(con, c);
    warn_flat_cells(con, iteration_aspect(*this));
}

// Not an implausible entry but a grid too coarse for the excitation; the
// reference method's console stays as it was.
void class_cube::warn_unresolved_front() const {
    if (ctx.options.reference) return;
    double size[3] = {
        sw.mesh == mesh_kind::graded_x ? (Lx - Llx) / std::max(config::nscx, 1) : cx, cy,
        sw.shape == sample_shape::tape_stack ? dtape / std::max(nczt, 1) : cz};
    // Mesh 3: the cell at the front's depth, not the mean one.
    double across = 0;
    if (sw.mesh == mesh_kind::graded_edges)
        if (const double p = front_depth(*this, size, &across); p > 0) size[0] = cell_at_depth(*this, p);
    warn_shallow_front(ctx.con, *this, size);
    warn_unresolved_bulk_front(*this);
}

