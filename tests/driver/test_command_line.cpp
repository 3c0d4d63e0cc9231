// The command line and the run context: options, usage errors with status 64,
// the console levels, the configuration file and the data folder.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "grid/run_context.h"
#include "run_util.h"

using namespace sc3d_test;

namespace {

command_line parse(std::vector<const char*> args) {
    args.insert(args.begin(), "sc3d");
    return parse_command_line(static_cast<int>(args.size()), args.data());
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The entries of folder `dir`, sorted, each with its size in bytes; the
// console captures of run_sc3d are left out.
std::string listing(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.' && e->d_name != std::string("console.txt") &&
                e->d_name != std::string("stderr.txt"))
                names.push_back(std::string(e->d_name) + ":" +
                                std::to_string(read_file(dir + "/" + e->d_name).size()));
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::string all;
    for (const std::string& n : names) all += n + " ";
    return all;
}

// Removes folder `dir` with the files in it (no subfolders).
void rmdir_all(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') unlink((dir + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(dir.c_str());
}

// The first line of `text`.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// A short run: the default 4 x 3 x 2 block, one step.
input_file short_case() {
    input_file in;
    in.set("step", "1");
    return in;
}

}  // namespace

// The parse of good command lines. (Adapted: a positional argument is now
// the run directory or configuration file instead of an error.)
TEST(CommandLine, OptionsAndErrors) {
    EXPECT_FALSE(parse({}).context.options.reference);
    EXPECT_FALSE(parse({}).help);
    EXPECT_TRUE(parse({"--reference"}).context.options.reference);
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"--version"}).version);
    EXPECT_TRUE(parse({"--check"}).check);
    EXPECT_EQ(parse({}).context.con.level(), verbosity::normal);
    EXPECT_EQ(parse({"--verbose", "--reference"}).context.con.level(), verbosity::verbose);
    EXPECT_EQ(parse({"--quiet"}).context.con.level(), verbosity::quiet);
    EXPECT_EQ(parse({}).context.options.threads, 0);
    EXPECT_EQ(parse({"--threads", "3"}).context.options.threads, 3);
    EXPECT_EQ(parse({}).context.data_dir, "data");
    EXPECT_EQ(parse({}).context.config_path, "input.txt");
    // The result-file options are unset unless given; a bare
    // --no-text-fields keeps output3Dz and leaves the run directory alone.
    EXPECT_FALSE(parse({}).context.options.vtk || parse({}).context.options.save_every ||
                 parse({}).context.options.fields);
    EXPECT_EQ(parse({"--vtk"}).context.options.vtk, true);
    EXPECT_EQ(parse({"--save-every", "5"}).context.options.save_every, 5);
    const command_line nt = parse({"--no-text-fields", "case1"});
    EXPECT_EQ(nt.context.options.fields, text_fields::z);
    EXPECT_EQ(nt.context.config_path, "case1");
    EXPECT_EQ(parse({"--no-text-fields=all"}).context.options.fields, text_fields::none);
    EXPECT_THROW(parse({"--refrence"}), usage_error);
    EXPECT_THROW(parse({"a.txt", "b.txt"}), usage_error);
    EXPECT_FALSE(parse({}).context.options.resume);
    EXPECT_TRUE(parse({"--resume", "case1"}).context.options.resume);
    EXPECT_EQ(parse({"--resume", "case1"}).context.config_path, "case1");
    EXPECT_EQ(parse({}).context.options.checkpoint_every, 10);
    EXPECT_EQ(parse({"--checkpoint-every", "0"}).context.options.checkpoint_every, 0);
    EXPECT_EQ(parse({"--checkpoint-every", "5"}).context.options.checkpoint_every, 5);
    EXPECT_EQ(parse({}).context.options.level_iteration, "sweeps");
    EXPECT_EQ(parse({"--level-iteration", "anderson"}).context.options.level_iteration, "anderson");
}

// The command printed when a signal stops a run continues that same run.
TEST(CommandLine, ResumeCommandRepeatsWhereAndHow) {
    struct Case {
        std::vector<const char*> args;
        const char* command;
    };
    const Case cases[] = {
        {{}, "sc3d --resume"},
        {{"case1/"}, "sc3d --resume case1/"},
        {{"--reference", "--threads", "3", "my.txt"}, "sc3d --resume --reference my.txt"},
        {{"--checkpoint-every", "4", "--output", "out dir", "my.txt"},
         "sc3d --resume --checkpoint-every 4 my.txt --output 'out dir'"},
        {{"it's"}, "sc3d --resume 'it'\\''s'"},
        {{"--level-iteration", "multilevel"}, "sc3d --resume --level-iteration multilevel"},
    };
    enter_scratch_dir();
    ASSERT_EQ(mkdir("case1", 0777), 0);  // a run directory
    for (const Case& k : cases) EXPECT_EQ(resume_command(parse(k.args).context), k.command);
}

// Where the configuration is read and the results go, for each form of the
// positional argument and --output.
TEST(CommandLine, ConfigurationAndDataFolder) {
    enter_scratch_dir();
    ASSERT_EQ(mkdir("case1", 0777), 0);
    struct Case {
        std::vector<const char*> args;
        const char* config;
        const char* data;
    };
    const Case cases[] = {
        {{}, "input.txt", "data"},
        {{"case1"}, "case1/input.txt", "case1/data"},
        {{"case1", "--output", "out/x"}, "case1/input.txt", "out/x"},
        {{"other/my.txt"}, "other/my.txt", "data"},
        {{"--output", "res", "my.txt"}, "my.txt", "res"},
        {{"missing/"}, "missing/", "data"},  // fails when read: status 2
    };
    for (const Case& k : cases) {
        const command_line cl = parse(k.args);
        EXPECT_EQ(cl.context.config_path, k.config) << k.config;
        EXPECT_EQ(cl.context.data_dir, k.data) << k.config;
    }
}

// A bad command line is refused before anything is read or written: usage on
// stderr, status 64; --help prints the usage and runs nothing.
TEST(CommandLine, ExitStatusesThroughTheExecutable) {
    sc3d_test::enter_scratch_dir();
    const sc3d_test::run_result bad = sc3d_test::run_sc3d("--bogus");
    EXPECT_EQ(bad.status, 64);
    EXPECT_NE(bad.err.find("unknown option --bogus"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("usage: sc3d"), std::string::npos) << bad.err;
    const sc3d_test::run_result help = sc3d_test::run_sc3d("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--reference"), std::string::npos) << help.out;
}

// A bad command line is refused before anything is read or written: one line
// naming the problem, the usage on stderr, status 64.
TEST(CommandLine, BadCommandLinesThroughTheExecutable) {
    struct Case {
        const char* args;
        const char* line;
    };
    const Case cases[] = {
        {"--bogus", "sc3d: unknown option --bogus"},
        {"--threads", "sc3d: missing value for --threads"},
        {"--threads 0", "sc3d: --threads 0: expected a thread count from 1 to 1024"},
        {"--threads two", "--threads = two: expected a whole number"},
        {"--output", "sc3d: missing value for --output"},
        {"--threads 2 --threads 3", "sc3d: --threads"},
        {"a b", "sc3d: unexpected argument b: at most one RUN_DIR or CONFIG_FILE"},
        {"--quiet --verbose", "sc3d: --quiet and --verbose exclude each other"},
        {"--checkpoint-every -1", "sc3d: --checkpoint-every -1: expected a step count of 0"},
        {"--checkpoint-every", "sc3d: missing value for --checkpoint-every"},
        {"--save-every 0", "sc3d: --save-every 0: expected a step interval of 1 or more"},
        {"--save-every", "sc3d: missing value for --save-every"},
        {"--no-text-fields=xz", "sc3d: --no-text-fields=xz: expected --no-text-fields"},
        {"--level-iteration fast", "sc3d: --level-iteration fast: expected sweeps, extrapolate,"},
        {"--check --ranks 0", "sc3d: --ranks 0: expected a rank count from 1 to"},
        {"--ranks 4", "sc3d: --ranks 4: expected with --check only"},
    };
    enter_scratch_dir();
    short_case().write("input.txt");
    rmdir("data");
    for (const Case& k : cases) {
        const run_result r = run_sc3d(k.args);
        EXPECT_EQ(r.status, 64) << k.args;
        EXPECT_NE(first_line(r.err).find(k.line), std::string::npos) << k.args << ": " << r.err;
        EXPECT_NE(r.err.find("\nusage: sc3d"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << k.args;
        EXPECT_FALSE(exists("data")) << k.args;
    }
}

TEST(CommandLine, HelpAndVersion) {
    enter_scratch_dir();
    const run_result help = run_sc3d("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* opt : {"--reference", "--threads N", "--output DIR", "--check", "--quiet",
                            "--verbose", "--version", "--resume", "--checkpoint-every K",
                            "--vtk", "--save-every K", "--no-text-fields[=all]",
                            "RUN_DIR | CONFIG_FILE"})
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
    const run_result v = run_sc3d("--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_TRUE(std::regex_match(v.out, std::regex("sc3d [0-9]+\\.[0-9]+\\.[0-9]+ \\(commit "
                                                   "([0-9a-f]{4,}|unknown)\\)\n")))
        << v.out;
}

// Where a run reads its configuration and writes its results, through the
// executable: `input` is where the configuration is put, `result` the file
// that must appear; ./data must exist afterwards only when `data` says so.
TEST(CommandLine, RunDirConfigFileAndOutput) {
    struct Case {
        const char* args;
        const char* input;  // "" : none
        int status;
        const char* result;  // status 0: a result file; else the start of the error line
        bool data;
    };
    const Case cases[] = {
        {"--output out/a/b", "input.txt", 0, "out/a/b/loss.txt", false},
        {"case1", "case1/input.txt", 0, "case1/data/loss.txt", false},
        {"cfg/my.txt", "cfg/my.txt", 0, "data/loss.txt", true},
        {"case1 --output res", "case1/input.txt", 0, "res/loss.txt", false},
        {"missing/", "", 2, "sc3d: missing/: cannot read the configuration", false},
        {"--output input.txt/sub", "input.txt", 1, "sc3d: cannot create directory input.txt/sub",
         false},
    };
    for (const Case& k : cases) {
        enter_scratch_dir();
        rmdir("data");
        const std::string in = k.input;
        if (in.find('/') != std::string::npos) mkdir(in.substr(0, in.find('/')).c_str(), 0777);
        if (!in.empty()) short_case().write(in);
        const run_result r = run_sc3d(k.args);
        ASSERT_EQ(r.status, k.status) << k.args << ": " << r.err;
        if (k.status == 0)  // loss.txt: two header lines, the start row, step 1
            EXPECT_EQ(read_lines(k.result).size(), 2u + 1u + 1u) << k.args;
        else
            EXPECT_EQ(first_line(r.err).rfind(k.result, 0), 0u) << k.args << ": " << r.err;
        EXPECT_EQ(exists("data"), k.data) << k.args;
    }
}

// --check reads and checks the configuration and prints the sizes, but
// leaves the data folder as it was and creates none; a bad configuration is
// status 2 as for a run.
TEST(CommandLine, CheckWritesNothing) {
    enter_scratch_dir();
    short_case().write("input.txt");
    std::ofstream("data/loss.txt") << "earlier results\n";
    const std::string before = listing(".") + "| " + listing("data");
    const run_result r = run_sc3d("--check --output fresh");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(".") + "| " + listing("data"), before);
    EXPECT_EQ(read_file("data/loss.txt"), "earlier results\n");
    for (const char* line :
         {"input.txt: configuration usable\n", "\ncells 24 (4 x 3 x 2), nodes 60\n",
          "\nedges X 48, Y 45, Z 40\n", "\nsurfaces X 30, Y 32, Z 36\n", "\nmemory: records ",
          "\ntime: about "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;

    rmdir_all("data");
    EXPECT_EQ(run_sc3d("--check").status, 0);
    EXPECT_FALSE(exists("data"));
    short_case().set("ncy", "0").write("input.txt");
    const run_result bad = run_sc3d("--check");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("(ncy)"), std::string::npos) << bad.err;
}

// --quiet keeps the console to warnings, errors and the results block;
// --threads replaces the configured count (the set-up echo of the run's
// record shows the count in effect).
TEST(CommandLine, QuietAndThreads) {
    const run_result q = run_case(short_case(), nullptr, "--quiet");
    EXPECT_EQ(q.status, 0) << q.err;
    // Only the results block on stdout, no progress line on stderr; the
    // record is whole in the log.
    EXPECT_LE(std::count(q.out.begin(), q.out.end(), '\n'), 10) << q.out;
    EXPECT_NE(q.out.find("AC loss per cycle"), std::string::npos) << q.out;
    EXPECT_NE(q.record.find("Total Loss: "), std::string::npos) << q.record;
    EXPECT_EQ(q.err.find("step 1/"), std::string::npos) << q.err;
    EXPECT_EQ(read_lines("data/loss.txt").size(), 4u);
    // 2 threads: no more than a machine has cores (more run as the cores).
    const run_result t = run_case(short_case().set("threads", "1"), nullptr, "--threads 2");
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_NE(t.record.find("\nthreads 2\n"), std::string::npos) << t.record;
}

TEST(RunContext, ConsoleLevels) {
    struct Case {
        verbosity level;
        const char* info;
        const char* detail;
    };
    const Case cases[] = {{verbosity::quiet, "", ""},
                          {verbosity::normal, "i", ""},
                          {verbosity::verbose, "i", "d"}};
    for (const Case& k : cases) {
        std::ostringstream out, err;
        const console con(out, err, k.level);
        con.info() << "i";
        con.detail() << "d";
        con.warn() << "w";
        EXPECT_EQ(out.str(), std::string(k.info) + k.detail) << static_cast<int>(k.level);
        EXPECT_EQ(err.str(), "w");  // warnings at every level
    }
    run_context ctx;
    ctx.data_dir = "out/run1";
    EXPECT_EQ(ctx.data_path("loss.txt"), "out/run1/loss.txt");
}

// The TOML written by --convert runs the same case: with the [output]
// settings that bring back every file of every step, each result file is
// byte-identical to that of the positional file.
TEST(CommandLine, ConvertedConfigurationRunsTheSameCase) {
    std::string dir;
    const run_result plain = run_case(short_case(), &dir);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const run_result conv = run_sc3d("--convert input.txt");
    ASSERT_EQ(conv.status, 0) << conv.err;
    std::ofstream("case.toml") << conv.out << "[output]\ntext_fields = \"all\"\nsave_every = 1\n";
    ASSERT_EQ(std::system("mkdir -p fromtoml"), 0);
    const run_result toml = run_sc3d("case.toml --output fromtoml");
    ASSERT_EQ(toml.status, 0) << toml.err;
    int compared = 0;
    for (const auto& e : std::filesystem::directory_iterator("data")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("summary.", 0) == 0) continue;  // holds the wall time
        if (name == "console.log") continue;           // and so does this
        EXPECT_EQ(read_file("data/" + name), read_file("fromtoml/" + name)) << name;
        ++compared;
    }
    EXPECT_GT(compared, 20);
    // A file that is no usable configuration is not converted.
    EXPECT_EQ(run_sc3d("--convert missing.txt").status, 2);
    EXPECT_EQ(run_sc3d("--convert").status, 64);
}

// A bad TOML file through the executable: one line naming the file and the
// key, status 2, and the results of an earlier run untouched.
TEST(CommandLine, BadTomlStopsBeforeAnyFile) {
    sc3d_test::enter_scratch_dir();
    std::ofstream("data/loss.txt") << "earlier results\n";
    std::ofstream("bad.toml") << "Lx = \"12 mm\"\nBmax = 0.05\n";
    const run_result r = run_sc3d("bad.toml");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("bad.toml"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("did you mean \"Bamax\""), std::string::npos) << r.err;
    EXPECT_EQ(read_file("data/loss.txt"), "earlier results\n");
}
