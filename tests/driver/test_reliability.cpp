// The run under hostile conditions: thread counts beyond the machine, two
// runs on one folder, a full disk in the middle of a step, a closed or full
// standard output, memory limits, and names that would garble a message.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "run_util.h"

using namespace sc3d_test;

namespace {

// Runs the shell command `cmd` (sc3d is $SC3D) in the working directory;
// stdout and stderr go to console.txt and stderr.txt unless `cmd` says
// otherwise.
run_result run_shell(const std::string& cmd) {
    const std::string full = "SC3D='" + std::string(SC3D_BINARY) + "'; " + cmd;
    const int rc = std::system(full.c_str());
    run_result r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = read_file("console.txt");
    r.err = read_file("stderr.txt");
    return r;
}

// The files of folder `dir` with their contents; the summary and the
// console log (wall times, peak memory) left out.
std::map<std::string, std::string> folder_files(const std::string& dir) {
    std::map<std::string, std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n == "." || n == ".." || n.rfind("summary.", 0) == 0 || n == "console.log")
                continue;
            files[n] = read_file(dir + "/" + n);
        }
        closedir(d);
    }
    return files;
}

void expect_same_files(const std::map<std::string, std::string>& want,
                       const std::map<std::string, std::string>& got, const std::string& what) {
    ASSERT_FALSE(want.empty());
    for (const auto& w : want) {
        const auto g = got.find(w.first);
        if (g == got.end())
            ADD_FAILURE() << what << ": missing " << w.first;
        else
            EXPECT_TRUE(g->second == w.second) << what << ": " << w.first << " differs";
    }
    for (const auto& g : got)
        if (!want.count(g.first)) ADD_FAILURE() << what << ": extra file " << g.first;
}

// A block of 8 x 8 x 3 cells over `steps` steps: some tenths of a second.
input_file block_case(int steps) {
    input_file in;
    in.set("ncxs", "8").set("ncy", "8").set("ncz", "3").set("Lx", "0.008").set("Ly", "0.008");
    in.set("nscx", "0").set("nscy", "0").set("nscz", "0");
    in.set("step", std::to_string(steps)).set("tolJ", "0.001");
    return in;
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// The option takes the entry's limit: 100000 crashed the OpenMP runtime
// after the result files had been emptied, 1025 to 20000 ran for minutes.
TEST(Reliability, ThreadOptionHasTheEntrysLimit) {
    enter_scratch_dir();
    input_file().write("input.txt");
    for (const char* n : {"0", "1025", "100000"}) {
        const run_result r = run_sc3d(std::string("--threads ") + n);
        EXPECT_EQ(r.status, 64) << n << ": " << r.err;
        EXPECT_NE(r.err.find("expected a thread count from 1 to 1024"), std::string::npos) << r.err;
    }
    EXPECT_EQ(folder_files("data").size(), 0u);
}

// More threads than the process may use run as many as it may, with one
// warning and the files of a one-thread run.
TEST(Reliability, ThreadsBeyondTheCoresRunOnTheCores) {
    if (std::system("taskset -c 0 true > /dev/null 2>&1") != 0) GTEST_SKIP() << "no taskset";
    const std::string one = enter_scratch_dir();
    block_case(3).write("input.txt");
    ASSERT_EQ(run_sc3d("--threads 1 --quiet").status, 0);
    enter_scratch_dir();
    block_case(3).write("input.txt");
    const run_result r = run_shell("taskset -c 0 \"$SC3D\" --threads 64 > console.txt 2> stderr.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(r.err, "threads asked for"), 1) << r.err;
    EXPECT_NE(r.err.find("warning: 64 threads asked for, but 1 core is available"),
              std::string::npos)
        << r.err;
    expect_same_files(folder_files(one + "/data"), folder_files("data"), "64 threads on 1 core");
}

// Two runs started at once on one folder: one refuses at once, naming the
// folder and the holder's pid, and the other's files are those of a lone run.
TEST(Reliability, SecondRunOnAFolderRefuses) {
    const std::string lone = enter_scratch_dir();
    block_case(4).write("input.txt");
    ASSERT_EQ(run_sc3d("--quiet").status, 0);
    enter_scratch_dir();
    block_case(4).write("input.txt");
    run_shell("(\"$SC3D\" --quiet > out1.txt 2> err1.txt; echo $? > rc1.txt) & "
              "(\"$SC3D\" --quiet > out2.txt 2> err2.txt; echo $? > rc2.txt) & wait");
    const int rc1 = std::atoi(read_file("rc1.txt").c_str());
    const int rc2 = std::atoi(read_file("rc2.txt").c_str());
    ASSERT_TRUE((rc1 == 0) != (rc2 == 0)) << "statuses " << rc1 << " and " << rc2;
    const std::string err = read_file(rc1 == 0 ? "err2.txt" : "err1.txt");
    EXPECT_EQ(rc1 + rc2, 1) << err;
    EXPECT_EQ(err.rfind("sc3d: the data folder data is in use by another run of sc3d (pid ", 0), 0u)
        << err;
    EXPECT_EQ(count_of(err, "\n"), 1) << err;
    expect_same_files(folder_files(lone + "/data"), folder_files("data"), "the run that held it");
}

// A write error on standard output is an error: exit 1 with the reason.
TEST(Reliability, FullStandardOutputFails) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    enter_scratch_dir();
    input_file().write("input.txt");
    for (const char* args : {"--template block", "--template", "--help", "--version", "--check",
                             "--convert input.txt"}) {
        const run_result r = run_shell(std::string("\"$SC3D\" ") + args + " > /dev/full 2> stderr.txt");
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.err.find("sc3d: error writing standard output: No space left on device"),
                  std::string::npos)
            << args << ": " << r.err;
    }
}

// A file-size limit (ulimit -f, as a full disk) that the largest result file
// passes in step 3: the run stops with status 1, and every appended file
// holds steps 1 and 2 only, the bytes of a run of 2 steps.
TEST(Reliability, StepThatFailsToWriteIsTakenOutOfEveryFile) {
    const std::string two = enter_scratch_dir();
    block_case(2).write("input.txt");
    ASSERT_EQ(run_sc3d("--quiet").status, 0);
    std::size_t largest = 0;
    for (const auto& f : folder_files(two + "/data")) largest = std::max(largest, f.second.size());
    enter_scratch_dir();
    block_case(5).write("input.txt");
    // A limit just above every file after step 2, for the run alone (the
    // child inherits it and the ignored SIGXFSZ: a write past it fails with
    // EFBIG as on a full disk).
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit lim = old;
    lim.rlim_cur = largest + 512;
    const sighandler_t was = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    const run_result r = run_sc3d("--quiet");
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, was);
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    std::map<std::string, std::string> want = folder_files(two + "/data");
    std::map<std::string, std::string> got = folder_files("data");
    for (auto* m : {&want, &got}) {
        m->erase("par_plot.plt");  // says step= 2 or 5
        m->erase("checkpoint.bin");
    }
    expect_same_files(want, got, "after the failed step 3");
}

// Names in messages: an escape sequence and a byte that is not UTF-8 in the
// path are shown as \xNN, never sent to the terminal.
TEST(Reliability, NamesInMessagesAreEscaped) {
    enter_scratch_dir();
    const run_result r = run_sc3d("'bad\x1b[31m\xff.txt'");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("sc3d: bad\\x1b[31m\\xff.txt: cannot read the configuration"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.err.find('\xff'), std::string::npos);
}

// A dangling symbolic link as the data folder is named as one.
TEST(Reliability, DanglingSymlinkAsOutput) {
    enter_scratch_dir();
    input_file().write("input.txt");
    ASSERT_EQ(symlink("nowhere", "out"), 0);
    const run_result r = run_sc3d("--output out");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "sc3d: cannot create directory out: it is a symbolic link to nowhere, which "
                     "does not exist\n");
}

// AddressSanitizer maps terabytes of shadow memory and adds its own
// resident pages: no address-space limit fits it, and no peak is the run's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool k_asan = true;
#else
constexpr bool k_asan = false;
#endif

// Peak resident memory of the children waited for so far [KiB].
long children_peak_kib() {
    struct rusage u;
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_maxrss;
}

// --check of a 64^3 grid sizes the run (about 0.9 GiB) from its counts
// alone: it allocates none of it.
TEST(Reliability, CheckAllocatesNothing) {
    if (k_asan) GTEST_SKIP() << "AddressSanitizer's pages";
    enter_scratch_dir();
    input_file in;
    in.set("ncxs", "64").set("ncy", "64").set("ncz", "64").set("nscx", "0").set("nscy", "0");
    in.set("nscz", "0").write("input.txt");
    const run_result r = run_sc3d("--check");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::size_t p = r.out.find("\n  about ");
    ASSERT_NE(p, std::string::npos) << r.out;
    const double estimate_mib = std::atof(r.out.c_str() + p + 9);
    EXPECT_GT(estimate_mib, 500) << r.out;
    // The process itself is some 6 MiB; a check that made the records and
    // caches (a third of the estimate) would pass 300.
    EXPECT_LT(children_peak_kib(), 32 * 1024);
}

// The guard counts every part of the run against the smallest limit: the
// magnet's per-step history of 2^31 steps, a 100^3 grid under an
// address-space limit of 1 GiB (its FFT arrays and records exceed it). Both
// are refused before any allocation, by --check and by a run alike, naming
// the largest part, the limit and the entry.
TEST(Reliability, MemoryGuardCountsEveryPartAgainstTheLimit) {
    if (k_asan) GTEST_SKIP() << "AddressSanitizer's address space";
    struct mem_case {
        const char* what;
        input_file in;
        const char* entry;
        const char* part;
    };
    input_file pump = input_from(std::string(SC3D_SOURCE_DIR) + "/examples/flux-pump/input.txt");
    pump.set("step", "2147483647");
    input_file cube;
    cube.set("ncxs", "100").set("ncy", "100").set("ncz", "100").set("nscx", "0").set("nscy", "0");
    cube.set("nscz", "0");
    const mem_case cases[] = {{"per-step arrays", pump, "entry 55 (step)", "per-step arrays 32"},
                              {"100^3 cube", cube, "entry 9 (ncz)", "FFT work arrays"}};
    for (const mem_case& k : cases)
        for (const char* args : {"--check", ""}) {
            enter_scratch_dir();
            k.in.write("input.txt");
            const run_result r = run_shell(std::string("ulimit -v 1048576; \"$SC3D\" ") + args +
                                           " > console.txt 2> stderr.txt");
            EXPECT_EQ(r.status, 2) << k.what << " " << args << ": " << r.err;
            EXPECT_EQ(r.err.rfind(std::string("sc3d: input.txt: ") + k.entry, 0), 0u) << r.err;
            EXPECT_NE(r.err.find(k.part), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("the address-space limit (ulimit -v)"), std::string::npos)
                << r.err;
            EXPECT_EQ(folder_files("data").size(), 0u) << k.what;
        }
}

}  // namespace
