// The entry table of input.txt: its rows, its defaults, the range checks it
// drives, and the README's table rendered from it.
//
// The README's table of entries sits between the markers
// <!-- config-table:begin --> and <!-- config-table:end -->. After a change
// to the table, rewrite it with
//     SC3D_UPDATE_README=1 build/tests/sc3d_tests --gtest_filter=ConfigTable.Readme*
// (the test then rewrites the section instead of comparing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/class_cube.h"
#include "grid/config_table.h"
#include "test_util.h"

using namespace sc3d_test;

namespace {

std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    return lines;
}

}  // namespace

TEST(ConfigTable, RowsInFileOrderWithOneDistinctMemberEach) {
    const auto& rows = config_entries();
    for (size_t i = 0; i < rows.size(); ++i) {
        const config_entry& e = rows[i];
        EXPECT_EQ(e.pos, static_cast<int>(i) + 1) << e.name;
        EXPECT_EQ(&entry_at(e.pos), &e);
        EXPECT_EQ(find_entry(e.name), &e) << "names must be distinct: " << e.name;
        // Exactly one member, of the row's type.
        EXPECT_EQ(e.type == entry_type::real, e.dp != nullptr) << e.name;
        EXPECT_EQ(e.type != entry_type::real, e.ip != nullptr) << e.name;
        for (size_t j = 0; j < i; ++j) {
            if (e.ip) EXPECT_NE(e.ip, rows[j].ip) << e.name << " and " << rows[j].name;
            if (e.dp) EXPECT_NE(e.dp, rows[j].dp) << e.name << " and " << rows[j].name;
        }
        if (e.when.name) EXPECT_NE(find_entry(e.when.name), nullptr) << e.name;
        EXPECT_EQ(e.range.kind == entry_range::any, *e.expected == '\0') << e.name;
    }
    EXPECT_EQ(find_entry("no_such_entry"), nullptr);
    EXPECT_THROW(input_file().set("no_such_entry", "1"), std::invalid_argument);
}

// The documented defaults are those of examples/default/input.txt; each is
// in its own range even where the range is conditional, and together they
// form a configuration that input() accepts.
TEST(ConfigTable, DefaultsAreTheDefaultExampleAndPassTheirChecks) {
    const std::vector<std::string> lines =
        read_lines(std::string(SC3D_SOURCE_DIR) + "/examples/default/input.txt");
    ASSERT_EQ(lines.size(), static_cast<size_t>(k_config_entries));
    enter_scratch_dir();
    {
        std::ofstream out("input.txt");
        for (const config_entry& e : config_entries()) {
            EXPECT_EQ(lines[e.pos - 1], std::string(e.name) + "\t" + e.def);
            config c;
            ASSERT_TRUE(parse_entry(e, e.def, c)) << e.name << " " << e.def;
            EXPECT_TRUE(in_range(e.range, entry_value(e, c))) << e.name << " " << e.def;
            out << e.name << " " << e.def << "\n";
        }
    }
    auto c = std::make_unique<class_cube>();
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(c->input());
    testing::internal::GetCapturedStdout();
}

// Full messages: the entry number and name, the text read, the row's
// wording with its condition. A conditional range is not checked while its
// condition does not hold.
TEST(ConfigTable, OutOfRangeValueNamesEntryAndWhatIsAllowed) {
    struct range_case {
        const char* name;
        const char* value;
        std::vector<std::pair<std::string, std::string>> also;
        const char* message;  // "" for accepted
    };
    const range_case cases[] = {
        {"Lz", "0", {}, "entry 4 (Lz): read \"0\", expected a length from 1e-9 to 1000 m"},
        {"ncxl", "-1", {}, "entry 7 (ncxl): read \"-1\", expected a cell count of 0 or more"},
        {"rel", "2.5", {}, "entry 35 (rel): read \"2.5\", expected 1, 2, 3, 4 or 5"},
        {"magnet", "1.0", {},
         "entry 73 (magnet): read \"1.0\", expected an integer (written without a decimal point)"},
        {"ncxp", "0", {{"plane", "1"}},
         "entry 28 (ncxp): read \"0\", expected a positive cell count (plane = 1)"},
        {"magarr", "3", {{"magnet", "1"}},
         "entry 86 (magarr): read \"3\", expected 1 or 2 rows (magnet = 1)"},
        {"magarr", "3", {}, ""},
    };
    enter_scratch_dir();
    for (const range_case& k : cases) {
        input_file in;
        in.set(k.name, k.value);
        for (const auto& a : k.also) in.set(a.first, a.second);
        in.write("input.txt");
        auto c = std::make_unique<class_cube>();
        std::string msg;
        testing::internal::CaptureStdout();
        try {
            c->input();
        } catch (const config_error& e) {
            msg = e.what();
        }
        testing::internal::GetCapturedStdout();
        const std::string want = *k.message ? std::string("input.txt: ") + k.message : "";
        EXPECT_EQ(msg, want) << k.name << " = " << k.value;
    }
}

TEST(ConfigTable, ReadmeHoldsTheRenderedTable) {
    const std::string table = config_table_markdown();
    // Three rows of the rendering: a pure number with a conditional range,
    // a unit with two closed bounds, and an open lower bound with a closed
    // upper one under a condition.
    EXPECT_NE(table.find("\n| 28 | ncxp | int | — | 3 | ≥ 1 when plane = 1 | observation cells "
                         "along x |\n"),
              std::string::npos);
    EXPECT_NE(table.find("\n| 41 | Jc | real | A/m² | 1e7 | ≥ 0.001 and ≤ 1e+15 | critical current "
                         "density of the superconductor |\n"),
              std::string::npos);
    EXPECT_NE(table.find("\n| 48 | B0 | real | T | 0.1 | > 0 and ≤ 1000 when rel = 2 | field scale "
                         "of Jc(B) (rel 2) |\n"),
              std::string::npos);

    const std::string path = std::string(SC3D_SOURCE_DIR) + "/README.md";
    const std::string readme = read_file(path);
    const std::string begin = "<!-- config-table:begin -->\n", end = "<!-- config-table:end -->";
    const size_t b = readme.find(begin);
    const size_t e = readme.find(end);
    ASSERT_NE(b, std::string::npos) << path;
    ASSERT_NE(e, std::string::npos) << path;
    ASSERT_LT(b, e);
    const size_t from = b + begin.size();
    const char* update = std::getenv("SC3D_UPDATE_README");
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << readme.substr(0, from) + table + readme.substr(e);
        std::cout << "rewrote the table of entries in " << path << "\n";
        return;
    }
    // Reported by its first differing line: the table is too long to read whole.
    const std::string region = readme.substr(from, e - from);
    if (region == table) return;
    const std::vector<std::string> have = split_lines(region), want = split_lines(table);
    size_t i = 0;
    while (i < have.size() && i < want.size() && have[i] == want[i]) ++i;
    ADD_FAILURE() << "README.md's table of entries differs from the entry table at its line "
                  << i + 1 << ":\n  README: " << (i < have.size() ? have[i] : "(end)")
                  << "\n  table:  " << (i < want.size() ? want[i] : "(end)")
                  << "\nrewrite it with SC3D_UPDATE_README=1 (see the top of this file)";
}
