// sc3d: quasi-static electromagnetic response of superconductors in 3D.
// Runs the case of a configuration file (input.txt in the working directory
// by default) and writes its results under a data folder.
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "driver/command_line.h"
#include "driver/messages.h"
#include "grid/config.h"
#include "grid/records.h"
#include "kernels/communicator.h"
#include "driver/run.h"
#include "driver/templates.h"
#include "driver/toml_config.h"

#ifndef SC3D_VERSION
#define SC3D_VERSION "unknown"
#endif
#ifndef SC3D_COMMIT
#define SC3D_COMMIT "unknown"
#endif

namespace {

// The ranks but rank 0 print nothing: their console writes nowhere.
void silence_other_ranks(const communicator& comm) {
    if (comm.root()) return;
    std::cout.rdbuf(nullptr);
    std::cerr.rdbuf(nullptr);
}

// An error ends the run with `status`: one line on stderr, the names and
// values in it made printable. On several ranks every rank meets the same
// error at the same point (they hold the same state), except for what only
// rank 0 does (its files): rank 0 reports it and ends every rank; another
// rank waits a moment for that before it reports its own and ends them all,
// so that no rank waits for ever in an exchange.
int fail(const communicator& comm, const std::string& what, int status) {
    const std::string line = printable(what);
    if (comm.size() == 1 || comm.root()) {
        std::string why;
        flush_stdout(why);  // the console lines before the error; its own failure is not news
        std::fprintf(stderr, "sc3d: %s\n", line.c_str());
        std::fflush(stderr);
        if (comm.size() == 1) return status;
        comm.abort(status);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::fprintf(stderr, "sc3d: rank %d: %s\n", comm.rank(), line.c_str());
    std::fflush(stderr);
    comm.abort(status);
    return status;  // not reached
}

// The exit status once everything is written to stdout: a write that failed
// (a full disk, /dev/full, a closed pipe) turns a success into status 1.
int finish(int status) {
    std::string why;
    if (flush_stdout(why)) return status;
    std::fprintf(stderr, "sc3d: error writing standard output: %s\n", why.c_str());
    return status == 0 ? 1 : status;
}

int run(int argc, char** argv, const std::shared_ptr<const communicator>& comm);

}  // namespace

int main(int argc, char** argv) {
    const std::shared_ptr<const communicator> comm = start_communicator(argc, argv);
    if (!comm->root()) {  // its stdout is silenced, not checked
        silence_other_ranks(*comm);
        return run(argc, argv, comm);
    }
    checked_stdout();
    return finish(run(argc, argv, comm));
}

namespace {

int run(int argc, char** argv, const std::shared_ptr<const communicator>& comm) {
    command_line cl;
    try {
        cl = parse_command_line(argc, argv);
    } catch (const usage_error& e) {
        if (comm->root())
            std::fprintf(stderr, "sc3d: %s\n%s", printable(e.what()).c_str(), usage_text().c_str());
        return 64;
    }
    if (cl.help) {
        std::cout << usage_text();
        return 0;
    }
    if (cl.version) {
        std::cout << "sc3d " SC3D_VERSION " (commit " SC3D_COMMIT ")\n";
        return 0;
    }
    if (cl.templates) {
        const config_template* t = find_template(cl.template_name);
        std::cout << (t ? t->text : template_list().c_str());
        return 0;
    }
    try {
        if (!cl.convert.empty()) {
            // The file is read and checked as a run would read it; only a
            // usable configuration is converted.
            config c;
            read_config(cl.convert, c);
            std::cout << config_to_toml(c);
            return 0;
        }
        cl.context.comm = comm;
        return cl.check ? sc3d_check(cl.context) : sc3d_run(cl.context);
    } catch (const config_error& e) {
        return fail(*comm, e.what(), 2);
    } catch (const nonfinite_error& e) {
        return fail(*comm, e.what(), 3);
    } catch (const std::exception& e) {
        return fail(*comm, e.what(), 1);
    }
}

}  // namespace
