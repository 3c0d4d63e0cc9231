#include "driver/command_line.h"

#include <iostream>

std::string usage_text() {
    return "usage: sc3d [--reference] [--verbose] [--help]\n"
           "Runs the case of input.txt in the working directory; results go to data/.\n"
           "  --reference  use the reference method (the sums and estimators that\n"
           "               reproduce the examples' result files bit for bit)\n"
           "  --verbose    also echo every configuration entry as read\n"
           "  --help       print this text and exit\n";
}

command_line parse_command_line(int argc, const char* const* argv) {
    command_line cl;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--help" || arg == "-h")
            cl.help = true;
        else if (arg == "--reference")
            cl.context.options.reference = true;
        else if (arg == "--verbose")
            cl.context.con = console(std::cout, std::cerr, verbosity::verbose);
        else if (!arg.empty() && arg[0] == '-')
            throw usage_error("unknown option " + arg);
        else
            throw usage_error("unexpected argument " + arg + " (the case is read from input.txt)");
    }
    return cl;
}
