// sc3d: quasi-static electromagnetic response of superconductors in 3D.
// Runs the case of a configuration file (input.txt in the working directory
// by default) and writes its results under a data folder.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "driver/command_line.h"
#include "driver/messages.h"
#include "grid/config.h"
#include "grid/records.h"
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

// One error line on stderr, the names and values in it made printable.
int report(int status, const std::string& what) {
    std::string why;
    flush_stdout(why);  // the console lines before the error; its own failure is not news
    std::fprintf(stderr, "sc3d: %s\n", printable(what).c_str());
    return status;
}

// The exit status once everything is written to stdout: a write that failed
// (a full disk, /dev/full, a closed pipe) turns a success into status 1.
int finish(int status) {
    std::string why;
    if (flush_stdout(why)) return status;
    std::fprintf(stderr, "sc3d: error writing standard output: %s\n", why.c_str());
    return status == 0 ? 1 : status;
}

int run(int argc, char** argv) {
    command_line cl;
    try {
        cl = parse_command_line(argc, argv);
    } catch (const usage_error& e) {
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
        return cl.check ? sc3d_check(cl.context) : sc3d_run(cl.context);
    } catch (const config_error& e) {
        return report(2, e.what());
    } catch (const nonfinite_error& e) {
        return report(3, e.what());
    } catch (const std::exception& e) {
        return report(1, e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    checked_stdout();
    return finish(run(argc, argv));
}
