// Configuration: reading and checking input.txt, the derived sizes and
// constants, allocation of every array of the state, the console echo, and
// the two small file operations of the run start (clear_files, save_par).
//
// input() touches no file but input.txt: every entry is parsed and checked
// before anything is derived, so a bad configuration stops the run before
// clear_files() could empty the results of an earlier run.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/class_cube.h"
#include "driver/files.h"

namespace {

// One positional entry of input.txt: exactly one of the two member pointers
// is set, and it fixes the type the value must parse as.
struct entry_def {
    const char* name;
    int config::*ip;
    double config::*dp;
};

#define IENT(f) {#f, &config::f, nullptr}
#define DENT(f) {#f, nullptr, &config::f}

const entry_def k_entries[89] = {
    DENT(Lx),        DENT(Llx),      DENT(Ly),       DENT(Lz),       IENT(matrix_mode),
    IENT(ncxs),      IENT(ncxl),     IENT(ncy),      IENT(ncz),      IENT(ntapes),
    IENT(nczt),      {"unused", &config::unused12, nullptr},     DENT(dtape),
    DENT(dgap),      IENT(numA),     DENT(tolA),     DENT(Bamax),    DENT(Bamax2),
    IENT(Bamode),    IENT(plane),    DENT(Ismax),    DENT(xplane),   DENT(yplane),
    DENT(zplane),    DENT(Lxp),      DENT(Lyp),      DENT(Lzp),      IENT(ncxp),
    IENT(ncyp),      IENT(nczp),     DENT(phiBa),    DENT(thetaBa),  DENT(thetaBa2),
    DENT(mesh),      DENT(rel),      IENT(nBdep),    IENT(nJcth),    IENT(nJcB),
    DENT(symm),      DENT(Ec),       DENT(Jc),       DENT(Jol),      IENT(cellvar),
    DENT(rhoff),     DENT(lrho),     DENT(Jcpa),     DENT(Jcpe),     DENT(B0),
    DENT(N),         DENT(Nl),       DENT(alpha),    DENT(f),        DENT(f2),
    IENT(ns),        IENT(step),     DENT(tolJ),     IENT(shape),    IENT(threads),
    IENT(nscx),      IENT(nscy),     IENT(nscz),     IENT(shiftx1),  IENT(shiftx2),
    IENT(shifty1),   IENT(shifty2),  IENT(shiftz1),  IENT(shiftz2),  IENT(multipole),
    IENT(nscxe),     IENT(nscye),    IENT(nscze),    IENT(nnear),    IENT(magnet),
    IENT(magmove),   DENT(Br),       DENT(Lmag),     DENT(Dmag),     DENT(nloops),
    DENT(xm1),       DENT(xm2),      DENT(Rm),       DENT(xm0),      DENT(gapm),
    DENT(angm0),     IENT(nmag),     IENT(magarr),   DENT(dym),
    {"unused", &config::unused88, nullptr},      IENT(magrot)};

#undef IENT
#undef DENT

// Entry numbers (1-based, file order) of the values the checks refer to.
enum entry_no {
    E_Lx = 1, E_Llx = 2, E_Ly = 3, E_Lz = 4, E_matrix_mode = 5, E_ncxs = 6, E_ncxl = 7,
    E_ncy = 8, E_ncz = 9, E_ntapes = 10, E_nczt = 11, E_dtape = 13, E_dgap = 14, E_numA = 15,
    E_Bamode = 19, E_plane = 20, E_ncxp = 28, E_ncyp = 29, E_nczp = 30, E_mesh = 34,
    E_rel = 35, E_nBdep = 36, E_nJcth = 37, E_nJcB = 38, E_symm = 39, E_Ec = 40, E_Jc = 41,
    E_Jol = 42, E_cellvar = 43, E_Jcpa = 46, E_Jcpe = 47, E_B0 = 48, E_N = 49,
    E_f = 52, E_f2 = 53, E_ns = 54, E_step = 55, E_tolJ = 56, E_shape = 57, E_threads = 58,
    E_nscx = 59, E_nscy = 60, E_nscz = 61, E_shiftx1 = 62, E_multipole = 68, E_nscxe = 69,
    E_nnear = 72, E_magnet = 73, E_magmove = 74, E_magarr = 86, E_magrot = 89
};

bool parse_int(const std::string& s, int& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool parse_real(const std::string& s, double& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // A non-finite value (inf, nan, overflow) is never a usable setting.
    if (errno == ERANGE && std::fabs(v) > 1) return false;
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Available memory of the machine in bytes, or -1 when it cannot be told.
std::int64_t mem_available() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::int64_t kb = 0;
    std::string unit;
    while (in >> key >> kb) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return kb * 1024;
    }
    return -1;
}

std::string gib(std::int64_t bytes) {
    std::ostringstream s;
    s.precision(3);
    s << static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0) << " GiB";
    return s.str();
}

template <class T>
void zeros(std::vector<T>& v, std::int64_t n) {
    v.assign(static_cast<size_t>(n < 0 ? 0 : n), T{});
}

// Checks a configuration entry by entry; every failure names the file, the
// entry number and field, the text read and what is allowed.
class checker {
public:
    checker(const std::string& path, const std::vector<std::string>& text)
        : path_(path), text_(text) {}

    [[noreturn]] void fail(int e, const std::string& expected) const {
        throw config_error(path_ + ": entry " + std::to_string(e) + " (" + k_entries[e - 1].name +
                           "): read \"" + text_[e - 1] + "\", expected " + expected);
    }
    void require(bool ok, int e, const std::string& expected) const {
        if (!ok) fail(e, expected);
    }

private:
    const std::string& path_;
    const std::vector<std::string>& text_;
};

bool is_flag(int v) { return v == 0 || v == 1; }

}  // namespace

void class_cube::input(const std::string& path) {
    // ---- read: 89 label/value pairs separated by any white space ----
    std::ifstream in(path);
    if (!in) {
        const char* why = errno ? std::strerror(errno) : "cannot be opened";
        throw config_error(path + ": cannot read the configuration: " + why);
    }
    std::vector<std::string> tok;
    std::string w;
    while (tok.size() < 2 * 89 && in >> w) tok.push_back(w);
    if (in.bad()) throw config_error(path + ": read error in the configuration");
    if (tok.size() < 2 * 89) {
        const int e = static_cast<int>(tok.size() / 2) + 1;
        throw config_error(path + ": entry " + std::to_string(e) + " (" + k_entries[e - 1].name +
                           "): missing; the file holds " + std::to_string(tok.size() / 2) +
                           " complete label/value entries, 89 are expected");
    }
    std::vector<std::string> text(89);
    for (int e = 0; e < 89; ++e) text[e] = tok[2 * e + 1];
    const checker chk(path, text);

    config& cfg = *this;
    for (int e = 1; e <= 89; ++e) {
        const entry_def& d = k_entries[e - 1];
        if (d.ip) {
            int v = 0;
            chk.require(parse_int(text[e - 1], v), e, "an integer (written without a decimal point)");
            cfg.*d.ip = v;
        } else {
            double v = 0;
            chk.require(parse_real(text[e - 1], v), e, "a finite real number");
            cfg.*d.dp = v;
        }
    }

    // ---- check, before anything is derived or written ----
    chk.require(Lx > 0, E_Lx, "a positive length in metres");
    chk.require(Ly > 0, E_Ly, "a positive length in metres");
    chk.require(Lz > 0, E_Lz, "a positive length in metres");
    chk.require(is_flag(matrix_mode), E_matrix_mode, "0 (compressed) or 1 (full)");
    chk.require(ncxs >= 1, E_ncxs, "a positive cell count");
    chk.require(ncxl >= 0, E_ncxl, "a cell count of 0 or more");
    chk.require(ncy >= 1, E_ncy, "a positive cell count");
    chk.require(ncz >= 1, E_ncz, "a positive cell count");
    {
        // A grid one cell thick in two directions carries T on no edge kind:
        // the run would silently carry no current.
        const int nx = ncxs + ncxl;
        const int thin = (nx == 1) + (ncy == 1) + (ncz == 1);
        if (thin >= 2) {
            const int e = ncz == 1 ? E_ncz : E_ncy;
            chk.fail(e, "more than one cell: the grid may be one cell thick in at most one direction");
        }
    }
    {
        // Entity numbers are 32-bit: the largest count (nodes) must fit.
        const std::int64_t nodes64 = (static_cast<std::int64_t>(ncxs) + ncxl + 1) *
                                     (static_cast<std::int64_t>(ncy) + 1) * (ncz + 1);
        if (nodes64 > INT32_MAX) chk.fail(E_ncz, "a grid of fewer than 2^31 nodes");
    }
    chk.require(is_flag(numA), E_numA, "0 or 1");
    chk.require(Bamode >= 0 && Bamode <= 2, E_Bamode, "0 (sine), 1 (pulse then sine) or 2 (triangle)");
    chk.require(is_flag(plane), E_plane, "0 or 1");
    if (plane == 1) {
        chk.require(ncxp >= 1, E_ncxp, "a positive cell count (plane = 1)");
        chk.require(ncyp >= 1, E_ncyp, "a positive cell count (plane = 1)");
        chk.require(nczp >= 1, E_nczp, "a positive cell count (plane = 1)");
    }
    chk.require(mesh == 1 || mesh == 2, E_mesh, "1 (uniform) or 2 (graded x)");
    chk.require(rel == 1 || rel == 2 || rel == 3 || rel == 4 || rel == 5, E_rel, "1, 2, 3, 4 or 5");
    chk.require(is_flag(nBdep), E_nBdep, "0 or 1");
    if (rel == 3) {
        chk.require(nJcth >= 1, E_nJcth, "a positive count of table angles (rel = 3)");
        chk.require(nJcB >= 1, E_nJcB, "a positive count of table fields (rel = 3)");
    }
    chk.require(symm == 0 || symm == 1 || symm == 2, E_symm, "0, 1 or 2");
    chk.require(is_flag(cellvar), E_cellvar, "0 or 1");
    chk.require(f > 0, E_f, "a positive frequency in Hz");
    if (Bamode == 1) chk.require(f2 > 0, E_f2, "a positive frequency in Hz (Bamode = 1)");
    chk.require(ns >= 1, E_ns, "a positive number of steps per period");
    chk.require(step >= 0, E_step, "a step index of 0 or more");
    chk.require(tolJ > 0, E_tolJ, "a positive tolerance");
    chk.require(shape >= 0 && shape <= 5, E_shape, "0, 1, 2, 3, 4 or 5");
    chk.require(threads >= 1, E_threads, "a positive thread count");
    chk.require(nscx >= 1, E_nscx, "a positive sector size in cells");
    chk.require(nscy >= 1, E_nscy, "a positive sector size in cells");
    chk.require(nscz >= 1, E_nscz, "a positive sector size in cells");
    // A negative shift would place sector ranges at negative cell indices.
    for (int e = E_shiftx1; e < E_shiftx1 + 6; ++e)
        chk.require(cfg.*k_entries[e - 1].ip >= 0, e, "a shift of 0 or more cells");
    chk.require(is_flag(multipole), E_multipole, "0 or 1");
    if (multipole == 1) {
        for (int e = E_nscxe; e < E_nscxe + 3; ++e)
            chk.require(cfg.*k_entries[e - 1].ip >= 1, e,
                        "a positive expansion-sector size (multipole = 1)");
        chk.require(nnear >= 0, E_nnear, "a near range of 0 or more (multipole = 1)");
    }
    chk.require(is_flag(magnet), E_magnet, "0 or 1");
    if (magnet == 1) {
        chk.require(magmove == 1 || magmove == 2, E_magmove, "1 (linear) or 2 (circular) (magnet = 1)");
        chk.require(magarr == 1 || magarr == 2, E_magarr, "1 or 2 rows (magnet = 1)");
    }
    chk.require(is_flag(magrot), E_magrot, "0 or 1");
    if (mesh == 2) {
        chk.require(nscx == ncxs && nscx % 2 == 0, E_nscx,
                    "an even value equal to ncxs = " + std::to_string(ncxs) + " (mesh = 2)");
        if (ncxl > 0) chk.require(Llx > 0, E_Llx, "a positive width of the linear region (mesh = 2, ncxl > 0)");
        chk.require(Llx >= 0 && Llx < Lx, E_Llx, "a width from 0 up to below Lx (mesh = 2)");
    }
    if (shape == 4) {
        chk.require(ntapes >= 1, E_ntapes, "a positive number of tapes (shape = 4)");
        chk.require(nczt >= 1, E_nczt, "a positive number of cells per tape (shape = 4)");
        const std::int64_t need = static_cast<std::int64_t>(ntapes) * (nczt + 1) - 1;
        chk.require(ncz == need, E_ncz,
                    "ntapes*(nczt+1)-1 = " + std::to_string(need) + " cells for the stack (shape = 4)");
        chk.require(dtape > 0, E_dtape, "a positive tape thickness (shape = 4)");
        chk.require(dgap > 0, E_dgap, "a positive gap (shape = 4)");
    }
    // The power law divides by Jc and by Ec's Jc: a zero critical current
    // density gives infinite fields and a NaN loss in every such cell.
    chk.require(Ec > 0, E_Ec, "a positive electric-field criterion in V/m");
    chk.require(N > 0, E_N, "a positive power-law exponent");
    if (rel == 4) {
        chk.require(Jcpa > 0, E_Jcpa, "a positive critical current density (rel = 4)");
        chk.require(Jcpe > 0, E_Jcpe, "a positive critical current density (rel = 4)");
    }
    chk.require(Jc > 0, E_Jc, "a positive critical current density in A/m2");
    if (rel == 2) chk.require(B0 > 0, E_B0, "a positive field scale in T (rel = 2)");
    {
        // Linear-material cells carry Jc = Jol: it must be given, or follow
        // from the resistivity of a strip of ncxl cells.
        const bool linear = ncxl > 0 || shape == 1 || shape == 2 || (shape == 4 && ntapes > 1);
        const int ncx_ = ncxs + ncxl;
        const double rho_ = ncxl != 0 ? rhoff * lrho / ((Lx / ncx_) * ncxl) : 0;
        const double Jol_ = (config::Jol == 0 && rho_ != 0) ? Ec / rho_ : config::Jol;
        if (linear)
            chk.require(Jol_ > 0, E_Jol,
                        "a positive critical current density for the linear-material cells "
                        "(shape " + std::to_string(shape) + ", ncxl " + std::to_string(ncxl) +
                            "; 0 derives it only from rhoff, lrho and ncxl > 0)");
    }
    if (symm == 2) {
        // The mirror completion reflects about the centre cell: an axis needs
        // an odd number of cells for the lower half plus one to meet it.
        const int nc[3] = {ncxs + ncxl, ncy, ncz};
        const int e[3] = {E_ncxs, E_ncy, E_ncz};
        const char* axis[3] = {"x (ncxs + ncxl)", "y", "z"};
        for (int a = 0; a < 3; ++a)
            if (nc[a] > 1 && nc[a] % 2 == 0)
                chk.fail(e[a], std::string("an odd number of cells along ") + axis[a] +
                                   " (symm = 2), found " + std::to_string(nc[a]));
    }

    // ---- derived values, in dependency order ----
    // The run starts from the configured waveform; the pulse waveform
    // switches these to its second field during the run.
    Bamax = config::Bamax;
    thetaBa = config::thetaBa;
    pi = 3.141592653589793;
    eps0 = 8.85418781762e-12;
    mu0 = 4 * pi * 1e-7;
    ncx = ncxs + ncxl;
    cube = (ncx == 1 || ncy == 1 || ncz == 1) ? 0 : 1;
    cx = Lx / ncx;
    cy = Ly / ncy;
    cz = Lz / ncz;
    cal_sectors();
    if (multipole == 1) {
        cal_e_sectors();
    } else {
        nsxe = nsye = nsze = nseall = 0;
    }
    ngroups = symm == 0 ? 1 : 3;
    ncells = ncx * ncy * ncz;
    nnx = ncx + 1;
    nny = ncy + 1;
    nnz = ncz + 1;
    nnodes = nnx * nny * nnz;
    nsurx = (ncx + 1) * ncy * ncz;
    nsury = ncx * (ncy + 1) * ncz;
    nsurz = ncx * ncy * (ncz + 1);
    nedgex = ncx * (ncy + 1) * (ncz + 1);
    nedgey = (ncx + 1) * ncy * (ncz + 1);
    nedgez = (ncx + 1) * (ncy + 1) * ncz;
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

    // ---- memory guard: the full layout grows with the square of the grid ----
    {
        const std::int64_t sx = nsurx, sy = nsury, sz = nsurz, nc = ncells, np = ncp;
        std::int64_t doubles = 0;
        if (matrix_mode == 1) {
            doubles += sx * (sx + 1) / 2 + sy * (sy + 1) / 2;
            if (ncz != 1) doubles += sz * (sz + 1) / 2;
            doubles += 2 * nc * (sx + sy + sz);
        }
        if (plane == 1) doubles += 2 * np * (sx + sy + sz);
        const std::int64_t bytes = doubles * static_cast<std::int64_t>(sizeof(double));
        const std::int64_t avail = mem_available();
        if (avail > 0 && bytes > avail) {
            std::string hint = matrix_mode == 1 ? "; use matrix_mode 0 (compressed matrices)"
                                                : "; use fewer observation cells";
            if (matrix_mode == 1)
                chk.fail(E_matrix_mode, "a layout that fits in memory: the full matrices need " +
                                            gib(bytes) + " but only " + gib(avail) +
                                            " is available" + hint);
            chk.fail(E_ncxp, "an observation box that fits in memory: its matrices need " +
                                 gib(bytes) + " but only " + gib(avail) + " is available" + hint);
        }
    }

    // ---- allocation: every array once, zero-filled ----
    const std::int64_t sx = nsurx, sy = nsury, sz = nsurz, nc = ncells, np = ncp;
    zeros(nodes, nnodes);
    zeros(edgesX, nedgex);
    zeros(edgesY, nedgey);
    zeros(edgesZ, nedgez);
    zeros(surX, sx);
    zeros(surY, sy);
    zeros(surZ, sz);
    zeros(cells, nc);
    zeros(esectors, nseall);
    const bool compressed = matrix_mode == 0;
    zeros(cmAx, compressed ? sx : 0);
    zeros(cmAy, compressed ? sy : 0);
    zeros(cmAz, compressed ? sz : 0);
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
    zeros(mAx, compressed ? 0 : sx * (sx + 1) / 2);
    zeros(mAy, compressed ? 0 : sy * (sy + 1) / 2);
    zeros(mAz, compressed || ncz == 1 ? 0 : sz * (sz + 1) / 2);
    zeros(mHyxz, compressed ? 0 : nc * sx);
    zeros(mHzxy, compressed ? 0 : nc * sx);
    zeros(mHxyz, compressed ? 0 : nc * sy);
    zeros(mHzyx, compressed ? 0 : nc * sy);
    zeros(mHxzy, compressed ? 0 : nc * sz);
    zeros(mHyzx, compressed ? 0 : nc * sz);
    const std::int64_t ne = multipole == 1 ? nseall : 0;
    zeros(emAx, sx * ne);
    zeros(emAy, sy * ne);
    zeros(emAz, sz * ne);
    for (auto* v : {&esc_i0, &esc_i1, &esc_j0, &esc_j1, &esc_k0, &esc_k1, &esx_i0, &esx_i1,
                    &esx_j0, &esx_j1, &esx_k0, &esx_k1, &esy_i0, &esy_i1, &esy_j0, &esy_j1,
                    &esy_k0, &esy_k1, &esz_i0, &esz_i1, &esz_j0, &esz_j1, &esz_k0, &esz_k1})
        zeros(*v, ne);
    const bool source = Ismax != 0;
    zeros(snAx, source ? sx : 0);
    zeros(snAy, source ? sy : 0);
    zeros(snAz, source ? sz : 0);
    const std::int64_t ncol = static_cast<std::int64_t>(ncx) * ncy;
    for (auto* v : {&avJx, &avJy, &avJz, &avBx, &avBy, &avBz, &avTx, &avTy, &avTz}) zeros(*v, ncol);
    for (auto* v : {&sec_i0, &sec_i1, &sec_j0, &sec_j1, &sec_k0, &sec_k1}) zeros(*v, nsall);
    zeros(rcp, 3 * np);
    zeros(B_Jp, 3 * np);
    zeros(Bp, 3 * np);
    zeros(eHyxz, np * sx);
    zeros(eHzxy, np * sx);
    zeros(eHxyz, np * sy);
    zeros(eHzyx, np * sy);
    zeros(eHxzy, np * sz);
    zeros(eHyzx, np * sz);
    zeros(jcb, rel == 3 ? static_cast<std::int64_t>(nJcB) * nJcth : 0);
    const bool mag = magnet == 1;
    zeros(fp_Ee, mag ? static_cast<std::int64_t>(step) + 1 : 0);
    zeros(fp_DeltaV, mag ? static_cast<std::int64_t>(step) + 1 : 0);
    zeros(Bmx, mag ? nc : 0);
    zeros(Bmy, mag ? nc : 0);
    zeros(Bmz, mag ? nc : 0);

    T = 1 / f;
    dt = T / ns;
    vtotal = Lz * (Lx * Ly);
    Upe = Jcpe * Ec / (1 + N);
    Nh = (1 + N) / 2;
    eps = 1e-16;
    Px = Pxp = Pl = Ps = Plp = Psp = 0;
    Qt = Qs = Ql = Qm = Qm2 = 0;
    rho = 0;
    vzero[0] = vzero[1] = vzero[2] = 0;
    if (ncxl != 0) rho = rhoff * lrho / (cx * ncxl);
    // The linear material reaches Ec at Jol, so a power law of exponent
    // Nl = 1 is Ohm's law with resistivity rho.
    Jol = config::Jol;
    if (Jol == 0 && rho != 0) Jol = Ec / rho;

    // Applied-field direction; the run itself starts without applied field.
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

    echo_input();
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
    if (shape == 4) o << "stack of tapes\n";
    if (ncxl != 0) o << "rho: " << rho << "\n";
    o << "Jo: " << Jc << "\n" << "Jol: " << Jol << "\n";
    if (ncz == 1) o << "Cartezian ratio " << (cy / cx) / (static_cast<double>(ncy) / ncx) << "\n";
}

void class_cube::clear_files() {
    static const char* const files[] = {
        "nodes.txt", "edgesX.txt", "edgesY.txt", "edgesZ.txt", "surfaces_X.txt",
        "surfaces_Y.txt", "surfaces_Z.txt", "cells.txt", "output_Jx.txt", "output_Jy.txt",
        "output_Jz.txt", "loss.txt", "output3Dx.txt", "output3Dy.txt", "output3Dz.txt",
        "cross_sectionX.txt", "cross_sectionY.txt", "Tz.txt", "output_dTz.txt",
        "output_dTx.txt", "output_dTy.txt", "outputAV.txt", "output_cmAx.txt",
        "output_cmAy.txt", "output_cmAxy.txt", "output_cmAz.txt", "output_plane.txt",
        "data_x.txt", "data_z.txt", "data_y.txt", "data_polar.txt"};
    static const char* const flux_pump[] = {"Flux_Pump.txt", "Flux_Pump_Line.txt", "Flux_Pump_Accu.txt"};
    auto empty = [this](const char* name) {
        const std::string path = ctx.data_path(name);
        std::ofstream out = open_out(path, false);
        close_out(out, path);
    };
    for (const char* p : files) empty(p);
    if (magnet == 1)
        for (const char* p : flux_pump) empty(p);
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
