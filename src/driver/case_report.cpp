/*
 * Turns a configured class_cube into the readable summary printed for a run, and supplies the cell
 * aspect ratios and the name of the summation method. print_case assembles the text from small
 * helpers that only read the cube, so the switches in c.sw, the grid and the period must be set
 * before it is called. cell_size is the common source of the printed cell edges and of both aspect
 * ratios, which therefore follow the same rules for graded meshes and tape stacks.
 */
#include "driver/case_report.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "driver/class_cube.h"
#include "grid/edge_grading.h"
#include "matrices/fft_sums.h"
#include "matrices/matrix_util.h"
#include "output/readable_units.h"

namespace {

// Indexed by the numeric value of sample_shape, so the order must follow the enum and a new shape
// needs an entry here.
const char* const shape_names[] = {"block", "sphere", "cylinder along z", "striated tape",
                                   "stack of tapes", "periodic tape (open at y = 0 and y = Ly)"};

// Any value other than the two tested is reported as a triangle.
const char* waveform_name(waveform wave) {
    return wave == waveform::sine ? "sine"
           : wave == waveform::pulse_then_sine ? "pulse, then sine"
                                               : "triangle";
}

// The superconductor's cell edges: a graded mesh's along x and one tape's
// along z in a stack are those of the superconducting part; mesh 3 gives
// its narrowest cells, at the edges.
void cell_size(const class_cube& c, double* s) {
    // The superconducting width is shared among nscx cells; the max keeps a count of zero from
    // dividing by zero.
    s[0] = c.sw.mesh == mesh_kind::graded_x ? (c.Lx - c.Llx) / std::max(c.config::nscx, 1)
           : c.sw.mesh == mesh_kind::graded_edges ? c.xnode_rc(1, 0, 0, 0)
                                                  : c.cx;
    s[1] = c.cy;
    s[2] = c.sw.shape == sample_shape::tape_stack ? c.dtape / std::max(c.nczt, 1) : c.cz;
}

std::string lengths(const double* v) {
    return readable(v[0], "m") + " x " + readable(v[1], "m") + " x " + readable(v[2], "m");
}

// The applied field's direction: along an axis, or by its angles.
std::string direction(const class_cube& c) {
    // Exact comparison is meant for angles entered as whole degrees. At th = 0 the azimuth has no
    // effect and is left out; th = 90 with ph = 45 falls through to the text with both angles.
    const double th = c.config::thetaBa, ph = c.phiBa;
    if (th == 0) return "along z";
    if (th == 90 && ph == 0) return "along x";
    if (th == 90 && ph == 90) return "along y";
    return "at " + short_number(th) + " deg from z, azimuth " + short_number(ph) + " deg";
}

// Sources with zero amplitude are left out and the others joined by "; ". With none at all the
// text is still complete, such as "none; f 50 Hz".
std::string excitation_text(const class_cube& c) {
    std::string s;
    if (c.config::Bamax != 0)
        s = "field " + readable(std::fabs(c.config::Bamax), "T") + " amplitude, " +
            waveform_name(c.sw.wave) + " " + direction(c);
    if (c.Ismax != 0)
        s += (s.empty() ? "" : "; ") + std::string("transport current ") +
             readable(std::fabs(c.Ismax), "A") + " amplitude along y";
    if (c.magnet != 0)
        s += (s.empty() ? "" : "; ") + std::string("permanent magnet, Br ") + readable(c.Br, "T");
    if (s.empty()) s = "none";
    return s + "; f " + readable(c.f, "Hz");
}

std::string material(const class_cube& c) {
    std::string s = law_name(c.sw.law) + std::string(", Jc ") + readable(c.Jc, "A/m\u00b2");
    // Replaces the whole text, since this law has two critical currents in place of the single Jc.
    if (c.sw.law == material_law::anisotropic)
        s = law_name(c.sw.law) + std::string(", Jc parallel ") + readable(c.Jcpa, "A/m\u00b2") +
            ", perpendicular " + readable(c.Jcpe, "A/m\u00b2");
    if (c.sw.law == material_law::jc_of_b) s += " at 0 T, B0 " + readable(c.B0, "T");
    return s + ", n " + short_number(c.N) + ", Ec " + readable(c.Ec, "V/m");
}

}  // namespace

namespace {

// The largest ratio of the cells' edges along the axes of more than one
// cell, leaving out y when `skip_y`.
double aspect_of(const class_cube& c, bool skip_y) {
    double s[3];
    cell_size(c, s);
    // The thickness of a film (one cell across) is no dimension of its
    // cells' currents: the aspect is that of the other two.
    const int n[3] = {c.ncx, c.ncy, c.sw.shape == sample_shape::tape_stack ? c.nczt : c.ncz};
    // lo = 0 means that no axis has been taken yet. Cells of 2 x 1 x 0.01 mm with one cell along z
    // give 2 / 1 = 2, not 200.
    double hi = 0, lo = 0;
    for (int a = 0; a < 3; ++a) {
        if (n[a] == 1 || (skip_y && a == 1)) continue;
        hi = std::max(hi, s[a]);
        lo = lo == 0 ? s[a] : std::min(lo, s[a]);
    }
    // A grid with a single cell along every axis considered counts as 1:1.
    return lo > 0 ? hi / lo : 1;
}

}  // namespace

double cell_aspect(const class_cube& c) { return aspect_of(c, false); }

// Can differ from the aspect print_case shows, which always takes y into account when there are
// several cells along it.
double iteration_aspect(const class_cube& c) {
    return aspect_of(c, sc3d_matrix::periodic_tape(c) && c.magnet == 0);
}

// The multipole setting is tested first and wins. FFT sums need all three conditions: compressed
// layout, no reference option and a translation-invariant grid.
const char* sums_name(const class_cube& c) {
    if (c.multipole == 1) return "multipole far field";
    if (c.sw.layout == matrix_layout::compressed && !c.ctx.options.reference && translation_invariant(c, nullptr))
        return "FFT sums";
    return "direct sums";
}

// A negative memory_mib means no estimate and drops that part of the line; zero is printed.
void print_case(const class_cube& c, std::ostream& o, double memory_mib) {
    const double sample[3] = {c.Lx, c.Ly, c.Lz};
    double cell[3];
    cell_size(c, cell);
    o << "case " << c.ctx.config_path << ": " << shape_names[static_cast<int>(c.sw.shape)]
      << ", results in " << c.ctx.data_dir << "/\n";
    o << "  sample " << lengths(sample) << "; cells " << lengths(cell) << " (aspect "
      << short_number(cell_aspect(c)) << ":1)\n";
    o << "  grid " << c.ncx << " x " << c.ncy << " x " << c.ncz << " = " << c.ncells
      << " cells; " << sums_name(c) << "; " << c.threads << " thread" << (c.threads == 1 ? "" : "s");
    // comm is dereferenced even in a run with one rank, so it must be set by then.
    if (const int ranks = c.ctx.comm->size(); ranks > 1) o << " on each of " << ranks << " ranks";
    if (memory_mib >= 0)
        o << "; memory about " << short_number(memory_mib) << " MiB"
          << (c.ctx.comm->size() > 1 ? " per rank" : "");
    o << "\n";
    o << "  excitation: " << excitation_text(c) << "\n";
    o << "  material: " << material(c) << "\n";
    // The loss window is one full period after the first quarter: T = 0.02 s gives 5 ms to 25 ms,
    // and ns = 40 a dt of 0.5 ms. A tolJ of 0 stands for the automatic choice.
    o << "  steps " << c.first_step() << " to " << c.step << ", " << c.ns
      << " per period (dt " << readable(c.T / c.ns, "s") << "); loss window "
      << readable(c.T / 4, "s") << " to " << readable(1.25 * c.T, "s") << "; tolJ "
      << (c.tolJ == 0 ? std::string("auto") : short_number(c.tolJ)) << "\n";
}
