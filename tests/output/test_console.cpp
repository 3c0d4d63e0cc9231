// The console of a run: a header, the progress, warnings and a closing
// results block on screen; the full record in data/console.log (printed
// too with --log, alone with --reference); --quiet keeps the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "grid/run_context.h"
#include "run_util.h"

using namespace sc3d_test;

namespace {

long lines(const std::string& s) { return std::count(s.begin(), s.end(), '\n'); }

// The value after "AC loss per cycle: " on stdout.
double quoted_loss(const std::string& out) { return console_value(out, "AC loss per cycle: "); }

}  // namespace

// The block template as a new user runs it: a screen of text ending with the
// figure to quote, which is the record's inductive loss; the record itself,
// some thousand lines, is in the log.
// The template's cells of 0.5 mm take 20 to 50 s; what the console prints
// does not depend on them, so the run takes 1 mm cells (some 10 s).
TEST(Console, BlockTemplateFitsAScreenAndEndsWithTheLoss) {
    enter_scratch_dir();
    std::string toml = run_sc3d("--template block").out;
    toml = std::regex_replace(toml, std::regex("\nncxs = 24 "), "\nncxs = 12 ");
    toml = std::regex_replace(toml, std::regex("\nncy = 24\n"), "\nncy = 12\n");
    toml = std::regex_replace(toml, std::regex("\nncz = 8\n"), "\nncz = 4\n");
    ASSERT_NE(toml.find("\nncz = 4\n"), std::string::npos) << toml;
    std::ofstream("case.toml") << toml;
    const run_result r = run_sc3d("case.toml");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LE(lines(r.out) + lines(r.err), 60) << r.out << r.err;
    EXPECT_EQ(r.out.find("Minimi"), std::string::npos) << r.out;
    // The last block of stdout names the figure and the other estimators.
    const size_t block = r.out.rfind("\n\n");
    ASSERT_NE(block, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("AC loss per cycle: ", block), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("E.J integral (Total Loss): ", block), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mean power at 50 Hz: "), std::string::npos) << r.out;
    // The header says what runs, in readable units.
    EXPECT_NE(r.out.find("sample 12 mm x 12 mm x 4 mm"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Jc 10 MA/m"), std::string::npos) << r.out;
    // The template's tolJ = "auto" is named so, not by the 0 that stands for it.
    EXPECT_NE(r.out.find("; tolJ auto\n"), std::string::npos) << r.out;
    // Four digits on screen of the record's six (a relative 5e-4).
    const double Qi = console_value(r.record, "Total Loss from the inductive field: ");
    EXPECT_GT(Qi, 0);
    EXPECT_LT(rel_diff(quoted_loss(r.out), Qi), 5e-4) << r.out;
    EXPECT_NE(r.record.find("\nTime step: 25\n"), std::string::npos);
}

// Each console option on a one-step case: what stdout holds and whether the
// log is written.
TEST(Console, OptionsChooseWhatIsPrinted) {
    struct Case {
        const char* args;
        bool record_on_screen;  // the set-up echo, the step lines
        bool results_block;
        bool header;
        bool log_file;
    };
    const Case cases[] = {
        {"", false, true, true, true},
        {"--log", true, true, true, true},
        {"--quiet", false, true, false, true},
        {"--reference", true, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args);
        const run_result r = run_case(input_file().set("step", "1"), nullptr, k.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("\nTime step: 1\n") != std::string::npos, k.record_on_screen) << r.out;
        EXPECT_EQ(r.out.find("AC loss per cycle") != std::string::npos, k.results_block) << r.out;
        EXPECT_EQ(r.out.find("case input.txt: block") != std::string::npos, k.header) << r.out;
        const std::string log = read_file("data/console.log");
        EXPECT_EQ(!log.empty(), k.log_file);
        if (k.log_file) EXPECT_NE(log.find("Total Loss: "), std::string::npos);
        // A step short of the loss window is said at once, on stderr.
        EXPECT_NE(r.err.find("before the loss window"), std::string::npos) << r.err;
    }
}

// The log holds what was logged before its file was named, then the rest;
// an echoing console prints all of it as well.
TEST(Console, LogKeepsTheLinesBeforeItsFile) {
    enter_scratch_dir();
    for (bool echo : {false, true}) {
        std::ostringstream out, err;
        const console con = console::with_log(out, err, verbosity::normal, echo);
        con.info() << "read\n";
        con.open_log("console.log", false);
        con.result() << "loss\n";
        con.screen() << "header\n";
        con.info().flush();
        EXPECT_EQ(read_file("console.log"), "read\nloss\n");
        EXPECT_EQ(out.str(), echo ? "read\nloss\nheader\n" : "header\n");
    }
    // A plain console prints the record and no header.
    std::ostringstream out, err;
    const console plain(out, err, verbosity::normal);
    plain.info() << "read\n";
    plain.screen() << "header\n";
    plain.results() << "block\n";
    EXPECT_EQ(out.str(), "read\n");
}
