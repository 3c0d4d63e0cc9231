// The guard after each time step: a finite state passes; a NaN or infinity
// in any family of the state stops the run with a message that names the
// step, the quantity and the entity with its grid position.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "run_util.h"
#include "solver/solver_state.h"

namespace {

using sc3d_solver_test::build_state;
using sc3d_solver_test::grid_input;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// The error message of check_finite_state, or "" when it passes.
std::string guard_message(const class_cube& c) {
    try {
        c.check_finite_state();
    } catch (const nonfinite_error& e) {
        return e.what();
    }
    return "";
}

TEST(FiniteState, CleanStatePasses) {
    auto c = build_state(grid_input(4, 3, 2, 1), false);
    // Ordinary values everywhere the guard looks.
    for (auto& s : c->fld.surfaces[1]) s.J = 1e8, s.dJ = -2e7;
    for (auto& e : c->fld.edges[2]) e.T = 3e4, e.dT = 1e3;
    for (auto& cell : c->fld.cells) cell.loss = 5.0, cell.J[0] = 1e8;
    c->Qt = 1e-3;
    c->Mv[2] = -4e5;
    EXPECT_EQ(guard_message(*c), "");
}

// One fault per case in a 4 x 3 x 2 block (nnx 5, nny 4, nnz 3). The
// indices are worked out by hand from the numbering n = i + A (j + k B):
// X-surfaces A = nnx, B = ncy; Y-surfaces A = ncx, B = nny; Z-surfaces and
// cells A = ncx, B = ncy; Z-edges A = nnx, B = nny.
struct fault_case {
    const char* name;
    std::function<void(class_cube&)> inject;
    const char* where;
};

class FiniteStateFault : public testing::TestWithParam<fault_case> {};

TEST_P(FiniteStateFault, NamesStepQuantityAndPlace) {
    auto c = build_state(grid_input(4, 3, 2, 1), false);
    c->it = 7;
    GetParam().inject(*c);
    EXPECT_EQ(guard_message(*c), std::string("time step 7: ") + GetParam().where +
                                     "; nothing of this step was written, the results of the "
                                     "steps before it are kept");
}

const fault_case fault_cases[] = {
    {"NanDJ_X", [](class_cube& c) { c.fld.surfaces[0][2 + 5 * (1 + 1 * 3)].dJ = nan; },
     "dJ of X-surface 22 (i 2, j 1, k 1) is nan"},
    {"NanDJ_Y", [](class_cube& c) { c.fld.surfaces[1][1 + 4 * (2 + 0 * 4)].dJ = nan; },
     "dJ of Y-surface 9 (i 1, j 2, k 0) is nan"},
    {"NanDJ_Z", [](class_cube& c) { c.fld.surfaces[2][3 + 4 * (0 + 2 * 3)].dJ = nan; },
     "dJ of Z-surface 27 (i 3, j 0, k 2) is nan"},
    // Both parts finite, their sum is not: the committed J overflows.
    {"OverflowJ",
     [](class_cube& c) {
         auto& s = c.fld.surfaces[0][0];
         s.J = s.dJ = 1e308;
     },
     "J + dJ of X-surface 0 (i 0, j 0, k 0) is inf"},
    {"InfT_Z", [](class_cube& c) { c.fld.edges[2][4 + 5 * (3 + 1 * 4)].T = inf; },
     "T of Z-edge 39 (i 4, j 3, k 1) is inf"},
    {"NanQt", [](class_cube& c) { c.Qt = nan; }, "the loss Qt is nan"},
    {"MinusInfMv", [](class_cube& c) { c.Mv[2] = -inf; }, "the magnetisation Mvz is -inf"},
    {"NanCellLoss", [](class_cube& c) { c.fld.cells[1 + 4 * (1 + 1 * 3)].loss = nan; },
     "loss of cell 17 (i 1, j 1, k 1) is nan"},
    {"NanCellJ", [](class_cube& c) { c.fld.cells[5].J[1] = nan; },
     "Jy of cell 5 (i 1, j 1, k 0) is nan"},
    {"InfCellE", [](class_cube& c) { c.fld.cells[23].E[0] = -inf; },
     "Ex of cell 23 (i 3, j 2, k 1) is -inf"},
    {"InfCellU", [](class_cube& c) { c.fld.cells[0].U = inf; }, "U of cell 0 (i 0, j 0, k 0) is inf"},
    // Values the files report beside the current: the field of a cell, the
    // magnet's figures and the flux-pump columns, the observation box, the
    // magnetisation along the field and the powers.
    {"NanCellBz", [](class_cube& c) { c.fld.cells[17].B[2] = nan; },
     "Bz of cell 17 (i 1, j 1, k 1) is nan"},
    {"NanMagnetBx",
     [](class_cube& c) {
         c.mag_cells.resize(c.cells.size());
         c.mag_cells[3].Bx = nan;
     },
     "the magnet's Bx at cell 3 is nan"},
    {"InfDeltaZ",
     [](class_cube& c) {
         c.magnet = 1;
         c.fp_row.DeltaZ = inf;
     },
     "the flux-pump column DeltaZ is inf"},
    {"NanObservationField",
     [](class_cube& c) {
         c.Bp.assign(6, 0.0);
         c.Bp[4] = nan;
     },
     "the observation field Bp at index 4 is nan"},
    {"NanMea", [](class_cube& c) { c.Mea = nan; }, "the magnetisation Mea is nan"},
    {"InfPs", [](class_cube& c) { c.Ps = inf; }, "the power Ps is inf"},
};

INSTANTIATE_TEST_SUITE_P(Table, FiniteStateFault, testing::ValuesIn(fault_cases),
                         [](const testing::TestParamInfo<fault_case>& p) { return p.param.name; });

// Through the executable: Jc(B) = Jc / (1 + |B|/B0)^alpha with a steep
// exponent and a small field scale drives Jc to about 1e-93 A/m^2 in the
// 10 mT of the first steps; the power law E = Ec (J/Jc)^n then overflows.
// Each entry is within its allowed range. The run must stop with status 3
// at a step after the first, with loss.txt holding the rows up to the step
// before it (row 0 is the state before the first step).
TEST(FiniteState, RunStopsBeforeWritingTheStep) {
    sc3d_test::input_file in;
    in.set("rel", "2").set("alpha", "50").set("B0", "1e-4").set("step", "4").set("threads", "1");
    sc3d_test::enter_scratch_dir();
    in.write("input.txt");
    { std::ofstream("data/marker.txt") << "written before the run\n"; }
    const sc3d_test::run_result r = sc3d_test::run_sc3d();
    ASSERT_EQ(r.status, 3) << r.err;
    // A file the run does not own survives; loss.txt keeps the run's own
    // earlier steps (below).
    EXPECT_EQ(sc3d_test::read_file("data/marker.txt"), "written before the run\n");

    std::istringstream err(r.err);
    std::string line, last;
    while (std::getline(err, line)) last = line;
    const std::string head = "sc3d: time step ";
    ASSERT_EQ(last.compare(0, head.size(), head), 0) << r.err;
    const int failed = std::atoi(last.c_str() + head.size());
    ASSERT_GE(failed, 2) << "no earlier step to keep: " << last;
    EXPECT_NE(last.find("nothing of this step was written"), std::string::npos) << last;

    int rows = 0;
    for (const std::string& row : sc3d_test::read_lines("data/loss.txt")) {
        if (row.empty() || row[0] == '#') continue;
        EXPECT_EQ(std::atoi(row.c_str()), rows) << row;
        ++rows;
    }
    EXPECT_EQ(rows, failed) << "loss.txt rows 0 .. " << failed - 1;
    // The summary no longer says "running": it names the failure and counts
    // the steps written.
    const std::string summary = sc3d_test::read_file("data/summary.txt");
    EXPECT_NE(summary.find("status: failed: time step " + std::to_string(failed)),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("steps done: " + std::to_string(failed - 1) + "\n"), std::string::npos)
        << summary;
}

}  // namespace
