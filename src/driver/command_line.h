// The command line: `sc3d [--reference] [--verbose] [--help]`, run in the
// directory that holds input.txt.
#pragma once

#include <stdexcept>
#include <string>

#include "driver/run_context.h"

// A command line that cannot be understood: usage on stderr, exit status 64.
struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct command_line {
    bool help = false;
    run_context context;
};

// Reads argv[1..argc-1]; throws usage_error for an unknown option or an
// argument where none is taken.
command_line parse_command_line(int argc, const char* const* argv);

// The usage text of --help.
std::string usage_text();
