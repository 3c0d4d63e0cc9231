// sc3d: quasi-static electromagnetic response of superconductors in 3D.
// Runs the case of a configuration file (input.txt in the working directory
// by default) and writes its results under a data folder.
#include <cstdio>
#include <exception>
#include <iostream>

#include "driver/command_line.h"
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

int main(int argc, char** argv) {
    command_line cl;
    try {
        cl = parse_command_line(argc, argv);
    } catch (const usage_error& e) {
        std::fprintf(stderr, "sc3d: %s\n%s", e.what(), usage_text().c_str());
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
        std::cout.flush();
        std::fprintf(stderr, "sc3d: %s\n", e.what());
        return 2;
    } catch (const nonfinite_error& e) {
        std::cout.flush();
        std::fprintf(stderr, "sc3d: %s\n", e.what());
        return 3;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::fprintf(stderr, "sc3d: %s\n", e.what());
        return 1;
    }
}
