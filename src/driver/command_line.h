// The command line: `sc3d [options] [RUN_DIR | CONFIG_FILE]`. Without a
// positional argument the run reads input.txt in the working directory and
// writes its results under data/.
#pragma once

#include <stdexcept>
#include <string>

#include "grid/run_context.h"

// A command line that cannot be understood: usage on stderr, exit status 64.
struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct command_line {
    bool help = false;
    bool version = false;
    bool check = false;  // read and check the configuration, print its sizes, write nothing
    std::string convert;  // a configuration to write as TOML on stdout ("" for none)
    bool templates = false;     // --template given: write a template (or the list) on stdout
    std::string template_name;  // its name; "" or "list" for the list
    run_context context;
};

// Reads argv[1..argc-1]; throws usage_error for an unknown option, a missing
// or bad value, or more than one positional argument. A positional argument
// that names a directory is a run directory (DIR/input.txt, results in
// DIR/data); anything else is taken as the configuration file itself, so a
// path that does not exist fails when the configuration is read (status 2).
command_line parse_command_line(int argc, const char* const* argv);

// The usage text of --help.
std::string usage_text();

// The command that continues the run of `ctx` from its checkpoint, as a
// shell would take it: sc3d --resume with the run directory or
// configuration, and the options that the resumed run must repeat.
std::string resume_command(const run_context& ctx);
