// Wall-clock times of build_matrices, one rebuild_dA_for_group (symm 1) and one
// magnetic_field call on cubic grids, both matrix layouts, one thread and all
// threads. These are the direct-sum baselines.
//
//   bench_matrices [n ...]   grid sizes (cells per side), default 16 24
#include <omp.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/class_cube.h"
#include "output/geometry_files.h"

namespace {

// Decimal gigabytes. Only the full layout is checked against it; compressed runs have no limit.
const double kLimitGB = 4.0;

// input.txt of an n^3 block of 1 mm cells.
void write_input(int n, int mode, int threads) {
    // std::to_string keeps six decimals, so 16 cells give "0.016000" and whole millimetres stay
    // exact.
    const std::string L = std::to_string(n * 1e-3);
    const std::string N = std::to_string(n);
    // The values go by position and the labels e1 to e89 name nothing, so inserting or dropping
    // one shifts all that follow.
    const char* const v[89] = {
        L.c_str(), "0", L.c_str(), L.c_str(), mode ? "1" : "0", N.c_str(), "0", N.c_str(),
        N.c_str(), "1", "1", "0", "1e-6", "1e-6", "0", "0.01", "0.01", "0", "0", "0",
        "0", "0", "0", "0", "0.001", "0.001", "0.001", "1", "1", "1", "0", "0", "0", "1",
        "1", "0", "1", "1", "1", "1e-4", "1e8", "0", "0", "1e-8", "1", "1e8", "1e8", "0.1",
        "30", "1", "1", "50", "50", "20", "5", "0.01", "0", "1", "4", "4", "4", "2", "2",
        "2", "2", "2", "2", "0", "2", "2", "2", "1", "0", "1", "1", "0.01", "0.01", "10",
        "0.02", "-0.02", "0.05", "0.002", "0.002", "0", "1", "1", "0", "0", "0"};
    std::ofstream out("input.txt");
    // Index 57, the 58th value, is the thread count; its entry in v is only a placeholder.
    for (int i = 0; i < 89; ++i) out << "e" << i + 1 << "\t" << (i == 57 ? std::to_string(threads) : v[i]) << "\n";
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double full_layout_gb(int n) {
    // Widening before the multiplication keeps the products, which grow as n^6, out of int range
    // trouble.
    const std::int64_t nsur = static_cast<std::int64_t>(n + 1) * n * n;
    const std::int64_t cells = static_cast<std::int64_t>(n) * n * n;
    const std::int64_t doubles = 3 * nsur * (nsur + 1) / 2 + 2 * cells * 3 * nsur;
    return doubles * 8.0 / 1e9;
}

void run(int n, int mode, int threads) {
    write_input(n, mode, threads);
    auto c = std::make_unique<class_mcube>();
    c->ctx.options.reference = true;  // the direct sums: the baseline
    std::ostringstream sink;
    // Whatever the calls below send to std::cout goes to sink, not into the table. The old buffer
    // must be back before sink is destroyed at return.
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    c->input("input.txt");
    c->build_records();
    write_geometry_files(*c);
    auto t0 = std::chrono::steady_clock::now();
    print_report(c->ctx.con, c->build_matrices());
    const double tm = seconds_since(t0);
    // The fixed seed gives both layouts and thread counts the same dJ for a given n.
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> u(-1e8, 1e8);
    for (auto* f : {&c->fld.surfaces[0], &c->fld.surfaces[1], &c->fld.surfaces[2]})
        for (surface_state& s : *f) s.dJ = u(gen);
    t0 = std::chrono::steady_clock::now();
    c->rebuild_dA_for_group(0);
    const double ta = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    c->magnetic_field();
    const double tb = seconds_since(t0);
    std::cout.rdbuf(old);
    std::printf("%4d^3  %-10s %3d   %13.3f %10.3f %10.3f\n", n, mode ? "full" : "compressed",
                threads, tm, ta, tb);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {16, 24};
    char tmpl[] = "/tmp/sc3d_bench_XXXXXX";
    // mkdtemp fills in tmpl in place; after chdir the relative paths of each run land in that
    // directory.
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
    if (std::system("mkdir -p data") != 0) return 1;
    const int all = omp_get_num_procs();
    std::printf("grid    layout     thr  build_matrices  rebuild_dA_for_group  magnetic_field   [s]\n");
    for (int n : sizes)
        for (int mode : {0, 1}) {
            if (mode == 1 && full_layout_gb(n) > kLimitGB) {
                std::printf("%4d^3  full       skipped: needs %.1f GB (limit %.0f GB)\n", n,
                            full_layout_gb(n), kLimitGB);
                continue;
            }
            run(n, mode, 1);
            // With one processor this row would only repeat the one above.
            if (all > 1) run(n, mode, all);
        }
    // tmpl is an absolute path, so the removal works although the process is still inside the
    // directory.
    std::string rm = std::string("rm -rf ") + tmpl;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
