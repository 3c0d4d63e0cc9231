/*
 * Turns argv into a command_line and, in the other direction, a run's context back into a shell
 * command that resumes it. The parser binds some options straight to the command_line and holds
 * the rest as raw values. These reach the run_context only through fill_context, which checks
 * ranges and combinations first. CLI11's own exceptions become usage_error, so a caller has one
 * type to catch for a command line that cannot be understood. The path rules of fill_context and
 * resume_command mirror each other: a change in how a positional argument sets the configuration
 * and data paths needs the matching change in the other.
 */
#include "driver/command_line.h"

#include "driver/cores.h"
#include "driver/templates.h"
#include "solver/level_iteration.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>

namespace {

// The largest rank count --check --ranks tells the memory for.
constexpr int k_max_ranks = 1 << 20;

// The options of sc3d, bound to `cl` and to the values below; the usage text
// is written by hand in usage_text().
struct parser {
    CLI::App app{"", "sc3d"};
    std::string where, output;
    // 0 marks a thread or rank count that was not given. The checkpoint interval starts from the
    // default of run_options instead, so fill_context can copy it without asking whether the
    // option was there.
    int threads = 0, ranks = 0, every = run_options{}.checkpoint_every;
    bool quiet = false, verbose = false, log = false;
    bool vtk = false;
    int save_every = 0;
    std::string no_text_fields;  // "xy" for the bare flag, or the value after '='

    // CLI11 keeps references to the bound variables and writes them during parse, so `cl` must
    // outlive the parser. A variable whose option is absent keeps its initial value.
    explicit parser(command_line& cl) {
        // Has to precede the add_flag below: a new CLI::App already owns -h,--help, and adding the
        // name a second time throws.
        app.set_help_flag();  // --help is a flag of ours: main prints the usage
        app.allow_extras();   // unknown options and extra arguments get our own line
        app.add_flag("-h,--help", cl.help);
        app.add_flag("--version", cl.version);
        app.add_flag("--reference", cl.context.options.reference);
        app.add_option("--threads", threads);
        app.add_option("--ranks", ranks);
        app.add_option("--level-iteration", cl.context.options.level_iteration);
        app.add_option("--output", output);
        app.add_flag("--check", cl.check);
        app.add_flag("--quiet", quiet);
        app.add_flag("--verbose", verbose);
        app.add_flag("--log", log);
        app.add_option("--convert", cl.convert);
        // The name may be left out, but unlike --no-text-fields a following argument is taken as
        // its value: `--template list` sets the name, not the run directory.
        app.add_option("--template", cl.template_name)->expected(0, 1);
        app.add_flag("--resume", cl.context.options.resume);
        app.add_option("--checkpoint-every", every);
        app.add_flag("--vtk", vtk);
        app.add_option("--save-every", save_every);
        // A flag with an optional "=all": a bare flag never takes the next
        // argument (the run directory) as its value.
        app.add_flag("--no-text-fields{xy}", no_text_fields);
        app.add_option("where", where);
    }
};

bool is_directory(const std::string& path) {
    struct stat st;
    // `st` is read only after stat succeeded. A path that does not exist gives false and so counts
    // as a configuration file; a symbolic link to a directory counts as the directory.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The arguments CLI11 left over: an unknown option or a second positional one.
void refuse_extras(const std::vector<std::string>& extra) {
    if (extra.empty()) return;
    const std::string& a = extra.front();
    // A lone "-" is reported as an argument, not as an option. Only the first leftover is named.
    if (a.size() > 1 && a[0] == '-') throw usage_error("unknown option " + a);
    throw usage_error("unexpected argument " + a +
                      ": at most one RUN_DIR or CONFIG_FILE is taken");
}

// The result-file options that were given.
void fill_output_options(const parser& p, run_options& o) {
    // count() tells "not given" from a given value, so the defaults in run_options stay in force
    // for absent options.
    if (p.app.count("--vtk")) o.vtk = p.vtk;
    if (p.app.count("--save-every")) {
        // Tested only when the option is given, since the initial 0 would fail the test itself.
        if (p.save_every < 1)
            throw usage_error("--save-every " + std::to_string(p.save_every) +
                              ": expected a step interval of 1 or more");
        o.save_every = p.save_every;
    }
    if (p.app.count("--no-text-fields")) {
        if (p.no_text_fields != "xy" && p.no_text_fields != "all")
            throw usage_error("--no-text-fields=" + p.no_text_fields +
                              ": expected --no-text-fields (drops output3Dx/y) or "
                              "--no-text-fields=all (also output3Dz)");
        // The bare flag arrives as "xy" and keeps the z file only; "all" keeps none of the three.
        o.fields = p.no_text_fields == "all" ? text_fields::none : text_fields::z;
    }
}

// The context of the parsed options: console level, files and threads.
void fill_context(const parser& p, run_context& ctx) {
    // An explicit --threads 0 is refused, while the 0 of an absent option passes and is stored as
    // it is.
    if (p.app.count("--threads") && (p.threads < 1 || p.threads > k_max_threads))
        throw usage_error("--threads " + std::to_string(p.threads) +
                          ": expected a thread count from 1 to " + std::to_string(k_max_threads));
    if (p.app.count("--ranks") && (p.ranks < 1 || p.ranks > k_max_ranks))
        throw usage_error("--ranks " + std::to_string(p.ranks) + ": expected a rank count from 1 to " +
                          std::to_string(k_max_ranks));
    // Comes after the range test, so --ranks 0 without --check gets the message about the range.
    if (p.app.count("--ranks") && !p.app.count("--check"))
        throw usage_error("--ranks " + std::to_string(p.ranks) +
                          ": expected with --check only (a run takes its ranks from mpirun -np)");
    ctx.options.ranks = p.ranks;
    if (p.quiet && p.verbose) throw usage_error("--quiet and --verbose exclude each other");
    if (p.every < 0)
        throw usage_error("--checkpoint-every " + std::to_string(p.every) +
                          ": expected a step count of 0 (only when stopped) or more");
    // The parser stored the name unchecked, so it is looked up here, with or without the option:
    // the default must be a listed name too. The message spells the names out and has to follow
    // the list.
    const std::vector<std::string> methods = level_iteration_names();
    if (std::find(methods.begin(), methods.end(), ctx.options.level_iteration) == methods.end())
        throw usage_error("--level-iteration " + ctx.options.level_iteration +
                          ": expected sweeps, extrapolate, anderson, multilevel or conjugate");
    ctx.options.checkpoint_every = p.every;
    // Giving the option turns the seconds setting to 0 even when K equals the default, which is
    // why count() is asked and not the value.
    if (p.app.count("--checkpoint-every")) ctx.options.checkpoint_seconds = 0;
    ctx.options.threads = p.threads;
    fill_output_options(p, ctx.options);
    const verbosity level = p.quiet     ? verbosity::quiet
                            : p.verbose ? verbosity::verbose
                                        : verbosity::normal;
    // With this and the --verbose test above, a quiet console is never asked to print the log as
    // well.
    if (p.quiet && p.log) throw usage_error("--quiet and --log exclude each other");
    // The reference method prints its record as it always has; any other run
    // keeps it in data/console.log and prints a header, the progress and the
    // results.
    if (ctx.options.reference)
        ctx.con = console(std::cout, std::cerr, level);
    else
        ctx.con = console::with_log(std::cout, std::cerr, level, p.log || p.verbose);
    // A directory sets both paths: `case` gives case/input.txt and case/data. A file sets only the
    // configuration, so its results stay in the default data folder, not beside the file.
    if (!p.where.empty()) {
        if (is_directory(p.where)) {
            ctx.config_path = p.where + "/input.txt";
            ctx.data_dir = p.where + "/data";
        } else {
            ctx.config_path = p.where;
        }
    }
    // Must follow the positional argument, so that --output wins over RUN_DIR/data.
    if (p.app.count("--output")) {
        if (p.output.empty()) throw usage_error("--output: expected a folder name");
        ctx.data_dir = p.output;
    }
}

}  // namespace

// Ranges, defaults and method names are repeated here as plain text; a change to the parser or to
// the checks in fill_context has to be carried over by hand.
std::string usage_text() {
    return "usage: sc3d [options] [RUN_DIR | CONFIG_FILE]\n"
           "Runs the case of input.txt in the working directory (or in RUN_DIR, or of\n"
           "CONFIG_FILE); results go to data/ there (RUN_DIR/data for a RUN_DIR).\n"
           "  --reference  use the reference method (the sums and estimators that\n"
           "               reproduce the examples' result files bit for bit); the\n"
           "               console prints the full record as it comes, no log file\n"
           "  --threads N  threads of the parallel loops, in place of the `threads`\n"
           "               entry (1 to 1024, at most one per available core; results\n"
           "               do not depend on it)\n"
           "  --level-iteration M\n"
           "               the iteration of a refinement level: sweeps (the sector\n"
           "               sweeps, default), extrapolate, anderson or multilevel\n"
           "               (sweeps with a move that lowers the functional), conjugate\n"
           "               (sweeps with the functional minimised over all of dT\n"
           "               between them; fastest on large grids)\n"
           "  --output DIR write the results into DIR (created with its parents)\n"
           "  --check      read and check the configuration, print its sizes and a\n"
           "               rough memory and time estimate; write nothing\n"
           "  --ranks N    with --check: the memory per rank of a run on N MPI ranks\n"
           "               (under mpirun, -np's count is taken)\n"
           "  --quiet      print only warnings, errors and the closing results block\n"
           "  --log        also print the run's full record (data/console.log: the\n"
           "               set-up echo, every step's iterations and loss lines)\n"
           "  --verbose    as --log, and also echo every configuration entry as read\n"
           "  --convert F  write the configuration file F as named-key TOML on stdout\n"
           "  --template S write a commented TOML configuration for the sample kind S\n"
           "               on stdout; --template list (or no S) lists the kinds\n"
           "  --resume     continue the run from data/checkpoint.bin after the step it\n"
           "               holds (refused when the configuration changed)\n"
           "  --checkpoint-every K\n"
           "               write data/checkpoint.bin after every K-th step (default 10;\n"
           "               0: only when SIGINT or SIGTERM stops the run)\n"
           "  --vtk        also write a VTK grid per saved step and a .pvd collection\n"
           "               (data/vtk/run.pvd) for ParaView\n"
           "  --save-every K\n"
           "               write the field files (and VTK grids) every K steps and at\n"
           "               the last; loss.txt and the summary keep every step\n"
           "  --no-text-fields[=all]\n"
           "               leave out output3Dx/y (with =all also output3Dz)\n"
           "  --version    print the version and the commit, and exit\n"
           "  --help       print this text and exit\n";
}

command_line parse_command_line(int argc, const char* const* argv) {
    command_line cl;
    parser p(cl);
    try {
        p.app.parse(argc, argv);
    } catch (const CLI::ArgumentMismatch& e) {
        // "--threads: 1 required N missing", or an option given twice
        const std::string what = e.what();
        // Other mismatches, such as a repeated option, keep CLI11's wording. For a missing value
        // only the part before the colon is used: "--threads".
        if (what.find("missing") == std::string::npos) throw usage_error(what);
        throw usage_error("missing value for " + what.substr(0, what.find(':')));
    } catch (const CLI::ConversionError& e) {
        throw usage_error(std::string(e.what()) + ": expected a whole number");
    } catch (const CLI::ParseError& e) {
        // Must stay the last handler: the two exception types above derive from ParseError and
        // would be caught here first.
        throw usage_error(e.what());
    }
    // Returns before the leftovers and ranges are checked, so --help works beside an unknown
    // option. A value that fails to convert has already thrown by now.
    if (cl.help || cl.version) return cl;
    // An empty string in `convert` means no conversion, so an empty file name would otherwise pass
    // unnoticed.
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
    // Runs for --template and --convert too, so a bad run option is refused there as well.
    fill_context(p, cl.context);
    return cl;
}

namespace {

// `s` quoted for a POSIX shell where it needs it.
std::string shell_word(const std::string& s) {
    // A list of harmless characters: whatever is not in it, a space or "~" for example, causes
    // quoting. The empty string is quoted too, or it would vanish from the command.
    const bool plain = !s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                         "0123456789_-./+:=@%,") ==
                                         std::string::npos;
    if (plain) return s;
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and reopens it: it's becomes 'it'\''s'.
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

}  // namespace

std::string resume_command(const run_context& ctx) {
    // A default context to compare with: settings equal to it are left out of the command.
    const run_context plain;
    std::string cmd = "sc3d --resume";
    if (ctx.options.reference) cmd += " --reference";
    if (ctx.options.level_iteration != plain.options.level_iteration)
        cmd += " --level-iteration " + ctx.options.level_iteration;
    if (ctx.options.checkpoint_every != plain.options.checkpoint_every)
        cmd += " --checkpoint-every " + std::to_string(ctx.options.checkpoint_every);
    const std::string suffix = "/input.txt";
    const std::string& cfg = ctx.config_path;
    // The strict > keeps "/input.txt" out, whose directory part would be empty; it is then passed
    // as a configuration file.
    const bool run_dir = cfg.size() > suffix.size() &&
                         cfg.compare(cfg.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::string dir = run_dir ? cfg.substr(0, cfg.size() - suffix.size()) : "";
    // The short form holds only if the results are in the folder that the directory implies:
    // case/input.txt with case/data gives `sc3d --resume case`. With results in `out` it becomes
    // `sc3d --resume case/input.txt --output out`.
    if (run_dir && ctx.data_dir == dir + "/data") return cmd + " " + shell_word(dir);
    if (cfg != plain.config_path) cmd += " " + shell_word(cfg);
    if (ctx.data_dir != plain.data_dir) cmd += " --output " + shell_word(ctx.data_dir);
    return cmd;
}
