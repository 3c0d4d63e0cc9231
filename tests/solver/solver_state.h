// A small solver state built the way the run builds it, for the solver
// tests: configuration, geometry records and (optionally) the matrices.
#pragma once

#include <memory>

#include "driver/class_cube.h"
#include "state_util.h"
#include "test_util.h"

namespace sc3d_solver_test {

inline std::unique_ptr<class_mcube> build_state(const sc3d_test::input_file& in,
                                                bool matrices) {
    auto c = sc3d_test::geometry_state(in);
    if (matrices) print_report(c->ctx.con, c->build_matrices());
    return c;
}

// A configuration with the given grid and symmetry mode; the sample is
// 1 mm per cell along each axis.
inline sc3d_test::input_file grid_input(int nx, int ny, int nz, int symm) {
    sc3d_test::input_file in;
    in.set("Lx", std::to_string(1e-3 * nx))
        .set("Ly", std::to_string(1e-3 * ny))
        .set("Lz", std::to_string(1e-3 * nz))
        .set("ncxs", std::to_string(nx))
        .set("ncy", std::to_string(ny))
        .set("ncz", std::to_string(nz))
        .set("symm", std::to_string(symm));
    return in;
}

}  // namespace sc3d_solver_test
