// Critical current density of the cells: the analytic laws Jc(B), the ramp of
// the anisotropic law, and the measured table Jc(B, theta), n(B, theta) read
// from JcBload.txt in the data folder and interpolated bilinearly in |B| and
// theta.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "kernels/assert.h"
#include "solver/solver_model.h"
#include "grid/config_table.h"
#include "grid/files.h"
#include "kernels/vec.h"
#include "solver/jc_table.h"

namespace {

// Two values closer than this are the same table abscissa (B in tesla,
// theta in degrees); the table stores values read from text, so only a
// value read the same way matches exactly.
constexpr double table_eps = 1e-15;

// Angle bracket of theta in the first row of the table: entry `lo` with
// weight `wl` and entry `up` with weight `wu`. `left` is set when theta lies
// outside the first row's angles; the nearest angle is then held.
struct angle_weights {
    int lo = 0, up = 0;
    double wl = 1, wu = 0;
    bool left = false;
};

angle_weights angle_bracket(const std::vector<jcb_entry>& tab, int nth, double theta) {
    angle_weights w;
    if (nth == 1) return w;
    bool found = false;
    // Later matches overwrite earlier ones: a theta equal to an inner angle
    // is first the upper end of the bracket below it, then the lower end of
    // the bracket above it, the same column alone either way.
    for (int i = 0; i < nth - 1; ++i) {
        const double t0 = tab[i].theta, t1 = tab[i + 1].theta;
        if (std::fabs(t0 - theta) < table_eps) {
            w.lo = i, w.wl = 1, w.up = 0, w.wu = 0;
            found = true;
        }
        if (std::fabs(t1 - theta) < table_eps) {
            w.lo = 0, w.wl = 0, w.up = i + 1, w.wu = 1;
            found = true;
        }
        if (t0 < theta && theta < t1) {
            const double d = std::fabs(t0 - t1);
            w.lo = i, w.wl = std::fabs(t1 - theta) / d;
            w.up = i + 1, w.wu = std::fabs(t0 - theta) / d;
            found = true;
        }
    }
    if (!found) {
        // Outside the measured angles: hold the nearest one rather than give
        // no weights at all (which would make the cell's Jc 0).
        w.lo = theta > tab[nth - 1].theta ? nth - 1 : 0;
        w.wl = 1, w.up = 0, w.wu = 0;
        w.left = true;
    }
    return w;
}

// Bilinear lookup of one column of the table (Jc when `col_n` is false, n
// otherwise). `left` reports that B or theta lay outside the table.
double table_lookup(const std::vector<jcb_entry>& tab, int nB, int nth, double B, double theta,
                    bool col_n, bool& left) {
    const angle_weights w = angle_bracket(tab, nth, theta);
    left = w.left;
    auto value = [&](const jcb_entry& e) { return col_n ? e.n : e.Jc; };
    auto row = [&](int r) {
        const jcb_entry* e = &tab[static_cast<std::size_t>(r) * nth];
        return value(e[w.lo]) * w.wl + value(e[w.up]) * w.wu;
    };
    for (int r = 0; r < nB - 1; ++r) {
        const jcb_entry* e0 = &tab[static_cast<std::size_t>(r) * nth];
        const jcb_entry* e1 = e0 + nth;
        const double b0 = e0[0].B, b1 = e1[0].B;
        if (std::fabs(b0 - B) < table_eps) return row(r);
        if (std::fabs(b1 - B) < table_eps) return row(r + 1);
        if (e0[w.lo].B < B && B < e1[w.up].B) {
            const double d = std::fabs(b0 - b1);
            return row(r) * std::fabs(b1 - B) / d + row(r + 1) * std::fabs(b0 - B) / d;
        }
    }
    // No bracket: beyond the first or last row (or a one-row table), hold
    // the nearest row. Jc = 0 here would divide the power law by zero.
    const double bfirst = tab[0].B;
    const double blast = tab[static_cast<std::size_t>(nB - 1) * nth].B;
    if (nB == 1 && std::fabs(bfirst - B) < table_eps) return row(0);
    if (B > blast) {
        left = true;
        return row(nB - 1);
    }
    if (B < bfirst) {
        left = true;
        return row(0);
    }
    return 0;  // not a number
}

// One warning per run: the lookup has held the edge of the table.
void warn_left(solver_model& c, double B, double theta) {
    if (c.jcb_warned) return;
    c.jcb_warned = true;
    c.ctx.con.warn() << "warning: |B| = " << B << " T, theta = " << theta << " deg lies outside the table of "
              << c.ctx.data_path("JcBload.txt")
              << "; Jc and n are held at the nearest row and angle (reported once)\n";
}

// Where a bad value of the table file `path` lies: record `record`
// (1-based, in file order), that is entry `entry` of row `row` (both
// 1-based), and its field (column).
struct table_place {
    const std::string& path;
    int record, row, entry;
    const char* field;
};

// One clear line for a bad value: the file, the record with its row and
// entry, the field, what was read and what is expected.
[[noreturn]] void table_error(const table_place& at, const std::string& what) {
    throw config_error(at.path + ": record " + std::to_string(at.record) + ", field " + at.field +
                       " (row " + std::to_string(at.row) + ", entry " + std::to_string(at.entry) +
                       "): " + what);
}

// A value in the stream's default format, as the listing shows it.
std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// A finite decimal number filling the whole word: no trailing bytes (a NUL
// ends strtod early), no hexadecimal form, no inf or nan.
bool parse_number(const std::string& s, double& v) {
    // strtod stops at a NUL ("1\0x" would read as 1) and reads hexadecimal
    // ("0x1p3"), in which no table is written.
    if (s.find('\0') != std::string::npos || s.find_first_of("xX") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end != s.c_str() && end == s.c_str() + s.size() && errno != ERANGE && std::isfinite(v);
}

// The nJcB x nJcth records after the header line: index, B, theta, Jc, n,
// row by row (one row per field, one record per angle). The exponent is
// kept only when it is field dependent (`keep_n`).
std::vector<jcb_entry> read_records(std::istream& in, const std::string& path, int nJcB,
                                    int nJcth, bool keep_n) {
    static const char* const field_name[5] = {"index", "B", "theta", "Jc", "n"};
    const std::int64_t nrec = static_cast<std::int64_t>(nJcB) * nJcth;
    std::vector<jcb_entry> tab(static_cast<std::size_t>(nrec));
    std::string tok;
    for (int r = 0; r < nJcB; ++r) {
        for (int i = 0; i < nJcth; ++i) {
            const int rec = r * nJcth + i + 1;
            double v[5];
            for (int f = 0; f < 5; ++f) {
                const table_place at{path, rec, r + 1, i + 1, field_name[f]};
                if (!(in >> tok))
                    table_error(at, "end of file, expected " + std::to_string(nrec) +
                                        " records (nJcB = " + std::to_string(nJcB) +
                                        " rows of nJcth = " + std::to_string(nJcth) + ")");
                // No number comes near this length: the rest of the file is one word.
                if (tok.size() > 1000)
                    table_error(at, "read a word of " + std::to_string(tok.size()) +
                                        " characters, expected a number");
                if (!parse_number(tok, v[f]))
                    table_error(at, "read " + quoted(tok, '\'') +
                                        ", expected a number (finite, decimal)");
            }
            jcb_entry& e = tab[static_cast<std::size_t>(rec - 1)];
            e.pos = i;
            e.B = v[1];
            e.theta = v[2];
            e.Jc = v[3];
            e.n = keep_n ? v[4] : 0;
        }
    }
    return tab;
}

// The lookup takes B from a row's first entry and the angles from the first
// row, and divides the power law by Jc and raises it to n: every entry of a
// row must hold the row's B, every row the first row's angles, and Jc (and
// n where it is used) must be positive. Otherwise the run gives NaN or
// circles.
void check_values(const std::vector<jcb_entry>& tab, const std::string& path, int nJcB, int nJcth,
                  bool check_n) {
    for (int r = 0; r < nJcB; ++r)
        for (int i = 0; i < nJcth; ++i) {
            const std::size_t q = static_cast<std::size_t>(r) * nJcth + i;
            const jcb_entry& e = tab[q];
            const jcb_entry& first = tab[static_cast<std::size_t>(r) * nJcth];
            const jcb_entry& angle = tab[static_cast<std::size_t>(i)];
            const int rec = static_cast<int>(q) + 1;
            auto at = [&](const char* f) { return table_place{path, rec, r + 1, i + 1, f}; };
            if (!(e.Jc > 0))
                table_error(at("Jc"), "read " + number(e.Jc) +
                                          ", expected a positive critical current density");
            // The bound of the configuration's N: pow(J/Jc, n) of a larger
            // exponent overflows at currents just above Jc.
            if (check_n && !(e.n > 0 && e.n <= 1e3))
                table_error(at("n"), "read " + number(e.n) +
                                         ", expected a positive exponent up to 1000 (nBdep = 1)");
            if (e.B != first.B)
                table_error(at("B"), "read " + number(e.B) + ", expected " + number(first.B) +
                                         " T, the B of the row's first entry: one B per row");
            if (e.theta != angle.theta)
                table_error(at("theta"), "read " + number(e.theta) + ", expected " +
                                             number(angle.theta) +
                                             " degrees, the angle of entry " +
                                             std::to_string(i + 1) + " of the first row");
        }
}

// The interval search needs increasing abscissae to find its brackets: B
// from row to row, theta along the first row.
void check_abscissae(const std::vector<jcb_entry>& tab, const std::string& path, int nJcB,
                     int nJcth) {
    for (int r = 1; r < nJcB; ++r) {
        const jcb_entry& a = tab[static_cast<std::size_t>(r - 1) * nJcth];
        const jcb_entry& b = tab[static_cast<std::size_t>(r) * nJcth];
        if (!(b.B > a.B))
            table_error({path, r * nJcth + 1, r + 1, 1, "B"},
                        "read " + number(b.B) + ", expected more than " + number(a.B) +
                            ", the B of row " + std::to_string(r) +
                            ": B must increase from row to row");
    }
    for (int i = 1; i < nJcth; ++i)
        if (!(tab[i].theta > tab[i - 1].theta))
            table_error({path, i + 1, 1, i + 1, "theta"},
                        "read " + number(tab[i].theta) + ", expected more than " +
                            number(tab[i - 1].theta) +
                            ": the angles of the first row must increase from entry to entry");
}

// The Jc laws take only the film-normal field. The cell's own field keeps
// only that component from here until the next field evaluation refreshes
// it, and later readers rely on that: n(B) of recal_nB after critical_Jc,
// and for rel = 4 the dissipation U(J, B) after set_Jc's initial_Jc (in
// set_Jc's refresh_U and the first sector group) read the projected field.
inline void drop_in_plane_field(cell_state& c) {
    c.B[0] = 0;
    c.B[1] = 0;
}

}  // namespace

double solver_model::cell_theta(int c) const {
    const double* B = fld.cells[c].B;
    double th = std::atan2(std::sqrt(B[0] * B[0] + B[1] * B[1]), B[2]) * 180 / pi;
    if (th < 0) th += 360;
    return th;
}

void solver_model::recal_theta() {
    for (int c = 0; c < ncells; ++c) fld.cells[c].theta = cell_theta(c);
}

double solver_model::JcB(const double* B, double Jc_prev, double theta) {
    // Only the field normal to the film plane limits the current here.
    const double Bn[3] = {0, 0, B[2]};
    const double b = vec_mod(Bn);
    if (law.table_jc()) return bilinear_inter_JcB(b, theta);
    return law.Jc_in_field(b, Jc_prev);
}

void solver_model::initial_Jc(double& min_jc) {
    min_jc = Jc;
    for (auto& c : fld.cells) {
        if (has_linear_Jc(c)) continue;  // linear material keeps its own values
        drop_in_plane_field(c);          // the cell keeps only B[2] (see there)
        c.Jc = JcB(c.B, c.Jc, c.theta);
        if (c.Jc < min_jc) min_jc = c.Jc;
    }
}

void solver_model::critical_Jc() {
    // Linear-material cells are skipped for every shape, not only for the
    // stack of tapes: otherwise the first field update would give the strip
    // of shape 0 and the mask of the sphere and cylinder the superconductor's
    // Jc(B), and initial_Jc would treat them as superconductor from then on.
    for (auto& c : fld.cells) {
        if (has_linear_Jc(c)) continue;
        drop_in_plane_field(c);  // the cell keeps only B[2] (see there)
        c.Jc = JcB(c.B, c.Jc, c.theta);
    }
    if (sw.shape == sample_shape::striated_tape) {
        // Stripe m of every row (j, k): the cell i = (m + 1) q + m.
        const int q = ncxs / (ncxl + 1);
        box::of_extent(ncxl, ncy, ncz).for_each([&](int m, int j, int k) {
            cell_state& c = fld.cells[icell((m + 1) * q + m, j, k)];
            c.Jc = Jol;
            c.N = Nl;
        });
    }
}

void solver_model::recal_nB() {
    // The same linear-material test as critical_Jc (for the stack of tapes,
    // whose gap layers have N = Nl = 1, it selects the same cells as N != 1).
    // |B| is that of the film-normal field critical_Jc has left in the cell.
    for (auto& c : fld.cells) {
        if (has_linear_Jc(c)) continue;
        c.N = bilinear_inter_nB(vec_mod(c.B), c.theta);
    }
}

double solver_model::bilinear_inter_JcB(double B, double theta) {
    bool left = false;
    const double v = table_lookup(jcb, nJcB, nJcth, B, theta, false, left);
    if (left) warn_left(*this, B, theta);
    return v;
}

double solver_model::bilinear_inter_nB(double B, double theta) {
    bool left = false;
    const double v = table_lookup(jcb, nJcB, nJcth, B, theta, true, left);
    if (left) warn_left(*this, B, theta);
    return v;
}

void solver_model::read_Jc_table() {
    SC3D_ASSERT(nJcB >= 1 && nJcth >= 1,
                "the table sizes are checked with the configuration for rel = 3; found nJcB = " +
                    std::to_string(nJcB) + ", nJcth = " + std::to_string(nJcth));
    const std::string path = ctx.data_path("JcBload.txt");
    // A FIFO would block the reader and a device never end: a regular file.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw config_error(path + ": not a regular file; rel = 3 reads the measured Jc(B, theta) "
                                  "table from it");
    std::ifstream in(path);
    if (!in)
        throw config_error(path + ": cannot open; rel = 3 needs the measured Jc(B, theta) table");
    jcb = read_jc_table(in, path, nJcB, nJcth, nBdep == 1);
}

std::vector<jcb_entry> read_jc_table(std::istream& in, const std::string& path, int nJcB,
                                     int nJcth, bool keep_n) {
    std::string header;
    std::getline(in, header);
    std::vector<jcb_entry> tab = read_records(in, path, nJcB, nJcth, keep_n);
    check_abscissae(tab, path, nJcB, nJcth);
    check_values(tab, path, nJcB, nJcth, keep_n);
    return tab;
}

void solver_model::report_Jc_table() {
    if (it == 1) {
        ctx.con.info() << "Loaded measured data\n" << "i  B[T]  theta Jc[A/m2]  n\n";
        for (int r = 0; r < nJcB; ++r) {
            ctx.con.info() << r << '\n';
            for (int i = 0; i < nJcth; ++i) {
                const jcb_entry& e = jcb[static_cast<std::size_t>(r) * nJcth + i];
                ctx.con.info() << e.pos << ' ' << e.B << ' ' << e.theta << ' ' << e.Jc << ' ' << e.n
                          << '\n';
            }
            ctx.con.info() << '\n';
        }
    }

    // The listing samples 0..1.95 T whatever the table covers; held values
    // there are not a cell leaving the table, so they do not use up the
    // one warning of the run.
    const bool warned = jcb_warned;
    jcb_warned = true;
    const std::string path = ctx.data_path("JcB1.txt");
    std::ofstream file;
    std::ostringstream none;  // the samples are taken with or without the file
    if (ctx.writes_files()) file = open_out(path, false);
    std::ostream& out = ctx.writes_files() ? static_cast<std::ostream&>(file) : none;
    for (double B = 0; B < 2.0; B += 0.05)
        out << B << '\t' << bilinear_inter_JcB(B, 0) << '\t' << bilinear_inter_nB(B, 0) << '\n';
    jcb_warned = warned;
    if (ctx.writes_files()) close_out(file, path);
}
