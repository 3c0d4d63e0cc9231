// The library entry point: simulations in one process give the files and
// figures of the command line, each its own, and a run without a result
// folder writes nothing.
#include <gtest/gtest.h>

#include <dirent.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "grid/records.h"
#include "driver/simulation.h"
#include "run_util.h"

using namespace sc3d_test;

namespace {

// Two cases that differ in grid, sample and excitation: the default
// 4 x 3 x 2 block in a sine field, and a 5 x 4 x 1 film open at y = 0 and
// y = Ly carrying a transport current, on two threads.
input_file field_case() { return input_file().set("step", "6"); }
input_file current_case() {
    return input_file()
        .set("step", "6")
        .set("shape", "5")
        .set("ncxs", "5")
        .set("ncy", "4")
        .set("ncz", "1")
        .set("Bamax", "0")
        .set("Ismax", "2")
        .set("threads", "2");
}

// The files of `dir` with their contents; the summary and the console's
// record left out (their wall times and peak memory differ from run to run;
// a plain console keeps no record).
std::map<std::string, std::string> files_of(const std::string& dir) {
    std::map<std::string, std::string> files;
    DIR* d = opendir(dir.c_str());
    if (!d) return files;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == ".." || n.rfind("summary.", 0) == 0 || n == "console.log") continue;
        files[n] = read_file(dir + "/" + n);
    }
    closedir(d);
    return files;
}

// The scratch directory `dir` holds its empty data/ alone.
bool nothing_written(const std::string& dir) {
    const auto top = files_of(dir);
    return top.size() == 1 && top.count("data") && files_of(dir + "/data").empty();
}

// The files of each case run alone by the command line, in dir/data.
std::string alone(const input_file& in) {
    std::string dir;
    const run_result r = run_case(in, &dir);
    EXPECT_EQ(r.status, 0) << r.err;
    return dir;
}

struct quiet_setup {
    std::ostringstream out, err;
    simulation_setup make(const std::string& data_dir, bool files) {
        simulation_setup s;
        s.ctx.con = console(out, err, verbosity::quiet);
        s.ctx.data_dir = data_dir;
        s.ctx.write_files = files;
        return s;
    }
};

std::string summary_value(const simulation& sim, const std::string& key) {
    for (const auto& f : sim.summary())
        if (f.first == key) return f.second;
    return "missing " + key;
}

}  // namespace

TEST(Simulation, TwoCasesSteppedAlternatelyWriteTheFilesOfEachRunAlone) {
    const std::string a_dir = alone(field_case()), b_dir = alone(current_case());
    const std::string dir = enter_scratch_dir();
    field_case().write("a.txt");
    current_case().write("b.txt");
    quiet_setup qa, qb;
    simulation a(config_source::file("a.txt"), qa.make("a", true));
    simulation b(config_source::file("b.txt"), qb.make("b", true));
    while (!a.done() || !b.done()) {
        if (!a.done()) a.step();
        if (!b.done()) b.step();
    }
    for (const auto& [want, got] : {std::pair{a_dir, std::string("a")}, {b_dir, "b"}}) {
        const auto w = files_of(want + "/data"), g = files_of(dir + "/" + got);
        ASSERT_FALSE(w.empty());
        EXPECT_EQ(w.size(), g.size()) << got;
        for (const auto& [name, text] : w) {
            const auto it = g.find(name);
            EXPECT_TRUE(it != g.end() && it->second == text) << got << ": " << name;
        }
    }
    EXPECT_EQ(a.status(), "finished");
    EXPECT_EQ(a.current_step(), 6);
}

TEST(Simulation, WithoutAResultFolderNothingIsWrittenAndTheFiguresAreTheFiles) {
    const std::string want = alone(current_case());
    const std::string dir = enter_scratch_dir();
    quiet_setup q;
    struct counter : simulation_observer {
        std::string seen;
        void on_start(const simulation& s) override { seen += "start " + std::to_string(s.current_step()); }
        void on_step(const simulation& s) override { seen += " " + std::to_string(s.current_step()); }
        void on_finish(const simulation& s) override { seen += " " + s.status(); }
    } told;
    simulation_setup setup = q.make("data", false);
    setup.observer = &told;
    simulation sim(config_source::memory("case.txt", read_file(want + "/input.txt")), setup);
    EXPECT_EQ(sim.run(), 0);
    EXPECT_EQ(told.seen, "start 0 1 2 3 4 5 6 finished");
    EXPECT_TRUE(nothing_written(dir));
    // The JSON numbers are the shortest that read back: equal texts, equal bits.
    const std::string json = read_file(want + "/data/summary.json");
    for (const char* key : {"loss inductive Qi [J/m]", "loss total Qt [J]", "peak magnetisation [A/m]",
                            "steps done", "configuration digest"})
        EXPECT_NE(json.find("\"" + std::string(key) + "\": " + summary_value(sim, key)),
                  std::string::npos)
            << key;
    // loss.txt: the opening row 0 and one row per step, 17 columns.
    ASSERT_EQ(sim.losses().size(), 7u);
    EXPECT_EQ(sim.losses()[6].size(), 17u);
    EXPECT_EQ(sim.losses()[6][0], 6);
    const cell_fields f = sim.fields();
    EXPECT_EQ(f.J.size(), 3u * 5 * 4 * 1);
    EXPECT_EQ(f.ncx, 5);
}

TEST(Simulation, ABadEntryInTextIsAConfigErrorNamingIt) {
    const std::string dir = enter_scratch_dir();
    quiet_setup q;
    try {
        simulation sim(config_source::memory("case.toml", "Bamax = \"20 mK\"\n"), q.make("data", false));
        FAIL() << "no error";
    } catch (const config_error& e) {
        EXPECT_NE(std::string(e.what()).find("Bamax"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("case.toml"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(nothing_written(dir));
}
