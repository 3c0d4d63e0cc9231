#include "driver/memory_model.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "driver/class_cube.h"
#include "driver/time_integrator.h"
#include "matrices/fft_sums.h"
#include "matrices/slab_fft_sums.h"
#include "solver/level_iteration.h"

namespace {

using i64 = std::int64_t;
constexpr i64 dbl = sizeof(double);

// The resident bytes of the process beside the run's arrays: the executable
// and its libraries, the peak of sc3d --check, which allocates none of the
// run's arrays (8.3 MiB, /usr/bin/time -v, Debian 12 x86-64, the build
// linked with MPI; 6.1 MiB measured on earlier builds).
constexpr i64 k_process_bytes = 8 * 1024 * 1024 + 300 * 1024;

// FFTW's plans and twiddle tables, and its first use: the 3-step default and
// flux-pump examples (FFT sums) peak 0.7 and 1.3 MiB above their arrays and
// the process, the multipole example (direct sums) does not.
constexpr i64 k_fftw_bytes = 1024 * 1024;

// The resident bytes per thread of the parallel loops: its stack as the
// sector scans use it and its share of the OpenMP runtime (measured: a
// 16^3 run on 1 and 8 threads differ by 0.9 MiB).
constexpr i64 k_thread_bytes = 128 * 1024;

// The MPI library of a rank of a run on several (Open MPI 4.1, shared-memory
// transport: a 96^3 cube on 1 rank under mpirun peaks 9 MiB above the plain
// start, 4 ranks 10 to 17 MiB above the model without it).
constexpr i64 k_mpi_bytes = 10 * 1024 * 1024;

// The write buffers: a result file's block (64 KiB, one file at a time)
// and the checkpoint's chunk (1 MiB, or the checkpoint when smaller: about
// the bytes of the records).
constexpr i64 k_block_bytes = 64 * 1024;
constexpr i64 k_chunk_bytes = 1024 * 1024;

bool fft_scheme(const class_cube& c) {
    return c.multipole != 1 && c.matrix_mode == 0 && !c.ctx.options.reference &&
           translation_invariant(c, nullptr);
}

}  // namespace

// The fullest rank's slab of the layers the sectors cover along z (along y
// for a grid one cell thick), and the layers its last sectors reach beyond
// it (a sector's size less one, and the nodes' layer). The whole grid on one rank, and where the
// slabs are cut along an axis the numbering does not run slowest on (a
// stack, whose z is one sector): then each rank's window spans the grid.
double trial_cache_share(const class_cube& c, int ranks) {
    if (ranks <= 1 || c.sw.symmetry == sector_symmetry::one_sector) return 1;
    const bool z = c.ncz > 1 && c.sw.shape != sample_shape::tape_stack;
    if (!z && c.ncz > 1) return 1;
    const i64 covered = z ? c.nzsec : c.nysec, size = z ? c.nscz : c.nscy;
    const i64 layers = z ? c.ncz : c.ncy;
    const i64 slab = (std::min(covered, layers) + ranks - 1) / ranks + size;
    return std::min(1.0, static_cast<double>(slab) / static_cast<double>(layers));
}

int memory_ranks(const class_cube& c) {
    return c.ctx.options.ranks > 0 ? c.ctx.options.ranks : c.ctx.comm->size();
}

std::vector<memory_part> memory_parts(const class_cube& c) { return memory_parts(c, memory_ranks(c)); }

std::vector<memory_part> memory_parts(const class_cube& c, int ranks) {
    const i64 sx = c.nsurx, sy = c.nsury, sz = c.nsurz, nc = c.ncells, np = c.ncp;
    const i64 ne_x = c.nedgex, ne_y = c.nedgey, ne_z = c.nedgez;
    const i64 edges = ne_x + ne_y + ne_z, surfaces = sx + sy + sz;
    std::vector<memory_part> p;
    // The records (geometry) and the step's fields of the same entities
    // (the nodes' records are made only to be written, before the matrices).
    p.push_back({"records", "ncz", "",
                     edges * static_cast<i64>(sizeof(edge_rec) + sizeof(edge_state)) +
                     surfaces * static_cast<i64>(sizeof(surface_rec) + sizeof(surface_state)) +
                     nc * static_cast<i64>(sizeof(cell_rec) + sizeof(cell_state))});
    const i64 sectors = static_cast<i64>(c.nsall1) + c.nsall2 + c.nsall3;
    const double share = trial_cache_share(c, ranks);
    p.push_back({"trial cache", "ncz", "",
                 static_cast<i64>(share * static_cast<double>(edges * trial_cache::edge_bytes +
                                                              nc * trial_cache::cell_bytes +
                                                              3 * surfaces * dbl)) +
                     sectors * static_cast<i64>(sizeof(sector_memo))});
    i64 matrices = 0;
    if (c.matrix_mode == 0) {
        matrices = 3 * surfaces * dbl;
    } else {
        matrices = (sx * (sx + 1) / 2 + sy * (sy + 1) / 2 + (c.ncz == 1 ? 0 : sz * (sz + 1) / 2) +
                    2 * nc * surfaces) * dbl;
    }
    if (c.Ismax != 0) matrices += surfaces * dbl;  // the source term snA
    p.push_back({"matrices", c.matrix_mode == 1 ? "matrix_mode" : "ncz",
                 c.matrix_mode == 1 ? "; use matrix_mode 0 (compressed matrices)" : "", matrices});
    // The whole-grid sums: the FFT's work arrays and kernels, or the direct
    // sums' field array.
    const i64 fft = ranks > 1 ? slab_fft_sums::memory_bytes(c, ranks) : fft_sums::memory_bytes(c);
    const i64 sums = fft_scheme(c) ? fft + k_fftw_bytes : 6 * (nc + np) * dbl;
    p.push_back({fft_scheme(c) ? "FFT work arrays" : "field sums", "ncz", "", sums});
    if (c.plane == 1)
        p.push_back({"observation box", "ncxp", "; use fewer observation cells",
                     (2 * np * surfaces + 9 * np) * dbl});
    if (c.multipole == 1) {
        // emA and the four distance tables per surface and expansion sector,
        // the near lists (at most every surface of the family per sector) and
        // the sector of every surface.
        const i64 ne = c.nseall;
        p.push_back({"multipole tables", "nscxe", "; use larger expansion sectors",
                     (5 * dbl + 4) * surfaces * ne + 24 * ne * 4 + 4 * surfaces +
                         ne * static_cast<i64>(sizeof(esector_rec))});
    }
    if (c.magnet == 1) {
        p.push_back({"magnet tables", "ncz", "",
                     nc * (static_cast<i64>(sizeof(magnet_at_cell)) + 3 * dbl)});
        // Two values per time step (Flux_Pump_Accu.txt's history).
        p.push_back({"per-step arrays", "step", "; use fewer time steps",
                     2 * (static_cast<i64>(c.step) + 1) * dbl});
    }
    if (c.rel == 3)
        p.push_back({"Jc table", "nJcB", "",
                     static_cast<i64>(c.nJcB) * c.nJcth * static_cast<i64>(sizeof(jcb_entry))});
    // Column averages, sector ranges, the inductive estimator's scratch, the
    // group bases of dT, and the write buffers.
    const i64 columns = 9 * static_cast<i64>(c.ncx) * c.ncy * dbl;
    const i64 ranges = 6 * static_cast<i64>(c.nsall) * 4;
    const i64 inductive = nc * dbl + (c.symm == 2 ? surfaces * dbl : 0) +
                          (c.Ismax != 0 ? 2 * static_cast<i64>(c.ncx) * c.ncz * dbl : 0);
    const i64 records = p.front().bytes;
    if (const i64 rule = time_integrator_bytes(c, ranks))
        p.push_back({"time rule", "ncz", "", rule});
    const i64 moves = level_iteration_bytes(c.ctx.options.level_iteration, c);
    if (moves > 0)
        p.push_back({"level iteration", "ncz", "; use --level-iteration sweeps", moves});
    p.push_back({"step arrays and buffers", "ncz", "",
                 columns + ranges + inductive + edges * dbl + k_block_bytes +
                     std::min(k_chunk_bytes, records)});
    p.push_back({"process and threads", "threads", "",
                 k_process_bytes + std::max(1, c.threads) * k_thread_bytes +
                     (ranks > 1 ? k_mpi_bytes : 0)});
    return p;
}

i64 total_bytes(const std::vector<memory_part>& parts) {
    i64 t = 0;
    for (const auto& x : parts) t += x.bytes;
    return t;
}

namespace {

// MemAvailable of /proc/meminfo, or -1.
i64 machine_available() {
    std::ifstream in("/proc/meminfo");
    std::string key, unit;
    i64 kb = 0;
    while (in >> key >> kb) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return kb * 1024;
    }
    return -1;
}

// The first number of a file, or -1 (also for "max").
i64 read_number(const char* path) {
    std::ifstream in(path);
    std::string w;
    if (!(in >> w) || w == "max") return -1;
    char* end = nullptr;
    const long long v = std::strtoll(w.c_str(), &end, 10);
    return end && *end == '\0' && v >= 0 ? static_cast<i64>(v) : -1;
}

// What the cgroup of the process still allows: memory.max less memory.current
// (v2), or the v1 limit less its usage; -1 when unlimited or unknown.
i64 cgroup_available() {
    i64 max = read_number("/sys/fs/cgroup/memory.max");
    i64 cur = read_number("/sys/fs/cgroup/memory.current");
    if (max < 0) {
        max = read_number("/sys/fs/cgroup/memory/memory.limit_in_bytes");
        cur = read_number("/sys/fs/cgroup/memory/memory.usage_in_bytes");
        if (max >= (i64(1) << 60)) max = -1;  // v1 writes a huge number for none
    }
    if (max < 0) return -1;
    return std::max<i64>(0, max - std::max<i64>(cur, 0));
}

// RLIMIT_AS less the address space mapped now (/proc/self/statm), or -1.
i64 address_space_available() {
    struct rlimit rl;
    if (getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return -1;
    std::ifstream in("/proc/self/statm");
    i64 pages = 0;
    in >> pages;
    const i64 mapped = pages * static_cast<i64>(sysconf(_SC_PAGESIZE));
    return std::max<i64>(0, static_cast<i64>(rl.rlim_cur) - mapped);
}

}  // namespace

memory_limit process_memory_limit() {
    memory_limit m;
    auto take = [&m](i64 bytes, const char* what) {
        if (bytes >= 0 && (m.bytes < 0 || bytes < m.bytes)) m.bytes = bytes, m.what = what;
    };
    take(machine_available(), "the machine's available memory");
    take(cgroup_available(), "the cgroup's memory limit");
    take(address_space_available(), "the address-space limit (ulimit -v)");
    return m;
}

memory_limit rank_memory_limit(memory_limit m, int node_ranks) {
    if (node_ranks <= 1 || m.bytes < 0 || m.what.find("address-space") != std::string::npos) return m;
    m.bytes /= node_ranks;
    m.what += " shared by the " + std::to_string(node_ranks) + " ranks of this node";
    return m;
}

i64 address_space_reserve(int threads) {
    // glibc: an 8 MiB stack per thread, and up to one 64 MiB malloc arena
    // per thread beyond the first.
    const i64 t = std::max(1, threads);
    return t * 8 * 1024 * 1024 + (t - 1) * 64 * 1024 * 1024;
}

namespace {

// The bytes one rank of `ranks` needs against `limit`.
i64 rank_need(const class_cube& c, int ranks, const memory_limit& limit) {
    i64 need = total_bytes(memory_parts(c, ranks));
    // The address-space limit counts what the threads map, not only what they touch.
    if (limit.what.find("address-space") != std::string::npos) need += address_space_reserve(c.threads);
    return need;
}

// The smallest rank count above `ranks` whose ranks fit in `limit` each,
// or 0 when none does (the parts every rank holds whole do not fit). The
// need falls with the ranks: doubled until it fits, then halved back.
int ranks_that_fit(const class_cube& c, int ranks, const memory_limit& limit) {
    constexpr int k_most = 1 << 20;
    int hi = std::max(1, ranks);
    while (hi < k_most && rank_need(c, hi, limit) > limit.bytes) hi = std::min(k_most, 2 * hi);
    if (rank_need(c, hi, limit) > limit.bytes) return 0;
    int lo = std::max(1, ranks);  // does not fit
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (rank_need(c, mid, limit) > limit.bytes ? lo : hi) = mid;
    }
    return hi;
}

}  // namespace

memory_verdict check_memory(const class_cube& c, const memory_limit& limit) {
    memory_verdict v;
    if (limit.bytes < 0) return v;
    const int ranks = memory_ranks(c);
    std::vector<memory_part> parts = memory_parts(c, ranks);
    std::stable_sort(parts.begin(), parts.end(),
                     [](const memory_part& a, const memory_part& b) { return a.bytes > b.bytes; });
    const i64 need = rank_need(c, ranks, limit);
    if (need <= limit.bytes) return v;
    std::ostringstream s;
    const memory_part& big = parts.front();
    s << "a run that fits in memory: it needs " << gib_text(need);
    if (ranks > 1) s << " per rank on " << ranks << " ranks";
    s << " (";
    for (std::size_t q = 0; q < parts.size() && q < 3; ++q)
        s << (q ? ", " : "") << parts[q].name << " " << gib_text(parts[q].bytes);
    s << ") but only " << gib_text(limit.bytes) << " is available, " << limit.what << big.advice;
    if (const int fit = ranks_that_fit(c, ranks, limit))
        s << "; or run on " << fit << " MPI ranks (mpirun -np " << fit << ", each rank on a node with "
          << gib_text(rank_need(c, fit, limit)) << " free)";
    else
        s << "; more MPI ranks do not bring it under, as every rank holds the grid's records "
             "whole";
    v.entry = big.entry;
    v.expected = s.str();
    return v;
}

std::string mib_text(i64 bytes) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(1);
    s << static_cast<double>(bytes) / (1024.0 * 1024.0) << " MiB";
    return s.str();
}

std::string gib_text(i64 bytes) {
    std::ostringstream s;
    s.precision(3);
    s << static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0) << " GiB";
    return s.str();
}
