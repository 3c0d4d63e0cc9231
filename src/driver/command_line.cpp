/*
 * Turns argv into a command_line value, or throws usage_error with a message for the user. CLI11
 * writes the option values straight into that value and into a short-lived parser object;
 * parse_command_line then rewords CLI11's exceptions and makes the checks CLI11 was not asked to
 * make. The order of those checks decides which complaint wins, and a request for help or the
 * version returns before them. Filling the run context comes last, and there the file system is
 * consulted to tell a run directory from a configuration file.
 */
#include "driver/command_line.h"

#include "driver/templates.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <iostream>

namespace {

// The options of sc3d, bound to `cl` and to the values below; the usage text
// is written by hand in usage_text().
struct parser {
    CLI::App app{"", "sc3d"};
    std::string where, output;
    int threads = 0;
    bool quiet = false, verbose = false;

    // CLI11 keeps references to these members and to `cl`, so both must stay at the same address
    // until parse() has returned.
    explicit parser(command_line& cl) {
        app.set_help_flag();  // --help is a flag of ours: main prints the usage
        app.allow_extras();   // unknown options and extra arguments get our own line
        app.add_flag("-h,--help", cl.help);
        app.add_flag("--version", cl.version);
        app.add_flag("--reference", cl.context.options.reference);
        app.add_option("--threads", threads);
        app.add_option("--output", output);
        app.add_flag("--check", cl.check);
        app.add_flag("--quiet", quiet);
        app.add_flag("--verbose", verbose);
        app.add_option("--convert", cl.convert);
        // Zero or one value: a bare --template is accepted, and count() later tells it from an
        // absent one.
        app.add_option("--template", cl.template_name)->expected(0, 1);
        app.add_option("where", where);
    }
};

bool is_directory(const std::string& path) {
    // A failed stat counts as "not a directory", so a missing path is treated as a configuration
    // file.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The arguments CLI11 left over: an unknown option or a second positional one.
void refuse_extras(const std::vector<std::string>& extra) {
    if (extra.empty()) return;
    const std::string& a = extra.front();
    // A lone "-" is too short to be an option and is reported as an argument.
    if (a.size() > 1 && a[0] == '-') throw usage_error("unknown option " + a);
    throw usage_error("unexpected argument " + a +
                      ": at most one RUN_DIR or CONFIG_FILE is taken");
}

// The context of the parsed options: console level, files and threads.
void fill_context(const parser& p, run_context& ctx) {
    // count() separates an explicit `--threads 0`, refused here, from an absent option, which
    // passes on as 0.
    if (p.app.count("--threads") && p.threads < 1)
        throw usage_error("--threads " + std::to_string(p.threads) +
                          ": expected a thread count of 1 or more");
    if (p.quiet && p.verbose) throw usage_error("--quiet and --verbose exclude each other");
    ctx.options.threads = p.threads;
    const verbosity level = p.quiet     ? verbosity::quiet
                            : p.verbose ? verbosity::verbose
                                        : verbosity::normal;
    ctx.con = console(std::cout, std::cerr, level);
    if (!p.where.empty()) {
        // For "runs/a" this gives runs/a/input.txt and runs/a/data; a file leaves data_dir at its
        // default.
        if (is_directory(p.where)) {
            ctx.config_path = p.where + "/input.txt";
            ctx.data_dir = p.where + "/data";
        } else {
            ctx.config_path = p.where;
        }
    }
    // Comes after the positional argument so that --output replaces RUN_DIR/data.
    if (p.app.count("--output")) {
        if (p.output.empty()) throw usage_error("--output: expected a folder name");
        ctx.data_dir = p.output;
    }
}

}  // namespace

std::string usage_text() {
    // CLI11's own help is switched off, so a new option needs its line added here by hand.
    return "usage: sc3d [options] [RUN_DIR | CONFIG_FILE]\n"
           "Runs the case of input.txt in the working directory (or in RUN_DIR, or of\n"
           "CONFIG_FILE); results go to data/ there (RUN_DIR/data for a RUN_DIR).\n"
           "  --reference  use the reference method (the sums and estimators that\n"
           "               reproduce the examples' result files bit for bit)\n"
           "  --threads N  threads of the parallel loops, in place of the `threads`\n"
           "               entry (N >= 1; results do not depend on it)\n"
           "  --output DIR write the results into DIR (created with its parents)\n"
           "  --check      read and check the configuration, print its sizes and a\n"
           "               rough memory and time estimate; write nothing\n"
           "  --quiet      print only warnings, errors and the closing loss figures\n"
           "  --verbose    also echo every configuration entry as read\n"
           "  --convert F  write the configuration file F as named-key TOML on stdout\n"
           "  --template S write a commented TOML configuration for the sample kind S\n"
           "               on stdout; --template list (or no S) lists the kinds\n"
           "  --version    print the version and the commit, and exit\n"
           "  --help       print this text and exit\n";
}

command_line parse_command_line(int argc, const char* const* argv) {
    command_line cl;
    parser p(cl);
    try {
        // The two specific exception types derive from ParseError, so their handlers must stand
        // before the general one.
        p.app.parse(argc, argv);
    } catch (const CLI::ArgumentMismatch& e) {
        // "--threads: 1 required N missing", or an option given twice
        const std::string what = e.what();
        if (what.find("missing") == std::string::npos) throw usage_error(what);
        // Keeps the text before the colon, giving "missing value for --threads"; without a colon
        // the whole text is kept.
        throw usage_error("missing value for " + what.substr(0, what.find(':')));
    } catch (const CLI::ConversionError& e) {
        throw usage_error(std::string(e.what()) + ": expected a whole number");
    } catch (const CLI::ParseError& e) {
        throw usage_error(e.what());
    }
    // `--help --bogus` therefore succeeds, since unknown options are not refused until
    // refuse_extras.
    if (cl.help || cl.version) return cl;
    // An empty name means "no conversion" in command_line, so an explicit empty value has to be
    // refused here.
    if (p.app.count("--convert") && cl.convert.empty())
        throw usage_error("--convert: expected the configuration file to convert");
    refuse_extras(p.app.remaining());
    if (p.app.count("--template")) {
        cl.templates = true;
        if (!cl.template_name.empty() && cl.template_name != "list" &&
            !find_template(cl.template_name))
            throw usage_error("--template " + cl.template_name + ": expected list or one of " +
                              template_names());
    }
    fill_context(p, cl.context);
    return cl;
}
