// Running the sc3d executable in a scratch directory.
#pragma once

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "test_util.h"

namespace sc3d_test {

struct run_result {
    int status;       // exit status of sc3d
    std::string out;  // console output
    std::string err;  // standard error
    // The run's record: data/console.log (or that of the --output folder),
    // or the console output where there is none (--reference, --check).
    std::string record;
};

// The folder after --output in `args`, or "data".
inline std::string data_dir_of(const std::string& args) {
    const std::string opt = "--output ";
    const size_t p = args.find(opt);
    if (p == std::string::npos) return "data";
    const size_t b = p + opt.size();
    return args.substr(b, args.find(' ', b) - b);
}

// Runs sc3d with the command-line arguments `args` in the current directory
// (input.txt must be there).
inline run_result run_sc3d(const std::string& args = "") {
    const std::string cmd =
        std::string(SC3D_BINARY) + (args.empty() ? "" : " " + args) + " > console.txt 2> stderr.txt";
    const int rc = std::system(cmd.c_str());
    run_result r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = read_file("console.txt");
    r.err = read_file("stderr.txt");
    const std::string log = data_dir_of(args) + "/console.log";
    const bool logged = args.find("--reference") == std::string::npos &&
                        std::ifstream(log).good();
    r.record = logged ? read_file(log) : r.out;
    return r;
}

// Writes `in` as input.txt into a fresh scratch directory and runs sc3d there.
inline run_result run_case(const input_file& in, std::string* dir = nullptr,
                           const std::string& args = "") {
    std::string d = enter_scratch_dir();
    if (dir) *dir = d;
    in.write("input.txt");
    return run_sc3d(args);
}

// The value after `label` on the last console line that starts with it.
inline double console_value(const std::string& out, const std::string& label) {
    const size_t p = out.rfind("\n" + label);
    if (p == std::string::npos) return std::nan("");
    return std::strtod(out.c_str() + p + 1 + label.size(), nullptr);
}

// The number after "`key`: " in the summary text at `path`; NaN without it.
inline double summary_number(const std::string& path, const std::string& key) {
    const std::string text = "\n" + read_file(path);
    const size_t p = text.find("\n" + key + ": ");
    return p == std::string::npos ? std::nan("")
                                  : std::strtod(text.c_str() + p + key.size() + 3, nullptr);
}

}  // namespace sc3d_test
