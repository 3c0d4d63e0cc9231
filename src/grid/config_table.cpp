// The entry table of input.txt, the parse rules of its types, and the
// README's table rendered from it.
#include "grid/config_table.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <sstream>

#include "grid/material_laws.h"
#include "kernels/assert.h"

namespace {

// ---- range builders ----
constexpr entry_range any{};

// Sets min_open, so in_range refuses the bound itself: with gt(0) on B0 a value of 0 fails and
// 1e-300 passes. There is no upper bound until upto adds one.
constexpr entry_range gt(double v) {  // > v
    entry_range r;
    r.kind = entry_range::interval;
    r.has_min = r.min_open = true;
    r.min = v;
    return r;
}

// The bound itself passes. An entry with only this range, such as ncxs with ge(1), has no upper
// bound here; parse_int still holds it to the 32-bit range.
constexpr entry_range ge(double v) {  // >= v
    entry_range r;
    r.kind = entry_range::interval;
    r.has_min = true;
    r.min = v;
    return r;
}

// Takes r by value and adds to it, so a lower bound set before is kept: upto(gt(0), 1e3) accepts 0
// < v <= 1000. Setting kind again lets it start from a default range too, which then has an upper
// bound alone.
constexpr entry_range upto(entry_range r, double v) {  // r, and <= v
    r.kind = entry_range::interval;
    r.has_max = true;
    r.max = v;
    return r;
}

constexpr entry_range within(double lo, double hi) { return upto(ge(lo), hi); }  // [lo, hi]

// The values keep the order given, which is also the order in the README's table. More values than
// the array holds would be a write past its end, which a constant expression turns into a compile
// error.
constexpr entry_range in(std::initializer_list<double> values) {
    entry_range r;
    r.kind = entry_range::one_of;
    for (double v : values) r.values[r.nvalues++] = v;
    return r;
}

// A flag is parsed as any integer, so this range is what refuses a 2. A row made with FLAG needs
// it as well as the type.
constexpr entry_range flag01 = in({0, 1});
// Carries no entry name; entry_applies, allowed_text and entry_expected all take a null name as
// "no condition".
constexpr entry_when always{};

// The name must be spelled exactly as a row's name, since entry_applies looks it up by text at run
// time. A misspelt one compiles and is only met by the assertion there.
constexpr entry_when when(const char* name, double value) { return entry_when{name, value}; }

// ---- entry rel from the list of laws (grid/material_laws.h) ----

// A text made at compile time, for the rows that are made from a list.
struct fixed_text {
    // Zero-filled, so the text stays terminated without add writing a NUL, as long as it has at
    // most 319 characters. Writing past the array while building a constexpr text stops the
    // compilation.
    char s[320] = {};
    int n = 0;
    // Appends at n without the terminator of t, so that the next add continues directly behind the
    // last character.
    constexpr void add(const char* t) {
        while (*t) s[n++] = *t++;
    }
    // Division yields the lowest digit first, so the digits are collected in d and copied out
    // backwards: 42 gives '2', '4' in d and "42" in s. A value of 0 or less would append nothing.
    // The 12 places hold the 10 digits of the largest 32-bit int.
    constexpr void add(int v) {  // a positive code
        char d[12] = {};
        int k = 0;
        for (; v > 0; v /= 10) d[k++] = static_cast<char>('0' + v % 10);
        while (k > 0) s[n++] = d[--k];
    }
};

// Builds the same kind of range as in(), but from the list of laws, so a law added there is
// accepted by entry rel, named in its error text and described in the README without a change to
// the row.
constexpr entry_range law_codes() {
    entry_range r;
    r.kind = entry_range::one_of;
    for (const material_law_entry& l : k_material_laws) r.values[r.nvalues++] = l.code;
    return r;
}
// Compares the list with the capacity of entry_range::values, because law_codes stores one value
// per law. Checked here, a list that is too long gives this message instead of an error from
// inside the constant evaluation.
static_assert(k_material_law_count <= static_cast<int>(sizeof entry_range{}.values / sizeof(double)),
              "entry rel lists more laws than an entry range holds values");

constexpr fixed_text law_codes_text() {  // "1, 2, 3, 4 or 5"
    fixed_text t;
    for (int q = 0; q < k_material_law_count; ++q) {
        // The separator goes before every code but the first, and is " or " before the last. With
        // five laws, q = 1 to 3 put ", " and q = 4 puts " or ". With two laws only " or " appears.
        if (q > 0) t.add(q + 1 < k_material_law_count ? ", " : " or ");
        t.add(k_material_laws[q].code);
    }
    return t;
}

// All descriptions together, with codes and separators, must fit in fixed_text::s. A new law with
// a long description may need a larger array there.
constexpr fixed_text law_description() {  // "material law: 1 constant Jc, 2 ..."
    fixed_text t;
    t.add("material law: ");
    for (int q = 0; q < k_material_law_count; ++q) {
        if (q > 0) t.add(", ");
        t.add(k_material_laws[q].code);
        t.add(" ");
        t.add(k_material_laws[q].description);
    }
    return t;
}

// The rel row stores pointers into these two objects, so they must have static storage and stand
// before k_table. A pointer into a temporary returned by law_codes_text() would not be a valid
// constant.
constexpr fixed_text k_law_codes_text = law_codes_text();
constexpr fixed_text k_law_description = law_description();

// Each macro fills four neighbouring fields of a row: name, type, int member pointer and double
// member pointer. Exactly one of the two pointers is set, and parse_entry and entry_value choose
// by it. The name is the spelling of the config member, so renaming a member also renames the
// entry, and any when(...) that refers to it must follow. A double member given to INT, or an int
// member given to REAL, does not compile, as the member pointer types differ.
#define INT(m) #m, entry_type::integer, &config::m, nullptr
// Stored and parsed like an integer; only the type differs, which type_name shows in the README.
#define FLAG(m) #m, entry_type::flag, &config::m, nullptr
// Also used for entries that take listed whole numbers, such as mesh, rel and symm. These are read
// by parse_real, so "2" and "2.0" are both accepted as 2.
#define REAL(m) #m, entry_type::real, nullptr, &config::m

// The defaults are the values of examples/default/input.txt (a 12 x 12 x 4
// bulk block in a 50 Hz field), the documented starting point of a new case.
// An empty `expected` goes with `any`: the entry has no range of its own.
//
// Ranges guard what the solver would otherwise do silently wrong: the power
// law divides by Jc and by Ec's Jc (a zero critical current density gives
// infinite fields and a NaN loss in every such cell); a negative shift would
// place sector ranges at negative cell indices.
constexpr std::array<config_entry, k_config_entries> k_table = {{
    {1, REAL(Lx), "m", "0.012", within(1e-9, 1e3), always, "a length from 1e-9 to 1000 m",
     "sample length along x, linear strip included"},
    {2, REAL(Llx), "m", "0", within(0, 1e3), always, "a width from 0 to 1000 m",
     "width of the central linear strip (graded mesh only)"},
    {3, REAL(Ly), "m", "0.012", within(1e-9, 1e3), always, "a length from 1e-9 to 1000 m",
     "sample length along y"},
    {4, REAL(Lz), "m", "0.004", within(1e-9, 1e3), always, "a length from 1e-9 to 1000 m",
     "sample length along z"},
    {5, INT(matrix_mode), "", "0", in({0, 1}), always, "0 (compressed) or 1 (full)",
     "0 compressed (translation-invariant) matrices, 1 full matrices (memory grows with the "
     "square of the grid)"},
    {6, INT(ncxs), "", "12", ge(1), always, "a positive cell count",
     "superconducting cells along x"},
    {7, INT(ncxl), "", "0", ge(0), always, "a cell count of 0 or more",
     "linear-material cells along x (0: none)"},
    {8, INT(ncy), "", "12", ge(1), always, "a positive cell count", "cells along y"},
    {9, INT(ncz), "", "4", ge(1), always, "a positive cell count", "cells along z"},
    {10, INT(ntapes), "", "1", ge(1), when("shape", 4), "a positive number of tapes",
     "tapes in a stack (shape 4)"},
    {11, INT(nczt), "", "1", ge(1), when("shape", 4), "a positive number of cells per tape",
     "cells across one tape (shape 4)"},
    {12, INT(unused12), "", "0", any, always, "", "not used"},
    {13, REAL(dtape), "m", "1e-6", within(1e-9, 1e3), when("shape", 4),
     "a tape thickness from 1e-9 to 1000 m",
     "thickness of one tape (shape 4)"},
    {14, REAL(dgap), "m", "1e-6", within(1e-9, 1e3), when("shape", 4),
     "a gap from 1e-9 to 1000 m",
     "gap between tapes (shape 4)"},
    {15, FLAG(numA), "", "0", flag01, always, "0 or 1",
     "1: every vector-potential entry by adaptive numerical integration"},
    {16, REAL(tolA), "", "0.01", any, always, "", "relative tolerance of that integration"},
    {17, REAL(Bamax), "T", "0.05", within(-1e3, 1e3), always,
     "a field from -1000 to 1000 T", "applied-field amplitude (0: none)"},
    {18, REAL(Bamax2), "T", "0", within(-1e3, 1e3), always,
     "a field from -1000 to 1000 T", "amplitude of the second field of waveform 1"},
    {19, INT(Bamode), "", "0", in({0, 1, 2}), always,
     "0 (sine), 1 (pulse then sine) or 2 (triangle)",
     "waveform: 0 sine, 1 pulse then a second sine, 2 triangle"},
    {20, FLAG(plane), "", "0", flag01, always, "0 or 1",
     "1: also compute the field in a box of observation cells"},
    {21, REAL(Ismax), "A", "0", within(-1e7, 1e7), always,
     "a current from -1e7 to 1e7 A", "transport-current amplitude along y (0: none)"},
    {22, REAL(xplane), "m", "0.006", within(-1e3, 1e3), when("plane", 1), "a position from -1000 to 1000 m", "x of the centre of the observation box"},
    {23, REAL(yplane), "m", "0.006", within(-1e3, 1e3), when("plane", 1), "a position from -1000 to 1000 m", "y of the centre of the observation box"},
    {24, REAL(zplane), "m", "0.005", within(-1e3, 1e3), when("plane", 1), "a position from -1000 to 1000 m", "z of the centre of the observation box"},
    {25, REAL(Lxp), "m", "0.009", within(0, 1e3), always, "a size from 0 to 1000 m", "size of the observation box along x"},
    {26, REAL(Lyp), "m", "0.009", within(0, 1e3), always, "a size from 0 to 1000 m", "size of the observation box along y"},
    {27, REAL(Lzp), "m", "0.001", within(0, 1e3), always, "a size from 0 to 1000 m", "size of the observation box along z"},
    {28, INT(ncxp), "", "3", ge(1), when("plane", 1), "a positive cell count",
     "observation cells along x"},
    {29, INT(ncyp), "", "3", ge(1), when("plane", 1), "a positive cell count",
     "observation cells along y"},
    {30, INT(nczp), "", "1", ge(1), when("plane", 1), "a positive cell count",
     "observation cells along z"},
    {31, REAL(phiBa), "deg", "0", within(-3600, 3600), always, "an angle from -3600 to 3600 degrees",
     "azimuth of the applied field, from x in the xy plane"},
    {32, REAL(thetaBa), "deg", "0", within(-3600, 3600), always, "an angle from -3600 to 3600 degrees", "polar angle of the applied field, from z"},
    {33, REAL(thetaBa2), "deg", "0", within(-3600, 3600), always, "an angle from -3600 to 3600 degrees",
     "polar angle of the second field of waveform 1"},
    {34, REAL(mesh), "", "1", in({1, 2, 3}), always, "1 (uniform), 2 (graded x) or 3 (x graded toward the edges)",
     "1 uniform nodes; 2 graded x nodes around a central linear strip"},
    {35, REAL(rel), "", "1", law_codes(), always, k_law_codes_text.s, k_law_description.s},
    {36, FLAG(nBdep), "", "0", flag01, always, "0 or 1",
     "1: the power-law exponent depends on B"},
    {37, INT(nJcth), "", "1", ge(1), when("rel", 3), "a positive count of table angles",
     "angle entries per field row of the Jc table (rel 3)"},
    {38, INT(nJcB), "", "1", ge(1), when("rel", 3), "a positive count of table fields",
     "field rows of the Jc table (rel 3)"},
    {39, REAL(symm), "", "1", in({0, 1, 2}), always, "0, 1 or 2",
     "sectors: 0 one sector; 1 three shifted sector groups; 2 the same over the lower half of "
     "each axis, completed by mirror symmetry (odd cell counts only)"},
    {40, REAL(Ec), "V/m", "1e-4", within(1e-12, 1e3), always,
     "an electric-field criterion from 1e-12 to 1000 V/m",
     "electric-field criterion of the power law"},
    {41, REAL(Jc), "A/m²", "1e7", within(1e-3, 1e15), always,
     "a critical current density from 1e-3 to 1e15 A/m2",
     "critical current density of the superconductor"},
    {42, REAL(Jol), "A/m²", "0", any, always, "",
     "Jc given to linear-material cells; 0 derives Ec/rho"},
    {43, FLAG(cellvar), "", "0", flag01, always, "0 or 1",
     "1: four spots of doubled Jc and 10 % higher exponent"},
    {44, REAL(rhoff), "Ω·m", "1e-8", any, always, "",
     "flux-flow resistivity (rel 5), and numerator of the strip resistivity"},
    {45, REAL(lrho), "m", "1", any, always, "", "length factor of the strip resistivity"},
    {46, REAL(Jcpa), "A/m²", "1e7", within(1e-3, 1e15), when("rel", 4),
     "a critical current density from 1e-3 to 1e15 A/m2",
     "Jc for current parallel to B (rel 4)"},
    {47, REAL(Jcpe), "A/m²", "1e7", within(1e-3, 1e15), when("rel", 4),
     "a critical current density from 1e-3 to 1e15 A/m2",
     "Jc for current perpendicular to B (rel 4)"},
    {48, REAL(B0), "T", "0.1", upto(gt(0), 1e3), when("rel", 2),
     "a positive field scale up to 1000 T",
     "field scale of Jc(B) (rel 2)"},
    {49, REAL(N), "", "30", upto(gt(0), 1e3), always,
     "a positive power-law exponent up to 1000",
     "power-law exponent of the superconductor"},
    {50, REAL(Nl), "", "1", upto(gt(0), 1e3), always,
     "a positive exponent up to 1000", "exponent of the linear-material cells (1: Ohmic)"},
    {51, REAL(alpha), "", "1", within(-1e3, 1e3), always,
     "an exponent from -1000 to 1000", "exponent of Jc(B) (rel 2)"},
    {52, REAL(f), "Hz", "50", within(1e-6, 1e9), always,
     "a frequency from 1e-6 to 1e9 Hz",
     "frequency of the applied field and the transport current"},
    {53, REAL(f2), "Hz", "50", within(1e-6, 1e9), when("Bamode", 1),
     "a frequency from 1e-6 to 1e9 Hz",
     "frequency of the second field of waveform 1"},
    {54, INT(ns), "", "20", ge(1), always, "a positive number of steps per period",
     "time steps per period"},
    {55, INT(step), "", "25", ge(0), always, "a step index of 0 or more",
     "index of the last time step computed"},
    // 0: chosen. The finest tolerance otherwise is 1e-8 (check_tolerance in
    // driver/input.cpp): below it the steps of T fall under the rounding of
    // the potentials and the last level never meets its test.
    {56, REAL(tolJ), "", "0.001", ge(0), always,
     "0 (chosen) or a tolerance of 1e-8 or more (finer steps fall under the rounding of T and "
     "the iteration never ends)",
     "convergence tolerance: the last step of T relative to the time step's change of T (--reference: to the starting step); 0 chosen"},
    {57, INT(shape), "", "0", in({0, 1, 2, 3, 4, 5}), always, "0, 1, 2, 3, 4 or 5",
     "0 block, 1 sphere, 2 cylinder along z, 3 striated tape, 4 stack of tapes, 5 block open at "
     "y = 0 and y = Ly"},
    {58, INT(threads), "", "2", within(1, k_max_threads), always,
     "a thread count from 1 to 1024",
     "threads of every parallel loop (results do not depend on it)"},
    {59, INT(nscx), "", "4", ge(0), always, "a sector size in cells, or 0 to have it chosen",
     "sector size in cells along x (with mesh 2, also the number of superconducting cells "
     "along x); 0: chosen (3 cells with shifts 1 and 2, ncxs with mesh 2)"},
    {60, INT(nscy), "", "4", ge(0), always, "a sector size in cells, or 0 to have it chosen",
     "sector size in cells along y; 0: chosen (3 cells with shifts 1 and 2)"},
    {61, INT(nscz), "", "4", ge(0), always, "a sector size in cells, or 0 to have it chosen",
     "sector size in cells along z; 0: chosen (3 cells with shifts 1 and 2, the whole stack "
     "with shape 4)"},
    {62, INT(shiftx1), "", "2", ge(0), always, "a shift of 0 or more cells",
     "shift in cells of sector group 2 along x (with a size of 0 read only with mesh 2)"},
    {63, INT(shiftx2), "", "3", ge(0), always, "a shift of 0 or more cells",
     "shift in cells of sector group 3 along x (with a size of 0 read only with mesh 2)"},
    {64, INT(shifty1), "", "2", ge(0), always, "a shift of 0 or more cells",
     "shift in cells of sector group 2 along y (not read when the size is 0)"},
    {65, INT(shifty2), "", "3", ge(0), always, "a shift of 0 or more cells",
     "shift in cells of sector group 3 along y (not read when the size is 0)"},
    {66, INT(shiftz1), "", "2", ge(0), always, "a shift of 0 or more cells",
     "shift in cells of sector group 2 along z (not read when the size is 0)"},
    {67, INT(shiftz2), "", "3", ge(0), always, "a shift of 0 or more cells",
     "shift in cells of sector group 3 along z (not read when the size is 0)"},
    {68, FLAG(multipole), "", "0", flag01, always, "0 or 1",
     "1: far field by expansion sectors and multipoles"},
    {69, INT(nscxe), "", "3", ge(1), when("multipole", 1), "a positive expansion-sector size",
     "expansion-sector size in cells along x"},
    {70, INT(nscye), "", "3", ge(1), when("multipole", 1), "a positive expansion-sector size",
     "expansion-sector size in cells along y"},
    {71, INT(nscze), "", "3", ge(1), when("multipole", 1), "a positive expansion-sector size",
     "expansion-sector size in cells along z"},
    {72, INT(nnear), "", "1", ge(0), when("multipole", 1), "a near range of 0 or more",
     "near-field reach, in expansion sectors"},
    {73, FLAG(magnet), "", "0", flag01, always, "0 or 1", "1: a moving permanent magnet"},
    {74, INT(magmove), "", "1", in({1, 2}), when("magnet", 1), "1 (linear) or 2 (circular)",
     "magnet motion: 1 linear sweep along z, 2 circular path"},
    {75, REAL(Br), "T", "1", within(-1e3, 1e3), when("magnet", 1),
     "a flux density from -1000 to 1000 T", "remanent flux density of the magnet"},
    {76, REAL(Lmag), "m", "0.01", within(1e-9, 1e3), when("magnet", 1), "a length from 1e-9 to 1000 m", "magnet length"},
    {77, REAL(Dmag), "m", "0.01", within(1e-9, 1e3), when("magnet", 1),
     "a diameter from 1e-9 to 1000 m", "magnet diameter"},
    {78, REAL(nloops), "", "10", within(1, 1e5), when("magnet", 1),
     "a number of loops from 1 to 1e5",
     "current loops modelling the magnet (a whole number)"},
    {79, REAL(xm1), "m", "0.02", within(-1e3, 1e3), when("magnet", 1), "a position from -1000 to 1000 m", "start of the linear sweep"},
    {80, REAL(xm2), "m", "-0.02", within(-1e3, 1e3), when("magnet", 1), "a position from -1000 to 1000 m", "end of the linear sweep"},
    {81, REAL(Rm), "m", "0.05", within(0, 1e3), when("magnet", 1), "a radius from 0 to 1000 m", "radius of the circular path"},
    {82, REAL(xm0), "m", "0.006", within(-1e3, 1e3), when("magnet", 1), "a position from -1000 to 1000 m",
     "x of the magnet and of the centre of the circular path"},
    {83, REAL(gapm), "m", "0.002", within(0, 1e3), when("magnet", 1), "a gap from 0 to 1000 m", "gap between magnet and sample top"},
    {84, REAL(angm0), "deg", "0", within(-3600, 3600), when("magnet", 1), "an angle from -3600 to 3600 degrees", "start angle of the circular motion"},
    {85, INT(nmag), "", "1", within(1, 1000), when("magnet", 1), "a number of magnets from 1 to 1000", "number of magnets"},
    {86, INT(magarr), "", "1", in({1, 2}), when("magnet", 1), "1 or 2 rows",
     "arrangement: 1 one row, 2 two rows"},
    {87, REAL(dym), "m", "0", within(-1e3, 1e3), when("magnet", 1), "a distance from -1000 to 1000 m", "distance between the two rows along y"},
    {88, INT(unused88), "", "0", any, always, "", "not used"},
    {89, FLAG(magrot), "", "0", flag01, always, "0 or 1",
     "1: magnet present from the start, and the linear sweep keeps its axis along z"},
}};

#undef INT
#undef FLAG
#undef REAL

// A NUL byte would end the text for strtol and strtod and hide what follows.
bool parse_int(const std::string& s, int& out) {
    // The empty text needs its own test: strtol would convert nothing, leave end at the
    // terminating NUL and return 0, and the check of *end below would pass it as a valid 0.
    if (s.empty() || s.find('\0') != std::string::npos) return false;
    // strtol sets errno on overflow but never clears it, so a value left by an earlier call would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    // Base 10 is fixed, so a leading zero does not mean octal: "010" is 10. "0x10" stops at the x
    // and is refused.
    const long v = std::strtol(s.c_str(), &end, 10);
    // Text left after the number refuses it, so "12.0" and "12 " fail. The explicit 32-bit limits
    // matter where long has 64 bits: 3000000000 sets no errno there but does not fit an int.
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    // Reached only when every test has passed; on failure out keeps its value.
    out = static_cast<int>(v);
    return true;
}

bool parse_real(const std::string& s, double& out) {
    // strtod also reads hexadecimal ("0x1p3"), which no entry is written in.
    if (s.empty() || s.find('\0') != std::string::npos || s.find_first_of("xX") != std::string::npos)
        return false;
    // Cleared for the same reason as in parse_int. ERANGE alone does not refuse a number, since
    // strtod may also report it for underflow: "1e-320" comes back tiny and is kept, while "1e999"
    // comes back as HUGE_VAL, above 1 in size, and is refused.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // A non-finite value (inf, nan, overflow) is never a usable setting.
    if (errno == ERANGE && std::fabs(v) > 1) return false;
    // strtod reads "inf" and "nan" as complete numbers without a range error, so isfinite is what
    // stops them. Trailing text such as the unit in "5 mm" also fails here.
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Shortest decimal form of a bound or a listed value ("0", "1", "0.5").
std::string number(double v) {
    std::ostringstream s;
    // The stream's default format has six significant digits and switches to an exponent for large
    // and small values: 1000 gives "1000", 1e7 gives "1e+07" and 1e-9 gives "1e-09". A bound with
    // more digits would be shown rounded while in_range compares the full value.
    s << v;
    return s.str();
}

const char* type_name(entry_type t) {
    // There is no default label, so a compiler can warn when a new entry_type has no name here.
    switch (t) {
    case entry_type::integer: return "int";
    case entry_type::real: return "real";
    case entry_type::flag: return "flag";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// The Allowed column: "any", "> 0", "≥ 1", "0, 1", with its condition.
std::string allowed_text(const config_entry& e) {
    const entry_range& r = e.range;
    std::string s;
    // Returns before the condition is added, so a row with range `any` and a when(...) would not
    // show its condition. Every such row in the table uses `always`.
    if (r.kind == entry_range::any) return "any";
    if (r.kind == entry_range::one_of) {
        // The values appear in the order stored, without sorting.
        for (int i = 0; i < r.nvalues; ++i) s += (i ? ", " : "") + number(r.values[i]);
    } else {
        // The B0 row, upto(gt(0), 1e3) with when("rel", 2), comes out as "> 0 and ≤ 1000 when rel
        // = 2". A row made with ge alone gives just "≥ 1", without the "and".
        if (r.has_min) s += (r.min_open ? "> " : "≥ ") + number(r.min);
        if (r.has_min && r.has_max) s += " and ";
        if (r.has_max) s += (r.max_open ? "< " : "≤ ") + number(r.max);
    }
    if (e.when.name) s += std::string(" when ") + e.when.name + " = " + number(e.when.value);
    return s;
}

}  // namespace

// Makes a text of unknown content printable on one line of a message: control characters and bytes
// outside ASCII become \x and two hex digits, so a newline appears as \x0a and the UTF-8 form of
// "²" as \xc2\xb2.
std::string quoted(const std::string& t, char quote) {
    // Counts bytes of the input, not characters written. Since one byte can become four
    // characters, up to 160 may stand between the quotes.
    constexpr size_t k_shown = 40;
    static const char* const hex = "0123456789abcdef";
    std::string s(1, quote);
    for (size_t i = 0; i < t.size() && i < k_shown; ++i) {
        // Needed where plain char is signed: a byte such as 0xc2 would be negative there, and b >>
        // 4 would index before the start of hex.
        const unsigned char b = static_cast<unsigned char>(t[i]);
        if (b < 0x20 || b > 0x7e) {
            s += "\\x";
            s += hex[b >> 4];
            s += hex[b & 15];
        } else {
            s += static_cast<char>(b);
        }
    }
    s += quote;
    // Gives the full length of the input, so that a shortened text can be told from one that is
    // really 40 bytes long.
    if (t.size() > k_shown) s += "... (" + std::to_string(t.size()) + " bytes)";
    return s;
}

// The table is a compile-time constant, so the reference is valid for the whole run, even during
// the initialization of static objects in other files.
const std::array<config_entry, k_config_entries>& config_entries() { return k_table; }

// Positions count from 1, the array from 0. This relies on the rows of k_table standing in
// position order without gaps; the assertion checks only the range of pos, not that the row found
// has that pos.
const config_entry& entry_at(int pos) {
    // The 89 in the message is written out by hand and must follow k_config_entries when rows are
    // added.
    SC3D_ASSERT(pos >= 1 && pos <= k_config_entries,
                "an entry position from 1 to 89, found " + std::to_string(pos));
    return k_table[pos - 1];
}

// A linear search with an exact, case-sensitive comparison. The pointer refers into k_table and
// needs no release; an unknown name gives nullptr, which the caller must test.
const config_entry* find_entry(const std::string& name) {
    for (const config_entry& e : k_table)
        if (name == e.name) return &e;
    return nullptr;
}

// Converts and stores one value, without looking at its range: "7" for a flag succeeds here and is
// left to in_range. When the text does not parse, the member of out keeps the value it had.
bool parse_entry(const config_entry& e, const std::string& text, config& out) {
    if (e.ip) {
        int v = 0;
        if (!parse_int(text, v)) return false;
        out.*e.ip = v;
    } else {
        double v = 0;
        if (!parse_real(text, v)) return false;
        out.*e.dp = v;
    }
    return true;
}

// Says what form parse_entry wants, for a text that did not parse; entry_expected describes the
// range for one that did. Flags share the integer text, as they share parse_int.
const char* parse_expected(const config_entry& e) {
    return e.type == entry_type::real ? "a finite real number"
                                      : "an integer (written without a decimal point)";
}

// Gives every entry as a double, so that ranges and conditions need only one type. A double holds
// each 32-bit integer exactly, so the equality tests in entry_applies and in_range lose nothing.
double entry_value(const config_entry& e, const config& c) {
    return e.ip ? static_cast<double>(c.*e.ip) : c.*e.dp;
}

// Needs a config with all entries filled in, because a condition may name a later row: ntapes, at
// position 10, depends on shape, at position 57. Only one step is followed; whether the named
// entry applies itself is not asked.
bool entry_applies(const config_entry& e, const config& c) {
    if (!e.when.name) return true;
    const config_entry* other = find_entry(e.when.name);
    SC3D_ASSERT(other, std::string("a condition entry named ") + e.when.name);
    // An exact comparison, which works because the conditions in the table are small whole
    // numbers.
    return entry_value(*other, c) == e.when.value;
}

bool in_range(const entry_range& r, double v) {
    switch (r.kind) {
    case entry_range::any: return true;
    case entry_range::interval:
        // Written as the negation of the accepted case so that a NaN is refused: every comparison
        // with NaN is false, so !(v >= min) is true, while v < min would let it through.
        if (r.has_min && (r.min_open ? !(v > r.min) : !(v >= r.min))) return false;
        if (r.has_max && (r.max_open ? !(v < r.max) : !(v <= r.max))) return false;
        return true;
    case entry_range::one_of:
        // Compares exactly, with no tolerance: for mesh, 2 passes and 2.5 or 2.0001 does not.
        for (int i = 0; i < r.nvalues; ++i)
            if (v == r.values[i]) return true;
        return false;
    }
    // Refuses the value if kind is none of the enumerators.
    return false;
}

// Adds the condition under which the range counts, so the ntapes row gives "a positive number of
// tapes (shape = 4)". Rows with range `any` have an empty text, and in_range never fails for them.
std::string entry_expected(const config_entry& e) {
    std::string s = e.expected;
    if (e.when.name) s += std::string(" (") + e.when.name + " = " + number(e.when.value) + ")";
    return s;
}

std::string config_table_markdown() {
    std::string s =
        "| # | Label | Type | Unit | Default | Allowed | Meaning |\n"
        "|---|---|---|---|---|---|---|\n";
    for (const config_entry& e : k_table) {
        // The default is copied as the text in the table, so it keeps its spelling, "1e-6", while
        // the bounds pass through number() and read "1e-09". An entry without a unit shows a dash.
        // Nothing is escaped, so a "|" in a unit, default or meaning would split the column.
        s += "| " + std::to_string(e.pos) + " | " + e.name + " | " + type_name(e.type) + " | " +
             (*e.unit ? e.unit : "—") + " | " + e.def + " | " + allowed_text(e) + " | " +
             e.meaning + " |\n";
    }
    return s;
}
