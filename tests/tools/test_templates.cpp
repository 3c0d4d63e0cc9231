// `sc3d --template`: every template is a usable configuration with chosen
// sector sizes that covers the loss window, and runs.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "grid/config.h"
#include "driver/templates.h"
#include "run_util.h"

using namespace sc3d_test;

namespace {

class Template : public testing::TestWithParam<config_template> {};

// The template as written by the executable, with its run cut to `steps`.
std::string written(const std::string& name, int steps) {
    const run_result r = run_sc3d("--template " + name);
    EXPECT_EQ(r.status, 0) << r.err;
    return std::regex_replace(r.out, std::regex("\nstep = [0-9]+"),
                              "\nstep = " + std::to_string(steps));
}

TEST_P(Template, ChoosesSectorsAndCoversTheLossWindow) {
    enter_scratch_dir();
    std::ofstream("case.toml") << run_sc3d(std::string("--template ") + GetParam().name).out;
    config c;
    read_config("case.toml", c);
    EXPECT_EQ(c.nscx, 0);
    EXPECT_EQ(c.nscy, 0);
    EXPECT_EQ(c.nscz, 0);
    // The cycle loss integrates from T/4 to 5T/4: the run must reach it.
    EXPECT_GE(4 * c.step, 5 * c.ns) << "step " << c.step << ", ns " << c.ns;
}

TEST_P(Template, ChecksAndRuns) {
    enter_scratch_dir();
    std::ofstream("case.toml") << written(GetParam().name, 2);
    const run_result check = run_sc3d("--check case.toml");
    EXPECT_EQ(check.status, 0) << check.err;
    const run_result run = run_sc3d("--quiet --threads 2 case.toml");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(read_file("data/summary.json").find("\"status\": \"finished\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(All, Template, testing::ValuesIn(config_templates()),
                         [](const testing::TestParamInfo<config_template>& i) {
                             return param_name(i.param.name);
                         });

TEST(TemplateOption, ListsEveryTemplateAndRefusesAnUnknownName) {
    enter_scratch_dir();
    for (const char* arg : {"--template", "--template list"}) {
        const run_result r = run_sc3d(arg);
        EXPECT_EQ(r.status, 0) << arg;
        for (const config_template& t : config_templates())
            EXPECT_NE(r.out.find(std::string("  ") + t.name + " "), std::string::npos) << t.name;
    }
    const run_result bad = run_sc3d("--template blok");
    EXPECT_EQ(bad.status, 64);
    EXPECT_NE(bad.err.find("--template blok: expected list or one of block,"), std::string::npos)
        << bad.err;
}

}  // namespace

// Named for the failure message of a parameterised case.
void PrintTo(const config_template& t, std::ostream* os) { *os << t.name; }
