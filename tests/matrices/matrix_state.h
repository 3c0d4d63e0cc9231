// A state with its grid records filled, for the matrix tests: the configuration
// of sc3d_test::input_file with a few entries changed, read and set up in a
// scratch directory, console output swallowed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "driver/class_cube.h"
#include "state_util.h"
#include "test_util.h"

namespace sc3d_matrix_test {

using entries = std::vector<std::pair<std::string, std::string>>;

inline std::unique_ptr<class_mcube> make_state(const entries& set, bool reference = false) {
    sc3d_test::input_file in;
    for (const auto& e : set) in.set(e.first, e.second);
    return sc3d_test::geometry_state(in, reference);
}

inline std::vector<surface_rec>& family(class_cube& c, int d) {
    return c.surfaces[d];
}
inline std::vector<surface_state>& values(class_cube& c, int d) {
    return c.fld.surfaces[d];
}

inline std::vector<double> dA_of(class_cube& c, int d) {
    std::vector<double> v;
    for (const surface_state& s : values(c, d)) v.push_back(s.dA);
    return v;
}

inline double read_A(const class_cube& c, int d, int a, int b) {
    return c.read_cmA(d, a, b);
}

// Reproducible current changes of both signs, with exact zeros in between
// (the direct sums skip zero sources, which must not change a bit).
inline void random_currents(class_cube& c, unsigned seed, bool into_J) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1e8, 1e8);
    for (int d = 0; d < 3; ++d)
        for (surface_state& s : values(c, d)) {
            const double v = (gen() % 4 == 0) ? 0.0 : u(gen);
            if (into_J)
                s.J = v;
            else
                s.dJ = v;
        }
}

}  // namespace sc3d_matrix_test
