// sc3d: quasi-static electromagnetic response of superconductors in 3D.
// Runs in a directory holding input.txt and writes its results under data/.
#include <cstdio>
#include <exception>
#include <iostream>

#include "driver/run.h"

int main() {
    try {
        return sc3d_run();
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
