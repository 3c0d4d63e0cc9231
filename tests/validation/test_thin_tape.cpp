// A thin tape with a transport current as a film and as a bulk of two cells
// through its thickness (label `validation`: some 6 s on a quiet machine,
// a minute on a loaded one, too long for `make check`).
#include <gtest/gtest.h>

#include <string>

#include "run_util.h"

using namespace sc3d_test;

// A tape open at y = 0 and y = Ly (shape 5) with two cells through its
// thickness: 4 mm x 1 um, Ic = 40 A, an AC current of 0.5 Ic over 1.25
// cycles, n = 100 at the frequency where mu0 f Im = Ec. Its sector search
// ends (on a bulk it once circled round a loop of T on the open faces for
// hours), any thread count gives the same files, and a tape this thin
// loses per metre what the film of one cell does: measured +0.05 % (the
// inductive loss) and +0.3 % (the work of the supply) on these 21 x 5
// cells, -0.2 % and -0.1 % on 21 x 10 x 3. The 3 % allow for the discrete
// path of T, which differs between the two grids.
TEST(Run, ThinBulkTapeFinishesAndLosesWhatTheFilmDoes) {
    auto tape = [](int ncz, const char* threads) {
        input_file in = input_from(SC3D_SOURCE_DIR "/examples/tape-transport/input.txt");
        in.set("ncxs", "21").set("ncy", "5").set("ncz", std::to_string(ncz));
        in.set("ns", "20").set("step", "25").set("tolJ", "0.001").set("threads", threads);
        in.set("nscx", "5").set("nscy", "3").set("nscz", std::to_string(ncz));
        in.set("shiftx1", "2").set("shiftx2", "3").set("shifty1", "1").set("shifty2", "2");
        in.set("shiftz1", ncz > 1 ? "1" : "0").set("shiftz2", ncz > 1 ? "1" : "0");
        return in;
    };
    const char* labels[] = {"Total Loss from the inductive field: ",
                            "Work of the current supply, integral of I V dt: "};
    const run_result film = run_case(tape(1, "4"));
    ASSERT_EQ(film.status, 0) << film.err;
    const run_result bulk = run_case(tape(2, "4"));
    ASSERT_EQ(bulk.status, 0) << bulk.err;
    const std::string loss = read_file("data/loss.txt");
    const std::string cells = read_file("data/output3Dy.txt");
    for (const char* l : labels) {
        EXPECT_GT(console_value(film.record, l), 0) << l;
        EXPECT_LT(rel_diff(console_value(bulk.record, l), console_value(film.record, l)), 0.03) << l;
    }
    const run_result serial = run_case(tape(2, "1"));
    ASSERT_EQ(serial.status, 0) << serial.err;
    EXPECT_EQ(read_file("data/loss.txt"), loss);
    EXPECT_EQ(read_file("data/output3Dy.txt"), cells);
}
