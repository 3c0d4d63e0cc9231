// The run summary (data/summary.txt and summary.json), the progress lines on
// stderr, and result_writers, which forwards to several writers.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/class_cube.h"
#include "output/progress_writer.h"
#include "output/result_writers.h"
#include "output/run_steps.h"
#include "output/summary_writer.h"
#include "run_util.h"

namespace {

using namespace sc3d_test;

// A minimal JSON reader for the summary's shape: one object whose values
// are strings, numbers, null or flat arrays of numbers. Each value is kept
// as its text (strings unescaped). Throws on anything else, so a malformed
// file fails the test.
struct json_object {
    std::vector<std::string> keys;
    std::map<std::string, std::string> values;
};

struct json_reader {
    const std::string& s;
    size_t p = 0;

    void space() {
        while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
    }
    void expect(char ch) {
        space();
        if (p >= s.size() || s[p] != ch)
            throw std::runtime_error(std::string("expected '") + ch + "' at " + std::to_string(p));
        ++p;
    }
    std::string string() {
        expect('"');
        std::string out;
        while (p < s.size() && s[p] != '"') {
            char ch = s[p++];
            if (static_cast<unsigned char>(ch) < 0x20) throw std::runtime_error("raw control char");
            if (ch == '\\') {
                const char e = s.at(p++);
                if (e == 'u') {
                    out += static_cast<char>(std::stoi(s.substr(p, 4), nullptr, 16));
                    p += 4;
                    continue;
                }
                ch = e == 'n' ? '\n' : e == 't' ? '\t' : e;
            }
            out += ch;
        }
        expect('"');
        return out;
    }
    std::string scalar() {
        space();
        if (s.compare(p, 4, "null") == 0) {
            p += 4;
            return "null";
        }
        char* end = nullptr;
        std::strtod(s.c_str() + p, &end);
        const size_t n = static_cast<size_t>(end - (s.c_str() + p));
        if (n == 0) throw std::runtime_error("no value at " + std::to_string(p));
        p += n;
        return s.substr(p - n, n);
    }
    std::string value() {
        space();
        if (s[p] == '"') return string();
        if (s[p] != '[') return scalar();
        expect('[');
        std::string out;
        for (;;) {
            out += scalar();
            space();
            if (s[p] == ']') break;
            expect(',');
            out += " ";
        }
        expect(']');
        return out;
    }
    json_object object() {
        json_object o;
        expect('{');
        for (;;) {
            const std::string k = string();
            expect(':');
            if (!o.values.emplace(k, value()).second) throw std::runtime_error("repeated " + k);
            o.keys.push_back(k);
            space();
            if (s[p] == '}') break;
            expect(',');
        }
        expect('}');
        space();
        if (p != s.size()) throw std::runtime_error("text after the object");
        return o;
    }
};

// summary.txt as keys in file order and their values.
json_object read_summary_txt() {
    json_object o;
    for (const std::string& l : read_lines("data/summary.txt")) {
        const size_t colon = l.find(": ");
        if (colon == std::string::npos) throw std::runtime_error("no \": \" in " + l);
        o.keys.push_back(l.substr(0, colon));
        o.values[o.keys.back()] = l.substr(colon + 2);
    }
    return o;
}

// The default 4 x 3 x 2 block over 26 steps of 20 a period: the loss window
// (steps 5 to 25) is covered. Its shifts of 1 and 1 make the sector groups
// coincide along every axis, which the run warns about.
input_file covering_run() { return input_file().set("step", "26"); }

TEST(Summary, FilesAgreeWithTheConsoleAndEachOther) {
    const run_result r = run_case(covering_run());
    ASSERT_EQ(r.status, 0) << r.err;
    const json_object txt = read_summary_txt();
    const std::string json_text = read_file("data/summary.json");
    json_object json;
    ASSERT_NO_THROW(json = json_reader{json_text}.object()) << json_text;
    EXPECT_EQ(txt.keys, json.keys);

    for (const char* k : {"status", "configuration digest", "grid", "cells", "threads", "method",
                          "steps done", "steps total", "loss window [s]", "loss window covered",
                          "peak magnetisation [A/m]", "wall time [s]", "peak memory [MiB]",
                          "warnings"})
        EXPECT_EQ(txt.values.count(k), 1u) << k;
    EXPECT_EQ(txt.values.at("status"), "finished");
    EXPECT_EQ(txt.values.at("grid"), "4 3 2");
    EXPECT_EQ(json.values.at("grid"), "4 3 2");
    EXPECT_EQ(txt.values.at("cells"), "24");
    EXPECT_EQ(txt.values.at("steps done"), "26");
    EXPECT_EQ(txt.values.at("steps total"), "26");
    EXPECT_EQ(txt.values.at("loss window covered"), "yes");
    EXPECT_EQ(txt.values.at("method"), "FFT sums");
    EXPECT_EQ(json.values.at("configuration digest").size(), 16u);

    // The summary's figures and the console's, both of 6 significant
    // digits, are the same text; the JSON's full digits round to them, so
    // they differ by at most half a unit of the 6th digit.
    const struct {
        const char* key;
        const char* console;
    } losses[] = {
        {"loss inductive Qi [J]", "Total Loss from the inductive field: "},
        {"loss total Qt [J]", "Total Loss: "},
        {"loss linear Ql [J]", "Linear Loss: "},
        {"loss superconducting Qs [J]", "Superconducting Loss: "},
        {"loss first half of loop Qm2 [J]", "Total loss from first half of magnetization loop: "},
        {"loss magnetisation loop Qm [J]", "Total Loss from entire magnetization loop: "},
    };
    for (const auto& l : losses) {
        const double con = console_value(r.record, l.console);
        ASSERT_FALSE(std::isnan(con)) << l.console;
        EXPECT_EQ(std::stod(txt.values.at(l.key)), con) << l.key;
        EXPECT_LE(rel_diff(std::stod(json.values.at(l.key)), con), 5e-6) << l.key;
    }
    EXPECT_GT(std::stod(txt.values.at("loss total Qt [J]")), 0);
    // Per unit volume: the volume of the 4 x 3 x 2 mm block.
    EXPECT_LE(rel_diff(std::stod(json.values.at("loss total Qt [J/m^3]")),
                       std::stod(json.values.at("loss total Qt [J]")) / 24e-9),
              1e-12);  // one division apart
    EXPECT_EQ(txt.values.count("loss total Qt [J/m]"), 0u);  // shape 5 only
    EXPECT_GT(std::stod(txt.values.at("peak magnetisation [A/m]")), 0);

    // The wall time runs from the start of the process; its phases add up
    // to it (the JSON's full digits; "other" is the remainder, never
    // negative), and without a resume the whole run is this part.
    double phases = 0;
    for (const char* k : {"wall time set-up [s]", "wall time sector sweeps [s]",
                          "wall time fields and losses [s]", "wall time result files [s]",
                          "wall time other [s]"}) {
        const double v = std::stod(json.values.at(k));
        EXPECT_GE(v, 0) << k;
        phases += v;
    }
    const double wall = std::stod(json.values.at("wall time [s]"));
    EXPECT_NEAR(phases, wall, 1e-9 * wall);
    EXPECT_GT(std::stod(json.values.at("wall time set-up [s]")), 0);
    EXPECT_EQ(std::stod(json.values.at("wall time whole run [s]")), wall);

    // Every warning the run gave is counted.
    size_t warned = 0;
    for (size_t p = r.err.find("warning:"); p != std::string::npos;
         p = r.err.find("warning:", p + 1))
        ++warned;
    EXPECT_GE(warned, 3u) << r.err;  // coinciding sector groups along x, y and z at least
    EXPECT_EQ(txt.values.at("warnings"), std::to_string(warned)) << r.err;
}

std::map<std::string, std::string> text_fields(const summary_writer& w, const class_cube& c) {
    std::map<std::string, std::string> m;
    for (const summary_writer::field& f : w.fields(run_view_of(c), "running")) m[f.key] = f.text;
    return m;
}

// A hand-set state: 20 steps a period of 0.02 s, 30 steps, shape 5 of
// length Ly = 0.5 m and volume 4 m^3.
TEST(Summary, WindowAndScaledLosses) {
    auto c = std::make_unique<class_cube>();
    c->shape = 5;
    c->sw.shape = sample_shape::open_block;
    c->Ly = 0.5;
    c->vtotal = 4;
    c->Qt = 2;
    c->T = 0.02;
    c->dt = 0.001;
    c->step = 30;
    summary_writer w;
    EXPECT_EQ(text_fields(w, *c).at("steps done"), "0");  // before the first step
    const struct {
        int it;
        const char* done;
        const char* covered;
    } cases[] = {{5, "5", "no"}, {6, "6", "partly"}, {25, "25", "yes"}, {31, "30", "yes"}};
    for (const auto& k : cases) {
        c->it = k.it;  // 31: the loop has ended
        const auto f = text_fields(w, *c);
        EXPECT_EQ(f.at("steps done"), k.done) << k.it;
        EXPECT_EQ(f.at("loss window covered"), k.covered) << k.it;
    }
    {
        // 75 steps of a 60-step period (the periodic-tape template): dt it / T
        // rounds to just under 1.25, and the window is covered.
        c->dt = 0.02 / 60;
        c->step = c->it = 75;
        EXPECT_EQ(text_fields(w, *c).at("loss window covered"), "yes");
        c->dt = 0.001;
        c->step = 30;
    }
    const auto f = text_fields(w, *c);
    EXPECT_EQ(f.at("steps total"), "30");
    EXPECT_EQ(f.at("loss window [s]"), "0.005 to 0.025");
    EXPECT_EQ(f.at("loss total Qt [J/m]"), "4");
    EXPECT_EQ(f.at("loss total Qt [J/m^3]"), "0.5");
    EXPECT_EQ(f.at("method"), "not chosen yet");
}

// Not a terminal: one line per step, counted from the first step of the
// run, which for the pulse waveform is a quarter period in.
TEST(Progress, OneLinePerStepOnStderr) {
    const struct {
        const char* Bamode;
        int first, last;
    } cases[] = {{"0", 1, 4}, {"1", 6, 8}};
    for (const auto& k : cases) {
        input_file in;
        in.set("Bamode", k.Bamode).set("Bamax2", "0.01").set("step", std::to_string(k.last));
        const run_result r = run_case(in);
        ASSERT_EQ(r.status, 0) << r.err;
        // The default block's coinciding sector groups add warning lines.
        std::vector<std::string> lines;
        std::istringstream err(r.err);
        for (std::string l; std::getline(err, l);)
            if (l.rfind("sc3d: warning: ", 0) != 0) lines.push_back(l);
        const int n = k.last - k.first + 1;
        ASSERT_EQ(lines.size(), static_cast<size_t>(n)) << r.err;
        for (int s = 1; s <= n; ++s) {
            const std::string head =
                "step " + std::to_string(s) + "/" + std::to_string(n) + "  t = ";
            EXPECT_EQ(lines[s - 1].rfind(head, 0), 0u) << lines[s - 1];
            EXPECT_NE(lines[s - 1].find("  levels "), std::string::npos);
            EXPECT_NE(lines[s - 1].find("  iterations "), std::string::npos);
            EXPECT_NE(lines[s - 1].find(" J  elapsed "), std::string::npos);
        }
        EXPECT_NE(lines.back().find("left \u2248 0.0 s"), std::string::npos) << lines.back();
    }
}

// The writers count steps by the loop's own rule.
TEST(RunSteps, FirstStepAsTheTimeLoop) {
    for (int mode : {0, 1, 2})
        for (int ns : {4, 7, 20, 41}) {
            auto c = std::make_unique<class_mcube>();
            c->Bamode = mode;
            c->sw.wave = static_cast<waveform>(mode);
            c->ns = ns;
            c->step = 50;
            EXPECT_EQ(run_first_step(run_view_of(*c)), c->first_step()) << mode << " " << ns;
            EXPECT_EQ(run_total_steps(run_view_of(*c)), 50 - c->first_step() + 1);
        }
}

TEST(Summary, JsonStringEscapes) {
    EXPECT_EQ(json_string("FFT sums"), "\"FFT sums\"");
    EXPECT_EQ(json_string("a\"b\\c\nd\te\x01"), "\"a\\\"b\\\\c\\nd\\te\\u0001\"");
    const std::string text = "{\"k\": " + json_string("x\"\\\n\x1f") + "}";
    EXPECT_EQ(json_reader{text}.object().values.at("k"), "x\"\\\n\x1f");
}

TEST(Summary, DigestTellsConfigurationsApart) {
    auto a = std::make_unique<class_cube>();
    auto b = std::make_unique<class_cube>();
    EXPECT_EQ(config_digest(*a), config_digest(*b));
    b->magrot = 1;  // the last entry
    EXPECT_NE(config_digest(*a), config_digest(*b));
    b->magrot = 0;
    b->Lx = 1e-17;  // a small real
    EXPECT_NE(config_digest(*a), config_digest(*b));
    // Both digests leave out the thread count alone: two runs with the same
    // results carry the same digest.
    b->Lx = a->Lx;
    b->threads = a->threads + 3;
    EXPECT_EQ(config_digest(*a), config_digest(*b));
    EXPECT_EQ(results_digest(*a), results_digest(*b));
    b->N = a->N + 1;
    EXPECT_NE(results_digest(*a), results_digest(*b));
}

// Records every call it gets into a shared log.
struct recording_writer : result_writer {
    std::vector<std::string>* log;
    std::string name;
    recording_writer(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void begin_run(const run_view&, bool resumed) override {
        log->push_back(name + (resumed ? " resume" : " begin"));
    }
    void write_step(const step_view& s) override {
        log->push_back(name + " step " + std::to_string(s.it));
    }
    void end_run(const run_view&) override { log->push_back(name + " end"); }
    void stop_run(const run_view&, bool step_written, const std::string& why) override {
        log->push_back(name + " stop " + (step_written ? "after " : "in ") + why);
    }
};

TEST(ResultWriters, ForwardsEveryCallInOrder) {
    std::vector<std::string> log;
    result_writers all;
    all.add(std::make_unique<recording_writer>(&log, "a"));
    all.add(std::make_unique<recording_writer>(&log, "b"));
    auto c = std::make_unique<class_cube>();
    all.begin_run(run_view_of(*c), true);
    c->it = 7;
    all.write_step(view_of(run_view_of(*c)));
    all.end_run(run_view_of(*c));
    all.stop_run(run_view_of(*c), true, "x");
    const std::vector<std::string> want = {"a resume",     "b resume",    "a step 7",
                                           "b step 7",     "a end",       "b end",
                                           "a stop after x", "b stop after x"};
    EXPECT_EQ(log, want);
}

}  // namespace
