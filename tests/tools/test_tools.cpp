// tools/sc3d-plot and tools/sc3d-sweep, run on /usr/bin/python3 over small
// runs of the executable.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "run_util.h"

using namespace sc3d_test;

namespace {

const std::string k_python = "/usr/bin/python3 ";
const std::string k_tools = std::string(SC3D_SOURCE_DIR) + "/tools/";

// Runs a command in the working directory: its exit status, stdout, stderr.
run_result run_tool(const std::string& command) {
    const int rc = std::system((command + " > tool_out.txt 2> tool_err.txt").c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_file("tool_out.txt"),
            read_file("tool_err.txt")};
}

// Width and height of a PNG from its IHDR chunk; 0 x 0 when the file is not one.
std::pair<uint32_t, uint32_t> png_size(const std::string& path) {
    const std::string b = read_file(path);
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

struct plot_case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> set;
    std::string args;
    std::vector<std::string> pngs;  // written; the others of k_all_pngs are skipped
};

const std::vector<std::string> k_all_pngs = {"loss-power.png", "magnetisation.png",
                                             "current-map.png", "current-profile.png",
                                             "flux-pump.png"};

void PrintTo(const plot_case& c, std::ostream* os) { *os << c.what; }

// The plane case reaches step 11, where loss.txt gains a second header naming
// six more columns and repeats row 10: the columns must still be found by name.
const plot_case k_plot_cases[] = {
    {"field_with_observation_box",
     {{"plane", "1"}, {"step", "12"}, {"ncz", "3"}},
     "--step 7 --layer 2",
     {"loss-power.png", "magnetisation.png", "current-map.png", "current-profile.png"}},
    {"flux_pump",
     {{"Bamax", "0"}, {"magnet", "1"}, {"magmove", "2"}, {"Rm", "0.01"}, {"gapm", "0.0005"},
      {"angm0", "160"}, {"ncz", "1"}, {"Lz", "1e-6"}, {"nscz", "1"}, {"step", "4"}},
     "--map abs",
     {"loss-power.png", "current-map.png", "current-profile.png", "flux-pump.png"}},
};

// The loss plot of a transport run shows the inductive power beside E.J and
// states the cycle loss; the profile plot names the step of every line.
TEST(PlotTool, LabelsTheLossToQuoteAndTheProfileSteps) {
    input_file in;
    in.set("Lx", "0.004").set("Ly", "0.004").set("Lz", "1e-6").set("ncz", "1").set("nscz", "1");
    in.set("shape", "5").set("Jc", "1e10").set("Bamax", "0").set("Ismax", "20").set("step", "26");
    in.set("tolJ", "0.01");
    ASSERT_EQ(run_case(in).status, 0);
    std::ofstream("labels.py")
        << "import importlib.machinery, importlib.util, types\n"
        << "import matplotlib\nmatplotlib.use('Agg')\nimport matplotlib.pyplot as plt\n"
        << "l = importlib.machinery.SourceFileLoader('sp', '" << k_tools << "sc3d-plot')\n"
        << "sp = importlib.util.module_from_spec(importlib.util.spec_from_loader('sp', l))\n"
        << "l.exec_module(sp)\n"
        << "par = sp.read_par('data')\n"
        << "ax = sp.plot_loss_power(plt, 'data', par).axes[0]\n"
        << "print('title|' + ax.get_title())\n"
        << "for t in ax.get_legend().get_texts(): print('loss|' + t.get_text())\n"
        << "args = types.SimpleNamespace(step=None, layer=None)\n"
        << "ax = sp.plot_current_profile(plt, 'data', par, args)[0].axes[0]\n"
        << "for t in ax.get_legend().get_texts(): print('profile|' + t.get_text())\n";
    const run_result r = run_tool(k_python + "labels.py");
    ASSERT_EQ(r.status, 0) << r.err;
    const double q = summary_number("data/summary.txt", "loss inductive Qi [J/m]");
    char title[80];
    std::snprintf(title, sizeof title, "title|Loss power; AC loss per cycle %.4g J/m\n", q);
    EXPECT_NE(r.out.find(title), std::string::npos) << title << r.out;
    EXPECT_NE(r.out.find("loss|from the inductive field (the loss to quote)\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("loss|E·J, all cells\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("profile|step 26 (chosen)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("profile|step 1\n"), std::string::npos) << r.out;
}

class PlotTool : public testing::TestWithParam<plot_case> {};

TEST_P(PlotTool, WritesEveryPlotOfTheRun) {
    input_file in;
    for (const auto& kv : GetParam().set) in.set(kv.first, kv.second);
    const run_result run = run_case(in);
    ASSERT_EQ(run.status, 0) << run.err;
    const run_result r = run_tool(k_python + k_tools + "sc3d-plot . --out plots " + GetParam().args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& png : k_all_pngs) {
        const bool wanted = std::count(GetParam().pngs.begin(), GetParam().pngs.end(), png) > 0;
        const auto size = png_size("plots/" + png);
        if (wanted) {
            EXPECT_EQ(size, std::make_pair(640u, 480u)) << png;  // 6.4 x 4.8 in at 100 dpi
        } else {
            EXPECT_EQ(read_file("plots/" + png), "") << png << " written";
            EXPECT_NE(r.out.find(png + ": skipped"), std::string::npos) << r.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, PlotTool, testing::ValuesIn(k_plot_cases),
                         [](const testing::TestParamInfo<plot_case>& i) { return i.param.what; });

TEST(PlotToolErrors, AStepThatWasNotSavedIsOneLineAndStatus1) {
    input_file in;
    ASSERT_EQ(run_case(in).status, 0);
    const run_result r = run_tool(k_python + k_tools + "sc3d-plot . --step 99");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no block of step 99; saved steps 1 to 5"), std::string::npos) << r.err;
}

// The "key": value lines of a summary.json, the value as written.
std::map<std::string, std::string> summary_fields(const std::string& path) {
    std::map<std::string, std::string> f;
    const std::regex line("^  \"(.+)\": (.*?),?$");
    std::smatch m;
    for (const std::string& l : read_lines(path))
        if (std::regex_match(l, m, line)) f[m[1]] = m[2];
    return f;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(s);
    while (std::getline(in, cell, sep)) out.push_back(cell);
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}

// A JSON value against its CSV cell: numbers as the same double, strings
// unquoted, arrays with their items joined by spaces, null as empty.
bool same_value(const std::string& json, const std::string& cell) {
    if (json == "null") return cell.empty();
    if (json.front() == '"') return json.substr(1, json.size() - 2) == cell;
    if (json.front() == '[') {
        const std::string items = std::regex_replace(json.substr(1, json.size() - 2),
                                                     std::regex(", "), " ");
        return items == cell;
    }
    return std::strtod(json.c_str(), nullptr) == std::strtod(cell.c_str(), nullptr) &&
           !cell.empty();
}

TEST(SweepTool, CollectsThreeCasesIntoOneCsvAndResumes) {
    input_file in;
    in.set("step", "3");
    run_case(in);  // the scratch folder, with input.txt
    const std::string sweep = k_python + k_tools + "sc3d-sweep input.txt --set Bamax=5mT:15mT:3 " +
                              "--jobs 3 --out sweep --sc3d " + SC3D_BINARY;
    const run_result r = run_tool(sweep);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_GT(png_size("sweep/sweep.png").first, 0u);

    const std::vector<std::string> lines = read_lines("sweep/sweep.csv");
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<std::string> head = split(lines[0], ',');
    const char* dirs[] = {"01-Bamax-5mT", "02-Bamax-10mT", "03-Bamax-15mT"};
    const double tesla[] = {0.005, 0.01, 0.015};
    for (int c = 0; c < 3; ++c) {
        const std::vector<std::string> row = split(lines[c + 1], ',');
        ASSERT_EQ(row.size(), head.size()) << lines[c + 1];
        EXPECT_EQ(row[0], dirs[c]);
        EXPECT_EQ(std::strtod(row[2].c_str(), nullptr), tesla[c]);
        const std::string dir = std::string("sweep/") + dirs[c];
        EXPECT_NE(read_file(dir + "/input.toml").find("\nBamax = \"" + row[1].substr(0, row[1].size() - 2) + " mT\""),
                  std::string::npos);
        const auto summary = summary_fields(dir + "/data/summary.json");
        ASSERT_EQ(summary.size() + 4, head.size());
        for (size_t k = 4; k < head.size(); ++k) {
            ASSERT_TRUE(summary.count(head[k])) << head[k];
            EXPECT_TRUE(same_value(summary.at(head[k]), row[k]))
                << dirs[c] << " " << head[k] << ": summary " << summary.at(head[k]) << ", csv "
                << row[k];
        }
    }

    // Run again: every case is finished, none runs, the summaries stay.
    const std::string before = read_file("sweep/02-Bamax-10mT/data/summary.json");
    const run_result again = run_tool(sweep);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("0 of 3 cases to run"), std::string::npos) << again.out;
    EXPECT_EQ(read_file("sweep/02-Bamax-10mT/data/summary.json"), before);
}

TEST(SweepTool, AFailedCaseIsReportedWithStatus1) {
    input_file in;
    in.set("step", "2");
    run_case(in);
    // ns = 0 is refused by sc3d: both cases fail, the sweep says so.
    const run_result r = run_tool(k_python + k_tools + "sc3d-sweep input.txt --set ns=0,0 " +
                                  "--out sweep --sc3d " + SC3D_BINARY);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("01-ns-0: sc3d failed (exit 2)"), std::string::npos) << r.err;
}

// Run from the folder above the cases as a user does: a relative --sc3d path
// is that of the working directory; the case that fails is named, left out
// of the plot, and the others are plotted.
TEST(SweepTool, RelativePathsAndAFailedCaseLeftOut) {
    input_file in;
    in.set("step", "2");
    run_case(in);
    ASSERT_EQ(std::system(("mkdir -p bin && ln -s " + std::string(SC3D_BINARY) + " bin/sc3d").c_str()), 0);
    const run_result r = run_tool(k_python + k_tools +
                                  "sc3d-sweep input.txt --set Jc=1e10,-1 --out sweep --sc3d bin/sc3d");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("01-Jc-1e+10: finished"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("02-Jc--1: sc3d failed (exit 2), see "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("left out of the plot"), std::string::npos) << r.err;
    EXPECT_GT(png_size("sweep/sweep.png").first, 0u);
}

// The sweep's plot of a transport current: Im/Ic on x, log axes once the
// values span more than a decade. Ic = Jc Lx Lz = 1e10 x 4 mm x 1 um = 40 A.
TEST(SweepTool, TransportSweepPlotsImOverIcOnLogAxes) {
    input_file in;
    in.set("Lx", "0.004").set("Ly", "0.004").set("Lz", "1e-6").set("ncz", "1").set("nscz", "1");
    in.set("shape", "5").set("Jc", "1e10").set("Bamax", "0").set("Ismax", "20");
    enter_scratch_dir();
    in.write("input.txt");
    std::ofstream("axes.py")
        << "import importlib.machinery, importlib.util, os\n"
        << "l = importlib.machinery.SourceFileLoader('sw', '" << k_tools << "sc3d-sweep')\n"
        << "sw = importlib.util.module_from_spec(importlib.util.spec_from_loader('sw', l))\n"
        << "l.exec_module(sw)\n"
        << "cfg = sw.si_config('" << SC3D_BINARY << "', 'input.txt')\n"
        << "class C: pass\n"
        << "cases = []\n"
        << "for i, a in enumerate([2.0, 20.0, 38.0]):\n"
        << "    c = C(); c.number = a; c.dir = str(i)\n"
        << "    c.summary = {'loss inductive Qi [J/m]': 1e-7 * a ** 3, 'loss total Qt [J/m]': 1e-7 * a ** 3,\n"
        << "                 'loss magnetisation loop Qm [J/m]': 0, 'loss window covered': 'yes'}\n"
        << "    cases.append(c)\n"
        << "os.makedirs('out', exist_ok=True)\n"
        << "ax = sw.plot(cases, 'Ismax', 'A', 1.0, lambda c: cfg, False, 'out').axes[0]\n"
        << "print(ax.get_xlabel() + '|' + ax.get_xscale() + '|' + ax.get_yscale() + '|' +\n"
        << "      repr(min(ax.lines[0].get_xdata())))\n";
    const run_result r = run_tool(k_python + "axes.py");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Im/Ic (Ic = 40 A)|log|log|0.05"), std::string::npos) << r.out;
}

// The closed-form loss per cycle that the sweep overlays, for a configuration:
// which form applies and its value.
struct closed_case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> set;
    const char* form;  // "none" where no closed form applies
    double q;          // expected loss per cycle [J, or J/m with shape 5]
    double tol;        // relative
};

void PrintTo(const closed_case& c, std::ostream* os) { *os << c.what; }

const closed_case k_closed_cases[] = {
    // Ic = 40 A, x = Bm/Bd = 1: (mu0 Ic^2/pi)(2 ln cosh 1 - tanh 1) = 6.78195e-5 J/m
    // over Ly = 40 mm; the 6 digits given.
    {"strip_in_field",
     {{"Lx", "0.004"}, {"Ly", "0.04"}, {"Lz", "1e-6"}, {"ncz", "1"}, {"nscz", "1"},
      {"Jc", "1e10"}, {"Bamax", "0.004"}},
     "Brandt-Indenbom strip", 6.78195e-5 * 0.04, 1e-5},
    // F = 0.5: (mu0 Ic^2/pi)((1-F)ln(1-F) + (1+F)ln(1+F) - F^2) = 7.43944e-6 J/m.
    {"periodic_tape_with_current",
     {{"Lx", "0.004"}, {"Ly", "0.004"}, {"Lz", "1e-6"}, {"ncz", "1"}, {"nscz", "1"},
      {"shape", "5"}, {"Jc", "1e10"}, {"Bamax", "0"}, {"Ismax", "20"}},
     "Norris strip", 7.43944e-6, 1e-5},
    // Slab 1 mm thick across x, field along z at the full penetration Hm = Hp =
    // Jc a: (2/3) mu0 Hp^2 over the volume 1e-7 m^3 = 2.09440e-4 J.
    {"slab",
     {{"Lx", "0.001"}, {"Ly", "0.01"}, {"Lz", "0.01"}, {"Jc", "1e8"},
      {"Bamax", "0.06283185307179587"}},
     "Bean slab", 2.09440e-4, 1e-5},
    // At Hm = 160 Hd the loop of a thin disk is nearly the rectangle 2 Hm x 2 ms,
    // ms = pi a^3 d Jc / 3: 4 mu0 Hm ms = 0.1309 J; the rounded corners take
    // about 0.7 %, so 1 % holds it to the right prefactor.
    {"thin_disk",
     {{"Lx", "0.01"}, {"Ly", "0.01"}, {"Lz", "1e-4"}, {"ncz", "1"}, {"nscz", "1"},
      {"shape", "2"}, {"Jol", "100"}, {"Jc", "1e8"}, {"Bamax", "1.00530964914873"}},
     "Clem-Sanchez thin disk", 4 * 1.00530964914873 * 3.141592653589793 * 1.25e-7 * 1e-4 * 1e8 / 3,
     0.01},
    {"bulk_block", {{"Bamax", "0.01"}}, "none", 0, 0},
    {"strip_with_a_linear_stripe",
     {{"Lx", "0.004"}, {"Ly", "0.04"}, {"Lz", "1e-6"}, {"ncz", "1"}, {"nscz", "1"},
      {"ncxs", "4"}, {"ncxl", "1"}, {"Jol", "100"}},
     "none", 0, 0},
};

class SweepClosedForm : public testing::TestWithParam<closed_case> {};

TEST_P(SweepClosedForm, AppliesWhereItShould) {
    const closed_case& k = GetParam();
    input_file in;
    for (const auto& kv : k.set) in.set(kv.first, kv.second);
    enter_scratch_dir();
    in.write("input.txt");
    std::ofstream("closed.py")
        << "import importlib.machinery, importlib.util\n"
        << "l = importlib.machinery.SourceFileLoader('sw', '" << k_tools << "sc3d-sweep')\n"
        << "sw = importlib.util.module_from_spec(importlib.util.spec_from_loader('sw', l))\n"
        << "l.exec_module(sw)\n"
        << "cfg = sw.si_config('" << SC3D_BINARY << "', 'input.txt')\n"
        << "f = sw.closed_form(cfg)\n"
        << "print(f[0] + '|' + repr(f[1](cfg)) if f else 'none|0')\n";
    const run_result r = run_tool(k_python + "closed.py");
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t bar = r.out.find('|');
    ASSERT_NE(bar, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(0, bar), k.form);
    if (k.q > 0) EXPECT_LT(rel_diff(std::strtod(r.out.c_str() + bar + 1, nullptr), k.q), k.tol);
}

INSTANTIATE_TEST_SUITE_P(Table, SweepClosedForm, testing::ValuesIn(k_closed_cases),
                         [](const testing::TestParamInfo<closed_case>& i) { return i.param.what; });

}  // namespace
