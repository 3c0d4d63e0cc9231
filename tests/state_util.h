// A state set up the way the run sets it up, for the tests of the
// subsystems that need filled grid records.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "driver/class_cube.h"
#include "test_util.h"
#include "output/geometry_files.h"

namespace sc3d_test {

// Builds the records and writes the geometry files as the run does (needs
// data/).
inline void build_geometry(class_cube& c) {
    c.build_records();
    write_geometry_files(c);
}

// Reads `in` in a fresh scratch directory and builds the grid records, with
// the console output swallowed (also when the configuration is refused);
// `reference` as the command line's --reference.
inline std::unique_ptr<class_mcube> geometry_state(const input_file& in, bool reference = false) {
    enter_scratch_dir();
    in.write("input.txt");
    auto c = std::make_unique<class_mcube>();
    c->ctx.options.reference = reference;
    testing::internal::CaptureStdout();
    try {
        c->input("input.txt");
        build_geometry(*c);
    } catch (...) {
        testing::internal::GetCapturedStdout();
        throw;
    }
    testing::internal::GetCapturedStdout();
    return c;
}

}  // namespace sc3d_test
