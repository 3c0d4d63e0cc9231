// The command line and the run context: options, usage errors with status 64,
// the console levels and the data folder.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/run_context.h"
#include "run_util.h"

namespace {

command_line parse(std::vector<const char*> args) {
    args.insert(args.begin(), "sc3d");
    return parse_command_line(static_cast<int>(args.size()), args.data());
}

}  // namespace

TEST(CommandLine, OptionsAndErrors) {
    EXPECT_FALSE(parse({}).context.options.reference);
    EXPECT_FALSE(parse({}).help);
    EXPECT_TRUE(parse({"--reference"}).context.options.reference);
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_EQ(parse({}).context.con.level(), verbosity::normal);
    EXPECT_EQ(parse({"--verbose", "--reference"}).context.con.level(), verbosity::verbose);
    EXPECT_EQ(parse({}).context.data_dir, "data");
    EXPECT_THROW(parse({"--refrence"}), usage_error);
    EXPECT_THROW(parse({"input.txt"}), usage_error);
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
