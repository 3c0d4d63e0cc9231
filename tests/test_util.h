// Shared helpers of the tests: a configuration to start from, a scratch
// directory to run in, and file reading.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/config_table.h"

namespace sc3d_test {

// The 89 entries of input.txt, set and read by name through the entry table
// (grid/config_table.h). The defaults describe a 4 x 3 x 2 bulk block,
// 4 x 3 x 2 mm, constant Jc, sine field.
struct input_file {
    std::vector<std::string> label, value;

    input_file() : label(k_config_entries), value(k_config_entries) {
        static const char* const def[][2] = {
            {"Lx", "0.004"},      {"Llx", "0"},        {"Ly", "0.003"},      {"Lz", "0.002"},
            {"matrix_mode", "0"}, {"ncxs", "4"},       {"ncxl", "0"},        {"ncy", "3"},
            {"ncz", "2"},         {"ntapes", "1"},     {"nczt", "1"},        {"unused12", "0"},
            {"dtape", "1e-6"},    {"dgap", "1e-6"},    {"numA", "0"},        {"tolA", "0.01"},
            {"Bamax", "0.01"},    {"Bamax2", "0"},     {"Bamode", "0"},      {"plane", "0"},
            {"Ismax", "0"},       {"xplane", "0.002"}, {"yplane", "0.0015"}, {"zplane", "0.003"},
            {"Lxp", "0.004"},     {"Lyp", "0.003"},    {"Lzp", "0.001"},     {"ncxp", "2"},
            {"ncyp", "2"},        {"nczp", "1"},       {"phiBa", "0"},       {"thetaBa", "0"},
            {"thetaBa2", "0"},    {"mesh", "1"},       {"rel", "1"},         {"nBdep", "0"},
            {"nJcth", "1"},       {"nJcB", "1"},       {"symm", "1"},        {"Ec", "1e-4"},
            {"Jc", "1e8"},        {"Jol", "0"},        {"cellvar", "0"},     {"rhoff", "1e-8"},
            {"lrho", "1"},        {"Jcpa", "1e8"},     {"Jcpe", "1e8"},      {"B0", "0.1"},
            {"N", "30"},          {"Nl", "1"},         {"alpha", "1"},       {"f", "50"},
            {"f2", "50"},         {"ns", "20"},        {"step", "5"},        {"tolJ", "0.01"},
            {"shape", "0"},       {"threads", "1"},    {"nscx", "2"},        {"nscy", "2"},
            {"nscz", "2"},        {"shiftx1", "1"},    {"shiftx2", "1"},     {"shifty1", "1"},
            {"shifty2", "1"},     {"shiftz1", "1"},    {"shiftz2", "1"},     {"multipole", "0"},
            {"nscxe", "2"},       {"nscye", "2"},      {"nscze", "2"},       {"nnear", "1"},
            {"magnet", "0"},      {"magmove", "1"},    {"Br", "1"},          {"Lmag", "0.01"},
            {"Dmag", "0.01"},     {"nloops", "10"},    {"xm1", "0.02"},      {"xm2", "-0.02"},
            {"Rm", "0.05"},       {"xm0", "0.002"},    {"gapm", "0.002"},    {"angm0", "0"},
            {"nmag", "1"},        {"magarr", "1"},     {"dym", "0"},         {"unused88", "0"},
            {"magrot", "0"}};
        static_assert(sizeof(def) / sizeof(def[0]) == k_config_entries, "one default per entry");
        for (const config_entry& e : config_entries()) label[e.pos - 1] = e.name;
        for (const auto& d : def) set(d[0], d[1]);
        for (size_t i = 0; i < value.size(); ++i)
            if (value[i].empty()) throw std::logic_error("input_file: no default for " + label[i]);
    }
    // Sets the entry called `name` (as in the README table).
    input_file& set(const std::string& name, const std::string& v) {
        value[position(name) - 1] = v;
        return *this;
    }
    const std::string& get(const std::string& name) const { return value[position(name) - 1]; }
    void write(const std::string& path) const {
        std::ofstream out(path);
        for (size_t i = 0; i < value.size(); ++i) out << label[i] << "\t" << value[i] << "\n";
    }
    // 1-based position of the entry called `name`; throws for an unknown name.
    static int position(const std::string& name) {
        const config_entry* e = find_entry(name);
        if (!e) throw std::invalid_argument("input_file: no entry named \"" + name + "\"");
        return e->pos;
    }
};

// The entries of a positional file of 89 "label value" lines without
// comments, such as an example's input.txt; the labels are the table's names.
inline input_file input_from(const std::string& path) {
    std::ifstream f(path);
    input_file in;
    std::string label;
    for (size_t i = 0; i < in.value.size(); ++i)
        if (!(f >> label >> in.value[i]))
            throw std::runtime_error("input_from: " + path + " holds fewer than 89 entries");
    return in;
}

// Scratch directories made by enter_scratch_dir() and not yet removed. The
// listener of test_main.cpp removes them when the test that made them ends.
inline std::vector<std::string>& scratch_dirs() {
    static std::vector<std::string> dirs;
    return dirs;
}

// Creates a fresh scratch directory with an empty data/ inside, makes it the
// working directory and returns its path. It lies in $TMPDIR (/tmp when
// unset) and goes away after the test, unless SC3D_KEEP_SCRATCH=1.
inline std::string enter_scratch_dir() {
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/sc3d_test_XXXXXX";
    if (!mkdtemp(&tmpl[0])) throw std::runtime_error("mkdtemp failed: " + tmpl);
    const std::string dir = tmpl;
    scratch_dirs().push_back(dir);
    mkdir((dir + "/data").c_str(), 0777);
    if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed: " + dir);
    return dir;
}

// Parameter names of the tests: GoogleTest accepts letters, digits and '_'
// only, so every other character of `text` becomes '_'.
inline std::string param_name(std::string text) {
    for (char& ch : text)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return text;
}

// A number as part of a parameter name: 0.5 -> "0p5", -2 -> "m2",
// 1e+08 -> "1e08".
inline std::string param_name(double v) {
    std::ostringstream s;
    s << v;
    std::string n;
    for (char ch : s.str())
        if (ch != '+') n += ch == '.' ? 'p' : ch == '-' ? 'm' : ch;
    return n;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    return lines;
}

// Relative difference, falling back to the absolute one where b is 0.
inline double rel_diff(double a, double b) {
    return b == 0 ? std::fabs(a) : std::fabs(a - b) / std::fabs(b);
}

}  // namespace sc3d_test

namespace sc3d_test {

// Largest |a_i - b_i| relative to the largest |b_i| (absolute where b is 0).
inline double worst_rel(const std::vector<double>& a, const std::vector<double>& b) {
    double num = 0, den = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        num = std::max(num, std::fabs(a[i] - b[i]));
        den = std::max(den, std::fabs(b[i]));
    }
    return den == 0 ? num : num / den;
}

}  // namespace sc3d_test
