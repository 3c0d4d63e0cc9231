// Stopping and resuming whole runs: a run stopped by a signal (or killed) and
// resumed from its checkpoint writes the files an uninterrupted run writes,
// byte for byte; a checkpoint that does not belong to the run is refused.
#include <gtest/gtest.h>

#include <cmath>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "run_util.h"

using namespace sc3d_test;

namespace {

// Two small cases of six steps: the default 4 x 3 x 2 block in a sine field,
// and the same block open at y = 0 and y = Ly (shape 5) carrying a sine
// transport current without field.
input_file field_case() { return input_file().set("step", "6"); }
input_file current_case() {
    return input_file().set("step", "6").set("shape", "5").set("ncz", "1").set("Bamax", "0").set("Ismax", "2");
}

// The result files of `dir`/data with their contents. Left out: the summary,
// whose wall times and peak memory differ from run to run, and console.log
// with its timings.
std::map<std::string, std::string> data_files(const std::string& dir) {
    std::map<std::string, std::string> files;
    DIR* d = opendir((dir + "/data").c_str());
    if (!d) return files;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == ".." || n.rfind("summary.", 0) == 0 || n == "console.log") continue;
        files[n] = read_file(dir + "/data/" + n);
    }
    closedir(d);
    return files;
}

// Every file of `got` equals that of `want` (and no file is missing or added).
void expect_same_files(const std::map<std::string, std::string>& want,
                       const std::map<std::string, std::string>& got) {
    ASSERT_FALSE(want.empty());
    for (const auto& w : want) {
        const auto g = got.find(w.first);
        if (g == got.end()) {
            ADD_FAILURE() << "missing " << w.first;
            continue;
        }
        EXPECT_TRUE(g->second == w.second) << w.first << " differs";
    }
    for (const auto& g : got)
        if (!want.count(g.first)) ADD_FAILURE() << "extra file " << g.first;
}

// A measured Jc(B, theta) table of two rows of two angles (rel = 3).
const char* const jc_table =
    "i B theta Jc n\n"
    "0 0   0  1e8  30\n"
    "1 0   90 2e8  20\n"
    "0 0.5 0  5e7  25 1 0.5 90 1e8 15\n";
input_file table_case() {
    return input_file().set("step", "6").set("rel", "3").set("nJcth", "2").set("nJcB", "2");
}

// Runs `in` in a fresh scratch directory (`dir`) as run_case does; with
// rel = 3 the table goes to data/JcBload.txt first.
run_result run_fresh(const input_file& in, std::string* dir, const std::string& args) {
    *dir = enter_scratch_dir();
    if (in.get("rel") == "3") std::ofstream("data/JcBload.txt") << jc_table;
    in.write("input.txt");
    return run_sc3d(args);
}

// The data files of an uninterrupted run of `in`.
std::map<std::string, std::string> uninterrupted(const input_file& in) {
    std::string dir;
    const run_result r = run_fresh(in, &dir, "--quiet");
    EXPECT_EQ(r.status, 0) << r.err;
    return data_files(dir);
}

// Runs sc3d `args` in the working directory and kills it (SIGKILL) as soon
// as it has printed the progress line of its `k`-th step; the run's output
// goes to /dev/null. Returns once the child is gone.
void run_and_kill_after(int k, const std::vector<std::string>& args) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(fds[0]);
        std::vector<char*> argv = {const_cast<char*>(SC3D_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(SC3D_BINARY, argv.data());
        _exit(127);
    }
    close(fds[1]);
    FILE* err = fdopen(fds[0], "r");
    int steps = 0;
    char line[4096];
    while (steps < k && std::fgets(line, sizeof line, err))
        if (std::string(line).rfind("step ", 0) == 0) ++steps;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::fclose(err);
    EXPECT_EQ(steps, k) << "the run ended before its step " << k;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not killed";
}

struct signal_case {
    const char* name;
    input_file in;
    int k;                   // the run raises the signal once step k is written
    int sig;                 // SIGINT or SIGTERM
    const char* resume_args;  // of the resumed run: the thread count may change
};

class StopAndResume : public ::testing::TestWithParam<signal_case> {};

// The stop: exit 128 + signal after step k with the command that continues,
// the summary says where it stopped; the resumed run writes the files of an
// uninterrupted one.
TEST_P(StopAndResume, SignalAfterStepGivesTheUninterruptedFiles) {
    const signal_case& k = GetParam();
    const auto want = uninterrupted(k.in);

    std::string dir;
    const std::string hook = std::to_string(k.k) + ":" + std::to_string(k.sig);
    setenv("SC3D_TEST_SIGNAL_AFTER_STEP", hook.c_str(), 1);
    const run_result stopped = run_fresh(k.in, &dir, "--quiet");
    unsetenv("SC3D_TEST_SIGNAL_AFTER_STEP");
    ASSERT_EQ(stopped.status, 128 + k.sig) << stopped.err;
    const char* name = k.sig == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_NE(stopped.err.find("sc3d: stopped by " + std::string(name) + " after time step " +
                               std::to_string(k.k) + " of 6; to continue: sc3d --resume\n"),
              std::string::npos)
        << stopped.err;
    EXPECT_NE(read_file("data/summary.txt").find("status: interrupted at step " +
                                                 std::to_string(k.k) + "\n"),
              std::string::npos);
    EXPECT_NE(read_file("data/summary.txt").find("steps done: " + std::to_string(k.k) + "\n"),
              std::string::npos);
    EXPECT_FALSE(read_file("data/checkpoint.bin").empty());
    const double first_part = summary_number("data/summary.txt", "wall time [s]");

    const run_result resumed = run_sc3d(std::string("--resume --quiet ") + k.resume_args);
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    expect_same_files(want, data_files(dir));  // the finished run removes its checkpoint
    EXPECT_NE(read_file("data/summary.txt").find("status: finished\n"), std::string::npos);
    // The summary times this part and the whole run: the two parts' sum (to
    // the 6 digits of the text, a relative 1e-5 of each).
    const double part = summary_number("data/summary.txt", "wall time [s]");
    const double whole = summary_number("data/summary.txt", "wall time whole run [s]");
    EXPECT_GT(first_part, 0);
    EXPECT_NEAR(whole, first_part + part, 1e-5 * whole);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopAndResume,
    ::testing::Values(signal_case{"field_k1", field_case(), 1, SIGINT, ""},
                      signal_case{"field_k4", field_case(), 4, SIGTERM, "--threads 2"},
                      signal_case{"current_k2", current_case(), 2, SIGINT, ""},
                      signal_case{"current_k5", current_case(), 5, SIGTERM, "--threads 2"},
                      signal_case{"jc_table_k3", table_case(), 3, SIGINT, ""},
                      // What the other cases leave empty: the flux-pump history
                      // that Flux_Pump_Accu.txt sums at the last step, and the
                      // observation box's appended files.
                      signal_case{"magnet_plane_k3", field_case().set("magnet", "1").set("plane", "1"),
                                  3, SIGINT, ""}),
    [](const ::testing::TestParamInfo<signal_case>& i) { return std::string(i.param.name); });

struct kill_case {
    const char* name;
    input_file in;
    int every;       // --checkpoint-every
    int kill_after;  // progress lines before the kill
};

class KillAndResume : public ::testing::TestWithParam<kill_case> {};

// A SIGKILL at any moment of a later step: the resume starts from the last
// checkpoint (written after the progress line, so k or an earlier one) and
// cuts every appended file back to it, whatever half of a step they hold.
TEST_P(KillAndResume, ResumeFromTheLastCheckpointGivesTheUninterruptedFiles) {
    const kill_case& k = GetParam();
    // Twelve steps of some 20 ms on an 8 x 6 x 3 grid (a 16 x 12 film for the
    // open tape): the kill lands while later steps are computed or written.
    input_file in = k.in;
    if (in.get("shape") == "5")
        in.set("step", "12").set("ncxs", "16").set("ncy", "12");
    else
        in.set("step", "12").set("ncxs", "8").set("ncy", "6").set("ncz", "3");
    const auto want = uninterrupted(in);

    std::string dir = enter_scratch_dir();
    in.write("input.txt");
    run_and_kill_after(k.kill_after, {"--checkpoint-every", std::to_string(k.every)});
    const run_result resumed = run_sc3d("--resume --quiet");
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    expect_same_files(want, data_files(dir));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KillAndResume,
    ::testing::Values(kill_case{"field_every_step", field_case(), 1, 3},
                      kill_case{"current_every_step", current_case(), 1, 5},
                      kill_case{"field_every_4th_step", field_case(), 4, 6}),
    [](const ::testing::TestParamInfo<kill_case>& i) { return std::string(i.param.name); });

// The default cadence leaves out the checkpoints of a run shorter than its
// wait (10 s): twelve steps of some 20 ms write none; --checkpoint-every 10
// writes the one of step 10 as asked.
TEST(CheckpointCadence, DefaultWaitsExplicitCountDoesNot) {
    const input_file in = field_case().set("step", "12");
    for (const bool given : {false, true}) {
        std::string dir;
        const run_result r = run_fresh(in, &dir, given ? "--verbose --checkpoint-every 10" : "--verbose");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string log = read_file(dir + "/data/console.log") + r.out + r.err;
        EXPECT_EQ(log.find("Checkpoint of step 10") != std::string::npos, given) << given;
    }
}

// Overwrites `n` bytes of `path` at `offset`.
void patch(const std::string& path, long offset, const void* bytes, size_t n) {
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_TRUE(f);
    std::fseek(f, offset, SEEK_SET);
    std::fwrite(bytes, 1, n, f);
    std::fclose(f);
}

struct refusal_case {
    const char* name;
    const char* args;  // of the resume
    const char* line;  // in its one-line message
};

class ResumeRefused : public ::testing::TestWithParam<refusal_case> {};

// A checkpoint that does not belong to the run, or results changed since it
// was written: exit 2 with one line, before any file is touched.
TEST_P(ResumeRefused, OneLineAndNoFileTouched) {
    const refusal_case& k = GetParam();
    const std::string name = k.name;
    std::string dir;
    setenv("SC3D_TEST_SIGNAL_AFTER_STEP", "2", 1);
    const run_result stopped =
        run_fresh(name == "jc_table_changed" ? table_case() : field_case(), &dir, "--quiet");
    unsetenv("SC3D_TEST_SIGNAL_AFTER_STEP");
    ASSERT_EQ(stopped.status, 130) << stopped.err;

    const std::string ckpt = "data/checkpoint.bin";
    if (name == "configuration_changed") field_case().set("Bamax", "0.02").write("input.txt");
    if (name == "truncated") ASSERT_EQ(truncate(ckpt.c_str(), read_file(ckpt).size() / 2), 0);
    if (name == "other_format_version") {
        const unsigned version = 1;  // the format before the head came under the checksum
        patch(ckpt, 16, &version, sizeof version);
    }
    if (name == "damaged") patch(ckpt, 1000, "xxxx", 4);
    if (name == "head_damaged") patch(ckpt, 20, "x", 1);  // the reserved word of the head
    if (name == "no_checkpoint") ASSERT_EQ(std::remove(ckpt.c_str()), 0);
    if (name == "results_cut") ASSERT_EQ(truncate("data/loss.txt", 10), 0);
    if (name == "jc_table_changed") patch("data/JcBload.txt", 24, "3", 1);  // Jc 1e8 -> 3e8
    const auto before = data_files(dir);
    const std::string summary = read_file("data/summary.txt");

    const run_result r = run_sc3d(k.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(r.err.rfind("sc3d: cannot resume", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(k.line), std::string::npos) << r.err;
    expect_same_files(before, data_files(dir));
    EXPECT_EQ(read_file("data/summary.txt"), summary);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResumeRefused,
    ::testing::Values(
        refusal_case{"configuration_changed", "--resume", "the configuration changed since"},
        refusal_case{"truncated", "--resume", "truncated or damaged"},
        refusal_case{"other_format_version", "--resume",
                     "format version 1, this build reads version 2"},
        refusal_case{"damaged", "--resume", "damaged (its checksum does not match)"},
        refusal_case{"head_damaged", "--resume", "damaged (its checksum does not match)"},
        refusal_case{"no_checkpoint", "--resume", "there is no checkpoint to resume from"},
        refusal_case{"other_method", "--resume --reference", "resume without it"},
        refusal_case{"results_cut", "--resume", "data/loss.txt holds 10 bytes, fewer than"},
        refusal_case{"jc_table_changed", "--resume", "the Jc table (JcBload.txt) changed"}),
    [](const ::testing::TestParamInfo<refusal_case>& i) { return std::string(i.param.name); });

}  // namespace
