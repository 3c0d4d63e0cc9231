// Time per step of the cube case: today's method (direct sums, sectors of
// n/3 cells), the FFT sums with those sectors, and the FFT sums with sectors
// of 3 cells. The case: a 10 mm cube, Jc 2.5e6 A/m2, n = 25, 10 mT at 50 Hz along z,
// rel 1, symm 1, tolJ 1e-3, ns = 40.
//
//   bench_steps [--steps K] [--threads T] [--out DIR] [--direct-max N] [--repeat R]
//               [--iteration M ...] [n ...]
//
// --iteration runs the 3-cell case with each level iteration M given
// (sweeps, extrapolate, anderson, multilevel, conjugate; default sweeps
// alone). A row gives the iterations in all and per step, and per
// refinement level the mean iterations and seconds a step spends in it
// ("a/b/c", first level first).
//
// Each case runs in a child process of its own (so that its peak memory is
// its own): the set-up of the run, one dA rebuild and one field evaluation
// on a random current change, then the first K time steps. With --repeat R
// each case runs R times and the row of the fastest steps is kept: on a
// shared machine a single run of the 16^3 case took anything from 0.16 to
// 0.32 s a step. The table goes to stdout and, as CSV and Markdown, to DIR
// (default bench/results).
#include <omp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fftw3.h>

#include "driver/class_cube.h"
#include "matrices/fft_sums.h"
#include "matrices/potential_sums.h"
#include "output/result_writer.h"
#include "output/geometry_files.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0) {
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// Sector size of the reference set-up: about n/3 cells.
int third(int n) { return n / 3 > 2 ? n / 3 : 2; }

// input.txt of the cube case with n cells per side and sectors of `sec`
// cells, shifted by about a third and two thirds of that.
void write_input(int n, int sec, int steps, int threads) {
    const std::string N = std::to_string(n), S = std::to_string(sec);
    // Two distinct shifts: equal ones would make the second and third
    // groups one, and the edges on their planes would never move.
    const std::string sh1 = std::to_string((sec + 1) / 3);
    const std::string sh2 = std::to_string((2 * sec + 1) / 3);
    const std::vector<std::pair<const char*, std::string>> e = {
        {"Lx", "0.01"}, {"Llx", "0"}, {"Ly", "0.01"}, {"Lz", "0.01"}, {"matrix_mode", "0"},
        {"ncxs", N}, {"ncxl", "0"}, {"ncy", N}, {"ncz", N}, {"ntapes", "1"}, {"nczt", "1"},
        {"unused", "0"}, {"dtape", "1e-6"}, {"dgap", "1e-6"}, {"numA", "0"}, {"tolA", "0.01"},
        {"Bamax", "0.01"}, {"Bamax2", "0"}, {"Bamode", "0"}, {"plane", "0"}, {"Ismax", "0"},
        {"xplane", "0"}, {"yplane", "0"}, {"zplane", "0"}, {"Lxp", "0.001"}, {"Lyp", "0.001"},
        {"Lzp", "0.001"}, {"ncxp", "1"}, {"ncyp", "1"}, {"nczp", "1"}, {"phiBa", "0"},
        {"thetaBa", "0"}, {"thetaBa2", "0"}, {"mesh", "1"}, {"rel", "1"}, {"nBdep", "0"},
        {"nJcth", "1"}, {"nJcB", "1"}, {"symm", "1"}, {"Ec", "1e-4"}, {"Jc", "2.5e6"},
        {"Jol", "0"}, {"cellvar", "0"}, {"rhoff", "1e-8"}, {"lrho", "1"}, {"Jcpa", "2.5e6"},
        {"Jcpe", "2.5e6"}, {"B0", "0.1"}, {"N", "25"}, {"Nl", "1"}, {"alpha", "1"},
        {"f", "50"}, {"f2", "50"}, {"ns", "40"}, {"step", std::to_string(steps)},
        {"tolJ", "1e-3"}, {"shape", "0"}, {"threads", std::to_string(threads)}, {"nscx", S},
        {"nscy", S}, {"nscz", S}, {"shiftx1", sh1}, {"shiftx2", sh2}, {"shifty1", sh1},
        {"shifty2", sh2}, {"shiftz1", sh1}, {"shiftz2", sh2}, {"multipole", "0"},
        {"nscxe", "3"}, {"nscye", "3"}, {"nscze", "3"}, {"nnear", "1"}, {"magnet", "0"},
        {"magmove", "1"}, {"Br", "1"}, {"Lmag", "0.01"}, {"Dmag", "0.01"}, {"nloops", "10"},
        {"xm1", "0.02"}, {"xm2", "-0.02"}, {"Rm", "0.05"}, {"xm0", "0.002"}, {"gapm", "0.002"},
        {"angm0", "0"}, {"nmag", "1"}, {"magarr", "1"}, {"dym", "0"}, {"unused", "0"},
        {"magrot", "0"}};
    std::ofstream out("input.txt");
    for (const auto& kv : e) out << kv.first << "\t" << kv.second << "\n";
}

// Times the steps as they are written; writes no file.
class step_clock : public result_writer {
public:
    void begin_run(const run_view&, bool) override { last_ = clock_type::now(); }
    void write_step(const step_view& s) override {
        step_s.push_back(seconds_since(last_));
        power.push_back(s.losses.Ph);
        last_ = clock_type::now();
    }
    void end_run(const run_view&) override {}
    std::vector<double> step_s, power;

private:
    clock_type::time_point last_;
};

double peak_rss_mb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            in >> kb;
            return kb / 1024;
        }
        std::getline(in, key);
    }
    return -1;
}

// Three bare zero-padded convolutions (forward transform, product, inverse)
// of the padded size of the n^3 grid's X family: the floor of an FFT rebuild.
double bare_convolutions_ms(int n) {
    const int px = fft_sums::padded_length(n + 1), p = fft_sums::padded_length(n);
    const std::size_t nr = static_cast<std::size_t>(px) * p * p;
    const std::size_t nc = static_cast<std::size_t>(p) * p * (px / 2 + 1);
    double* r = fftw_alloc_real(nr);
    fftw_complex* a = fftw_alloc_complex(nc);
    fftw_complex* k = fftw_alloc_complex(nc);
    fftw_plan f = fftw_plan_dft_r2c_3d(p, p, px, r, a, FFTW_ESTIMATE);
    fftw_plan b = fftw_plan_dft_c2r_3d(p, p, px, a, r, FFTW_ESTIMATE);
    for (std::size_t q = 0; q < nr; ++q) r[q] = q % 7;
    for (std::size_t q = 0; q < nc; ++q) k[q][0] = k[q][1] = 1e-3;
    const auto t0 = clock_type::now();
    for (int rep = 0; rep < 3; ++rep) {
        fftw_execute(f);
        for (std::size_t q = 0; q < nc; ++q) {
            const double re = a[q][0] * k[q][0] - a[q][1] * k[q][1];
            a[q][1] = a[q][0] * k[q][1] + a[q][1] * k[q][0];
            a[q][0] = re;
        }
        fftw_execute(b);
    }
    const double ms = 1000 * seconds_since(t0);
    fftw_destroy_plan(f);
    fftw_destroy_plan(b);
    fftw_free(r);
    fftw_free(a);
    fftw_free(k);
    return ms;
}

// One case in this process: prints one CSV row.
// Per refinement level (the k-th level of a step), over the steps: the mean
// iterations and seconds per step, as "a/b/c" (the level lines of the
// console: "<level> <iterations> htpz ... time <s>s").
std::string per_level(const std::string& text, int steps, bool seconds) {
    std::vector<double> sum;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(" htpz ") == std::string::npos) continue;
        const std::size_t t = line.rfind("time ");
        if (t == std::string::npos) continue;
        std::istringstream head(line);
        int level = 0, count = 0;
        if (!(head >> level >> count) || level < 1) continue;
        if (static_cast<int>(sum.size()) < level) sum.resize(level, 0.0);
        sum[level - 1] += seconds ? std::atof(line.c_str() + t + 5) : count;
    }
    std::ostringstream out;
    for (std::size_t k = 0; k < sum.size(); ++k) {
        char v[32];
        std::snprintf(v, sizeof v, seconds ? "%.3g" : "%.1f", sum[k] / std::max(1, steps));
        out << (k ? "/" : "") << v;
    }
    return out.str();
}

int run_case(int n, bool reference, int sec, int steps, int threads, const std::string& iteration) {
    write_input(n, sec, steps, threads);
    auto c = std::make_unique<class_mcube>();
    std::ostringstream console;
    c->ctx.con = ::console(console, std::cerr, verbosity::normal);
    c->ctx.options.reference = reference;
    c->ctx.options.level_iteration = iteration;
    const auto t0 = clock_type::now();
    c->input("input.txt");
    c->build_records();
    write_geometry_files(*c);
    print_report(c->ctx.con, c->build_matrices());
    c->init();
    const double setup_s = seconds_since(t0);

    // One rebuild and one field evaluation of a random change.
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> u(-1e6, 1e6);
    for (auto* f : {&c->fld.surfaces[0], &c->fld.surfaces[1], &c->fld.surfaces[2]})
        for (surface_state& s : *f) s.dJ = u(gen);
    // The first call plans the transforms and transforms the kernels; then
    // the fastest of five later calls, since the machine may be shared.
    auto fastest_ms = [](auto call) {
        call();
        double best = 1e300;
        for (int rep = 0; rep < 5; ++rep) {
            const auto t1 = clock_type::now();
            call();
            best = std::min(best, 1000 * seconds_since(t1));
        }
        return best;
    };
    const double rebuild_ms = fastest_ms([&] { c->rebuild_dA_for_group(0); });
    const double field_ms = fastest_ms([&] { c->magnetic_field(); });
    for (auto* f : {&c->fld.surfaces[0], &c->fld.surfaces[1], &c->fld.surfaces[2]})
        for (surface_state& s : *f) s.dJ = s.dA = s.Jn = 0;

    step_clock clock;
    c->cycle_dt(clock);
    const std::string text = console.str();
    int iterations = 0;
    for (std::size_t p = text.find("Minimi:"); p != std::string::npos; p = text.find("Minimi:", p + 1))
        ++iterations;
    double mean = 0;
    for (double s : clock.step_s) mean += s / clock.step_s.size();
    const int nsteps = std::max<int>(1, static_cast<int>(clock.step_s.size()));
    std::printf("%d,%s,%s,%d,%d,%.3f,%.3f,%.3f,%.3f,%.4f,%.3f,%d,%.1f,%s,%s,%.1f,%.6g\n", n,
                reference ? "direct" : "fft", iteration.c_str(), sec, threads, setup_s,
                rebuild_ms, bare_convolutions_ms(n), field_ms, mean,
                clock.step_s.empty() ? 0.0 : clock.step_s.back(), iterations,
                static_cast<double>(iterations) / nsteps, per_level(text, nsteps, false).c_str(),
                per_level(text, nsteps, true).c_str(), peak_rss_mb(),
                clock.power.empty() ? 0.0 : clock.power.back());
    return 0;
}

// The 1-minute load average: the table says how busy the machine was, since
// other jobs may share it.
std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string first;
    return in >> first ? first : std::string("unknown");
}

const char* const kHeader =
    "cells,sums,iteration,sector,threads,setup_s,rebuild_ms,bare_fft3_ms,field_ms,s_per_step,last_step_s,"
    "iterations,iter_per_step,level_iters_per_step,level_s_per_step,rss_mb,power_last_W";

// The CSV row a child case prints, without its line end; empty if none.
std::string case_row(const std::string& cmd) {
    FILE* p = popen(cmd.c_str(), "r");
    char line[512] = {0};
    const bool ok = p && std::fgets(line, sizeof line, p);
    if (p) pclose(p);
    std::string row(ok ? line : "");
    while (!row.empty() && (row.back() == '\n' || row.back() == '\r')) row.pop_back();
    return row;
}

// The s_per_step column of a row (the tenth).
double step_seconds(const std::string& row) {
    std::stringstream cells(row);
    std::string cell;
    for (int c = 0; c < 10 && std::getline(cells, cell, ','); ++c) {
    }
    return std::atof(cell.c_str());
}

// A cell count: digits only, at least 1.
bool positive(const std::string& a) {
    if (a.empty() || a.size() > 6) return false;
    for (char ch : a)
        if (ch < '0' || ch > '9') return false;
    return std::atoi(a.c_str()) > 0;
}

}  // namespace

int main(int argc, char** argv) {
    int steps = 3, threads = 1, direct_max = 24, repeat = 1;
    std::string out_dir = "bench/results";
    std::vector<int> sizes;
    std::vector<std::string> iterations;  // level iterations of the 3-cell case
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--case" && i + 6 < argc) {
            // Child: --case n direct|fft sector steps threads iteration
            char tmpl[] = "/tmp/sc3d_bench_XXXXXX";
            if (!mkdtemp(tmpl) || chdir(tmpl) != 0 || mkdir("data", 0777) != 0) return 1;
            const int rc = run_case(std::atoi(argv[i + 1]), std::strcmp(argv[i + 2], "direct") == 0,
                                    std::atoi(argv[i + 3]), std::atoi(argv[i + 4]),
                                    std::atoi(argv[i + 5]), argv[i + 6]);
            return std::system((std::string("rm -rf ") + tmpl).c_str()) == 0 ? rc : 1;
        }
        if (a == "--steps" && i + 1 < argc) steps = std::atoi(argv[++i]);
        else if (a == "--threads" && i + 1 < argc) threads = std::atoi(argv[++i]);
        else if (a == "--out" && i + 1 < argc) out_dir = argv[++i];
        else if (a == "--iteration" && i + 1 < argc) iterations.push_back(argv[++i]);
        else if (a == "--direct-max" && i + 1 < argc) direct_max = std::atoi(argv[++i]);
        else if (a == "--repeat" && i + 1 < argc && positive(argv[i + 1])) repeat = std::atoi(argv[++i]);
        else if (positive(a)) sizes.push_back(std::atoi(a.c_str()));
        else {
            std::fprintf(stderr,
                         "bench_steps: argument \"%s\" is neither an option nor a cell count; usage: "
                         "bench_steps [--steps N] [--threads T] [--out DIR] [--direct-max N] [--repeat K] "
                         "[--iteration sweeps|extrapolate|anderson|multilevel|conjugate ...] "
                         "[cells along an edge ...]\n",
                         a.c_str());
            return 2;
        }
    }
    if (sizes.empty()) sizes = {16, 24, 32, 48, 64};
    if (iterations.empty()) iterations = {"sweeps"};
    const std::string self = argv[0][0] == '/' ? argv[0] : std::string(getcwd(nullptr, 0)) + "/" + argv[0];
    std::vector<std::string> rows;
    bool failed = false;
    const std::string load_start = load_average();
    std::printf("%s\n", kHeader);
    // Today's method (direct sums, sectors of n/3), the FFT sums with the
    // same sectors, and the FFT sums with sectors of 3 cells (size 0: chosen).
    struct variant {
        const char* sums;
        bool third;
    };
    const variant variants[] = {{"direct", true}, {"fft", true}, {"fft", false}};
    for (int n : sizes)
        for (const variant& v : variants) {
            // Sectors of n/3 grow with the grid: beyond the direct sums' sizes
            // only the sectors of 3 cells are run.
            if (v.third && n > direct_max) continue;
            const int sec = v.third ? third(n) : class_cube::kAutoSector;
            if (!v.third && sec == third(n)) continue;
            // The n/3 sectors with the plain sweeps only; the 3-cell sectors with
            // every level iteration asked for.
            for (const std::string& iteration : iterations) {
                if (v.third && iteration != iterations.front()) continue;
                const std::string cmd = self + " --case " + std::to_string(n) + " " + v.sums + " " +
                                        std::to_string(sec) + " " + std::to_string(steps) + " " +
                                        std::to_string(threads) + " " +
                                        (v.third ? "sweeps" : iteration);
                std::string row;
                double best = 1e300;
                for (int rep = 0; rep < repeat; ++rep) {
                    const std::string got = case_row(cmd);
                    if (got.empty()) continue;
                    const double s = step_seconds(got);
                    if (s < best) {
                        best = s;
                        row = got;
                    }
                }
                if (row.empty()) {
                    std::fprintf(stderr, "bench_steps: the case %s gave no result row\n",
                                 cmd.c_str());
                    failed = true;
                    continue;
                }
                std::printf("%s\n", row.c_str());
                std::fflush(stdout);
                rows.push_back(row);
            }
        }
    mkdir(out_dir.c_str(), 0777);
    const std::string stem = out_dir + "/steps_" + std::to_string(omp_get_num_procs()) + "cores_" +
                             std::to_string(threads) + "threads";
    std::ofstream csv(stem + ".csv");
    csv << kHeader << "\n";
    for (const auto& r : rows) csv << r << "\n";
    std::ofstream md(stem + ".md");
    md << "Cube case, first " << steps << " steps, " << threads << " thread(s), machine of "
       << omp_get_num_procs() << " cores; 1-minute load average " << load_start << " at the start, "
       << load_average() << " at the end (other jobs may share the machine); each case the fastest of "
       << repeat << " run(s).\n\n";
    auto md_row = [&md](const std::string& csv_row) {
        md << "|";
        std::stringstream cells(csv_row);
        std::string cell;
        while (std::getline(cells, cell, ',')) md << " " << cell << " |";
        md << "\n";
    };
    md_row(kHeader);
    md << "|";
    for (const char* c = kHeader; *c; ++c)
        if (*c == ',') md << "---|";
    md << "---|\n";
    for (const auto& r : rows) md_row(r);
    return failed ? 1 : 0;
}
