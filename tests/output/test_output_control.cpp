// Which result files a run writes, and at which steps: --save-every K writes
// the per-step field files at every K-th step and the last, --no-text-fields
// leaves out output3Dx/y (=all also output3Dz), an [output] table does the
// same from a TOML file, and the command line overrides it. The steps that
// are written are those of a run that writes every step, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "output/vtk_files.h"
#include "run_util.h"

using namespace sc3d_test;

namespace {

// `text` without the step blocks whose step is not in `steps`: the lines
// before the first "#step: " label, then the kept blocks (the label is the
// step minus one). A file without labels is kept whole.
std::string keep_steps(const std::string& text, const std::set<int>& steps) {
    std::string out;
    bool keep = true;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t e = text.find('\n', p);
        e = e == std::string::npos ? text.size() : e + 1;
        const std::string line = text.substr(p, e - p);
        if (line.rfind("#step: ", 0) == 0) keep = steps.count(std::stoi(line.substr(7)) + 1) > 0;
        if (keep) out += line;
        p = e;
    }
    return out;
}

std::vector<std::string> data_files(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `in` once writing every step and once with `args` (and the [output]
// table `toml` when not empty, through the TOML form of `in`); every file of
// the second run must be that of the first cut to `saved` steps, or empty
// for the orderings in `dropped`. The summary holds wall times: not compared.
void expect_thinned(const input_file& in, const std::string& args, const std::string& toml,
                    const std::set<int>& saved, const std::set<std::string>& dropped) {
    std::string full;
    ASSERT_EQ(run_case(in, &full).status, 0);
    const std::string thin = enter_scratch_dir();
    in.write("input.txt");
    run_result r;
    if (toml.empty()) {
        r = run_sc3d(args);
    } else {
        const std::string converted = run_sc3d("--convert input.txt").out;
        std::ofstream(thin + "/case.toml") << converted << "\n[output]\n" << toml;
        r = run_sc3d(args + " case.toml");
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> names = data_files(full + "/data");
    EXPECT_EQ(data_files(thin + "/data"), names);
    for (const std::string& name : names) {
        if (name.rfind("summary.", 0) == 0 || name == "console.log") continue;  // timings
        const std::string a = read_file(full + "/data/" + name);
        const std::string b = read_file(thin + "/data/" + name);
        EXPECT_EQ(b, dropped.count(name) ? "" : keep_steps(a, saved)) << args << ": " << name;
    }
}

}  // namespace

// A bulk with the observation box and the multipole scheme (sector.txt
// holds the last step), and a film passed by a magnet (Flux_Pump.txt keeps a
// row per step, Flux_Pump_Accu comes at the last step), through the command
// line and through an [output] table that the command line partly overrides.
TEST(OutputControl, SavedStepsAreThoseOfAFullRun) {
    const std::set<std::string> xy = {"output3Dx.txt", "output3Dy.txt"};
    const std::set<std::string> xyz = {"output3Dx.txt", "output3Dy.txt", "output3Dz.txt"};
    input_file bulk;
    bulk.set("step", "7").set("plane", "1").set("multipole", "1");
    expect_thinned(bulk, "--save-every 3 --no-text-fields", "", {3, 6, 7}, xy);
    input_file film;
    film.set("step", "4").set("ncz", "1").set("nscz", "1").set("Lz", "1e-6").set("magnet", "1");
    expect_thinned(film, "--save-every 2 --no-text-fields=all", "", {2, 4}, xyz);
    // The one-line-per-edge and per-surface files follow text_fields: only
    // "all" writes them.
    std::set<std::string> none = xyz;
    for (const char* f : {"edgesX.txt", "edgesY.txt", "edgesZ.txt", "surfaces_X.txt",
                          "surfaces_Y.txt", "surfaces_Z.txt", "output_Jx.txt", "output_Jy.txt",
                          "output_Jz.txt", "output_dTx.txt", "output_dTy.txt", "output_dTz.txt"})
        none.insert(f);
    expect_thinned(bulk, "--save-every 3", "save_every = 2\ntext_fields = \"none\"\n", {3, 6, 7},
                   none);
    expect_thinned(bulk, "", "save_every = 100\ntext_fields = \"all\"\n", {7}, {});
    // Without those settings a TOML run is lean: output3Dz and the
    // cross-sections of the last step, the geometry of nodes and cells.
    std::set<std::string> lean = none;
    lean.erase("output3Dz.txt");
    expect_thinned(bulk, "", "vtk = false\n", {7}, lean);
}

// The measure on a smaller grid: 25 steps of 8 x 8 x 4 cells with
// --save-every 5 --no-text-fields write under 15 % of the bytes of today's
// files (11.7 % here; 11.1 % for 30 x 30 x 10 cells, see the README).
TEST(OutputControl, ThinnedRunWritesUnderAShareOfTheBytes) {
    input_file in;
    in.set("ncxs", "8").set("ncy", "8").set("ncz", "4").set("Lx", "0.008").set("Ly", "0.008");
    in.set("Lz", "0.004").set("step", "25");
    auto bytes = [](const std::string& dir) {
        std::uintmax_t n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir + "/data"))
            if (e.is_regular_file()) n += e.file_size();
        return n;
    };
    std::string full, thin;
    ASSERT_EQ(run_case(in, &full).status, 0);
    ASSERT_EQ(run_case(in, &thin, "--save-every 5 --no-text-fields").status, 0);
    const double share = static_cast<double>(bytes(thin)) / static_cast<double>(bytes(full));
    EXPECT_LT(share, 0.15) << bytes(thin) << " of " << bytes(full) << " bytes";
}

// The collection a resumed run goes on with: what write_pvd writes,
// read_pvd reads back, times to every bit.
TEST(OutputControl, CollectionReadsBack) {
    enter_scratch_dir();
    const std::vector<pvd_entry> entries = {{0.1 / 3, 0, "sample", "sample_000005.vtr", 5},
                                            {0.1 / 3, 1, "box", "box_000005.vtr", 5},
                                            {1e-300, 0, "sample", "sample_000010.vtr", 10}};
    write_pvd("run.pvd", entries);
    const std::vector<pvd_entry> back = read_pvd("run.pvd");
    ASSERT_EQ(back.size(), entries.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].time, entries[i].time);
        EXPECT_EQ(back[i].part, entries[i].part);
        EXPECT_EQ(back[i].name, entries[i].name);
        EXPECT_EQ(back[i].file, entries[i].file);
        EXPECT_EQ(back[i].step, entries[i].step);
    }
    EXPECT_FALSE(std::filesystem::exists("run.pvd.tmp"));
    EXPECT_TRUE(read_pvd("absent.pvd").empty());
}
