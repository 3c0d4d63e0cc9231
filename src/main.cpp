// sc3d: quasi-static electromagnetic response of superconductors in 3D.
// Runs in a directory holding input.txt and writes its results under data/.
#include <cstdio>
#include <exception>
#include <iostream>

#include "driver/command_line.h"
#include "driver/run.h"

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
    try {
        return sc3d_run(cl.context);
    } catch (const config_error& e) {
        std::cout.flush();
        std::fprintf(stderr, "sc3d: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::fprintf(stderr, "sc3d: %s\n", e.what());
        return 1;
    }
}
