// The configuration by named keys (TOML): unit conversion, one-line errors
// naming the file, the checks shared with the positional file, and the
// round trip config -> TOML -> config of the five examples.
//
// Every example ships input.toml beside input.txt, written by
// config_to_toml. After a change to the table or the writer, rewrite them
// with
//     SC3D_UPDATE_EXAMPLES=1 build/tests/sc3d_tests --gtest_filter=TomlConfig.Examples*
// (the test then writes the files instead of comparing them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "driver/class_cube.h"
#include "grid/config_table.h"
#include "grid/records.h"
#include "driver/toml_config.h"
#include "test_util.h"

using namespace sc3d_test;

namespace {

const char* const k_examples[] = {"default", "flux-pump", "multipole", "strip-field",
                                  "tape-transport"};

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The names of the entries whose members differ in their bits; empty when
// the two configurations are bit-identical entry by entry.
std::string differing_entries(const config& a, const config& b) {
    std::string s;
    for (const config_entry& e : config_entries()) {
        const bool same = e.ip ? a.*e.ip == b.*e.ip
                               : std::memcmp(&(a.*e.dp), &(b.*e.dp), sizeof(double)) == 0;
        if (!same) s += std::string(" ") + e.name;
    }
    return s;
}

// The message of the config_error that reading `path` raises, or "" when
// none is raised.
std::string read_error(const std::string& path) {
    config c;
    try {
        read_config(path, c);
    } catch (const config_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

// The scale factors are exact powers of ten (or 180/pi); a value in a unit
// may differ from the SI literal by one rounding of the factor, hence the
// relative tolerance of 1e-15 (a few ulps).
TEST(TomlConfig, UnitsConvertToTheRowsSiUnit) {
    struct conv {
        const char* text;
        const char* si;
        double want;
    };
    const conv cases[] = {
        {"12 mm", "m", 0.012},          {"12mm", "m", 0.012},
        {"1 um", "m", 1e-6},            {"1 µm", "m", 1e-6},
        {"250 nm", "m", 2.5e-7},        {"0.5 km", "m", 500},
        {"50 mT", "T", 0.05},           {"2 T", "T", 2},
        {"100 G", "T", 0.01},           {"1.5 kA", "A", 1500},
        {"50 Hz", "Hz", 50},            {"2 kHz", "Hz", 2000},
        {"1 uV/cm", "V/m", 1e-4},       {"1 µV/cm", "V/m", 1e-4},
        {"250 A/mm2", "A/m²", 2.5e8},   {"3e4 A/cm2", "A/m²", 3e8},
        {"90 deg", "deg", 90},          {"3.141592653589793 rad", "deg", 180},
        {"1e-8 ohm m", "Ω·m", 1e-8},
    };
    for (const conv& c : cases) {
        double v = -1;
        ASSERT_TRUE(convert_unit(c.text, c.si, v)) << c.text;
        EXPECT_LE(rel_diff(v, c.want), 1e-15) << c.text << " gave " << v;
    }
    double v = 0;
    for (const char* bad : {"12 mT", "12 parsec", "12", "mm", "inf mm", "12 MM"})
        EXPECT_FALSE(convert_unit(bad, "m", v)) << bad;
}

// Keys in any order with comments and units; missing keys take the row's
// documented default.
TEST(TomlConfig, NamedKeysUnitsAndDefaults) {
    enter_scratch_dir();
    write_text("x.toml",
               "# a thin film\n"
               "ncz = 1   # one cell thick\n"
               "Lz = \"1 um\"\n"
               "Bamax = '20 mT'\n"
               "Jc = 2.5e10\n"
               "f = 60\n");
    config c;
    read_toml_config("x.toml", c);
    EXPECT_EQ(c.ncz, 1);
    EXPECT_EQ(c.Lz, 1e-6);
    EXPECT_EQ(c.Bamax, 0.02);
    EXPECT_EQ(c.Jc, 2.5e10);
    EXPECT_EQ(c.f, 60.0);
    // Every other entry is its default, as documented in the table.
    config defaults;
    for (const config_entry& e : config_entries()) ASSERT_TRUE(parse_entry(e, e.def, defaults));
    for (const char* name : {"ncz", "Lz", "Bamax", "Jc", "f"}) {
        const config_entry& e = *find_entry(name);
        if (e.ip) defaults.*e.ip = c.*e.ip;
        else defaults.*e.dp = c.*e.dp;
    }
    EXPECT_EQ(differing_entries(c, defaults), "");
    EXPECT_TRUE(c.output == output_settings::lean()) << "no [output] table: the lean files";

    // The [output] table after the entry keys chooses the result files.
    write_text("y.toml", "ncz = 2\n[output]\nvtk = true\nsave_every = 5\ntext_fields = \"z\"\n");
    read_toml_config("y.toml", c);
    EXPECT_EQ(c.ncz, 2);
    EXPECT_TRUE(c.output.vtk);
    EXPECT_EQ(c.output.save_every, 5);
    EXPECT_EQ(c.output.fields, text_fields::z);
}

// Each bad file gives one line that names the file, and the key or the line
// and column of the fault.
TEST(TomlConfig, BadFilesGiveOneClearLine) {
    enter_scratch_dir();
    struct bad {
        const char* name;
        const char* text;
        std::vector<const char*> parts;  // each must appear in the message
    };
    const bad cases[] = {
        {"float_for_int", "ncxs = 12.5\n",
         {"x.toml: line 1: key \"ncxs\" (entry 6)", "a float (12.5)", "an integer"}},
        {"string_for_int", "ncy = \"12\"\n", {"x.toml: line 1", "\"ncy\"", "a string"}},
        {"bool_for_flag", "plane = true\n", {"x.toml: line 1", "\"plane\"", "a boolean", "0 or 1"}},
        {"string_unitless", "N = \"30\"\n", {"\"N\" (entry 49)", "a string (\"30\")"}},
        {"table_value", "\n[Lx]\nv = 1\n", {"x.toml: line 2: key \"Lx\"", "a table"}},
        {"array_value", "Lx = [1, 2]\n", {"x.toml: line 1: key \"Lx\"", "an array"}},
        {"unknown_key", "ncxs = 4\nBmax = 0.1\n",
         {"x.toml: line 2: unknown key \"Bmax\"; did you mean \"Bamax\"?"}},
        {"unknown_case", "lx = 0.01\n", {"unknown key \"lx\"; did you mean \"Lx\"?"}},
        {"unknown_far", "temperature = 77\n",
         {"x.toml: line 1: unknown key \"temperature\"; the keys are"}},
        {"unknown_unit", "Lx = \"12 parsec\"\n",
         {"x.toml: line 1: key \"Lx\"", "unknown unit \"parsec\"", "mm"}},
        {"wrong_dimension", "f = \"50 mT\"\n",
         {"x.toml: line 1: key \"f\" (entry 52)", "\"50 mT\"", "a magnetic flux density",
          "a frequency", "kHz"}},
        {"missing_unit", "Lx = \"12\"\n", {"key \"Lx\"", "without a unit"}},
        {"int_overflow", "ns = 3000000000\n", {"key \"ns\"", "from -2147483648"}},
        {"not_finite", "Jc = inf\n", {"key \"Jc\"", "a finite number"}},
        {"out_of_range", "ncxs = 0\n",
         {"x.toml: entry 6 (ncxs): read \"ncxs = 0\", expected a positive cell count"}},
        {"flag_out_of_range", "numA = 2\n",
         {"x.toml: entry 15 (numA): read \"numA = 2\", expected 0 or 1"}},
        {"unit_out_of_range", "Ec = \"-1 uV/cm\"\n",
         {"x.toml: entry 40 (Ec): read \"Ec = -1 uV/cm\""}},
        {"relation", "symm = 2\n",
         {"x.toml: entry 6 (ncxs): read \"ncxs = 12 (default)\"", "an odd number of cells"}},
        {"duplicate", "Lx = 0.01\nLy = 0.01\nLx = 0.02\n",
         {"x.toml:3:", "duplicate key in \"Lx = 0.02\""}},
        {"syntax", "Lx = 0.01\nLy = \n", {"x.toml:2:6: ", "expected value"}},
        {"output_vtk_int", "[output]\nvtk = 1\n",
         {"x.toml: line 2: key \"output.vtk\": expected true or false"}},
        {"output_every_negative", "[output]\nsave_every = -1\n",
         {"x.toml: line 2: key \"output.save_every\"", "1 or more"}},
        {"output_fields", "[output]\ntext_fields = \"xy\"\n",
         {"x.toml: line 2: key \"output.text_fields\"", "\"xyz\"", "\"none\""}},
        {"output_unknown", "[output]\nvtkk = true\n",
         {"x.toml: line 2: unknown key \"vtkk\" in the [output] table", "save_every"}},
        {"output_entry_after", "[output]\nvtk = true\nLx = 0.01\n",
         {"unknown key \"Lx\" in the [output] table", "come before the [output] table"}},
        {"output_top_level", "Lx = 0.01\nvtk = true\n",
         {"x.toml: line 2: key \"vtk\" belongs in the [output] table"}},
        // The parser itself must not see these: its white-space test of most
        // characters from U+00A1 to U+0499 is undefined behaviour.
        {"unquoted_unit", "Lx = 0.01 # a \"µm\" in a comment is fine\nthetaBa = 45°\n",
         {"x.toml:2:13: the character \"°\" outside a string or comment"}},
        // Control characters read are shown as \xNN, never sent to the terminal.
        {"control_in_string", "Lx = \"1\\u001b[2J mm\"\n",
         {"read \"1\\x1b[2J mm\": unknown unit \"\\x1b[2J mm\""}},
        {"control_in_line", "Lx = 0.01\nLx = 0.01\x01\n", {"duplicate key in \"Lx = 0.01\\x01\""}},
    };
    for (const bad& b : cases) {
        write_text("x.toml", b.text);
        const std::string msg = read_error("x.toml");
        ASSERT_FALSE(msg.empty()) << b.name << ": no error";
        EXPECT_EQ(msg.find('\n'), std::string::npos) << b.name << ": " << msg;
        for (const char* p : b.parts)
            EXPECT_NE(msg.find(p), std::string::npos)
                << b.name << ": \"" << p << "\" not in: " << msg;
    }
    EXPECT_EQ(read_error("absent.toml").rfind("absent.toml: cannot read the configuration", 0), 0u);
}

// Through the state: input("x.toml") reads by key (a ".toml" path), stops a
// bad file with a config_error and writes nothing, like the positional file.
TEST(TomlConfig, InputReadsTomlAndWritesNothingOnError) {
    enter_scratch_dir();
    write_text("data/loss.txt", "earlier results\n");
    write_text("x.toml", "Bamax = \"5 T\"\nnscx = -1\n");
    auto bad = std::make_unique<class_cube>();
    bad->ctx.con = console(std::cout, std::cerr, verbosity::quiet);
    try {
        bad->input("x.toml");
        ADD_FAILURE() << "no error";
    } catch (const config_error& e) {
        EXPECT_NE(std::string(e.what()).find("x.toml: entry 59 (nscx): read \"nscx = -1\""),
                  std::string::npos) << e.what();
    }
    EXPECT_EQ(read_file("data/loss.txt"), "earlier results\n");

    // A small accepted file: the entries given, the derived sizes from them.
    const input_file in;
    std::string toml;
    for (const config_entry& e : config_entries())
        toml += std::string(e.name) + " = " + in.get(e.name) + "\n";
    write_text("y.toml", toml);
    auto c = std::make_unique<class_cube>();
    c->ctx.con = console(std::cout, std::cerr, verbosity::quiet);
    c->input("y.toml");
    EXPECT_EQ(c->ncx, 4);
    EXPECT_EQ(c->nsurx, 5 * 3 * 2);
    EXPECT_EQ(c->Jc, 1e8);
}

// The writer keeps every bit: reals that need all 17 digits, tiny and huge
// magnitudes, -0.0, and the extreme ints read back identical.
TEST(TomlConfig, WriterRoundTripsEveryBit) {
    enter_scratch_dir();
    config c;
    for (const config_entry& e : config_entries()) {
        if (e.ip) {
            const int k = e.pos % 3;
            c.*e.ip = k == 0 ? INT32_MIN + e.pos : k == 1 ? INT32_MAX - e.pos : -e.pos;
        } else {
            c.*e.dp = (e.pos / 3.0 + 0.1) * std::pow(10.0, e.pos % 60 - 30) * (e.pos % 2 ? -1 : 1);
        }
    }
    c.Lx = -0.0;
    c.Ly = 5e-324;  // the smallest subnormal
    c.Lz = 1.7976931348623157e308;
    c.Bamax = 50;  // a whole real is written 50.0 and stays a real
    c.output = {true, 7, text_fields::none, false};
    write_text("w.toml", config_to_toml(c));
    config back;
    read_toml_config("w.toml", back);
    EXPECT_EQ(differing_entries(back, c), "");
    EXPECT_TRUE(back.output == c.output);
}

// config_to_toml of each example's input.txt reads back bit-identical, and
// the shipped input.toml is that text (SC3D_UPDATE_EXAMPLES=1 writes it).
TEST(TomlConfig, ExamplesRoundTripAndShipTheirTomlForm) {
    const char* update = std::getenv("SC3D_UPDATE_EXAMPLES");
    const std::string dir = enter_scratch_dir();
    for (const char* ex : k_examples) {
        const std::string base = std::string(SC3D_SOURCE_DIR) + "/examples/" + ex;
        config positional;
        read_config(base + "/input.txt", positional);
        const std::string toml = config_to_toml(positional);
        write_text(dir + "/rt.toml", toml);
        config back;
        read_config(dir + "/rt.toml", back);
        EXPECT_EQ(differing_entries(back, positional), "") << ex << ": entries differ";
        if (update && std::string(update) == "1") {
            write_text(base + "/input.toml", toml);
            continue;
        }
        EXPECT_EQ(read_file(base + "/input.toml"), toml)
            << ex << ": input.toml is stale; rewrite with SC3D_UPDATE_EXAMPLES=1";
        config shipped;
        read_config(base + "/input.toml", shipped);
        EXPECT_EQ(differing_entries(shipped, positional), "") << ex << ": entries differ";
    }
}
