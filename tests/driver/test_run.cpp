// Whole runs of the sc3d executable: exit statuses, files kept on errors,
// independence of the thread count, and agreement of equivalent settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "run_util.h"

using namespace sc3d_test;

namespace {

// A 5 x 5 x 3 block (odd counts, so the mirror mode applies), three steps of
// a sine field along z that penetrates it (Jc = 1e7 A/m^2).
input_file small_block() {
    input_file in;
    in.set("Lx", "0.005").set("Ly", "0.005").set("Lz", "0.003");
    in.set("Jc", "1e7").set("Jcpa", "1e7").set("Jcpe", "1e7");
    in.set("ncxs", "5").set("ncy", "5").set("ncz", "3");
    in.set("Bamax", "0.02").set("ns", "20").set("step", "3");
    in.set("nscx", "3").set("nscy", "3").set("nscz", "3");
    in.set("shiftx1", "1").set("shiftx2", "2").set("shifty1", "1").set("shifty2", "2");
    in.set("shiftz1", "1").set("shiftz2", "2");
    return in;
}

double total_loss(const run_result& r) { return console_value(r.record, "Total Loss: "); }

// The area of the magnetisation loop: a global measure of the loss that does
// not depend on how sharply single cells exceed Jc at the end of a step (the
// E.J loss of an n = 30 power law does, by tens of percent between two
// discrete states that are equally good minimisers).
double loop_loss(const run_result& r) {
    return console_value(r.record, "Total Loss from entire magnetization loop: ");
}

}  // namespace

TEST(Run, CompleteRunWritesResultsAndSummary) {
    const run_result r = run_case(small_block());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_lines("data/par_plot.plt").size(), 21u);
    // loss.txt: two header lines, the start row and one row per step.
    EXPECT_EQ(read_lines("data/loss.txt").size(), 2u + 1u + 3u);
    EXPECT_NE(r.record.find("Time start: "), std::string::npos);
    EXPECT_NE(r.record.find("Total Loss from entire magnetization loop: "), std::string::npos);
    // stderr: that 3 steps give no cycle loss, then the progress line of
    // each step, nothing else.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 4) << r.err;
    EXPECT_EQ(r.err.rfind("sc3d: warning: step = 3 ends at 0.15 periods", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nstep 1/3 "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nstep 3/3 "), std::string::npos) << r.err;
}

TEST(Run, BadConfigurationKeepsEarlierResults) {
    enter_scratch_dir();
    {
        std::ofstream keep("data/loss.txt");
        keep << "earlier results\n";
    }
    input_file in = small_block();
    in.set("ncy", "0");  // no cells along y
    in.write("input.txt");
    const run_result r = run_sc3d();
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("ncy"), std::string::npos) << r.err;
    EXPECT_EQ(read_file("data/loss.txt"), "earlier results\n");
}

TEST(Run, MissingInputIsAnError) {
    enter_scratch_dir();
    const run_result r = run_sc3d();
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("input.txt"), std::string::npos) << r.err;
}

TEST(Run, UnwritableDataDirectoryIsAnError) {
    const std::string dir = enter_scratch_dir();
    ASSERT_EQ(std::system(("rmdir " + dir + "/data && touch " + dir + "/data").c_str()), 0);
    small_block().write("input.txt");
    const run_result r = run_sc3d();
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("data"), std::string::npos) << r.err;
}

// Every parallel region writes only its own elements or reduces exactly (a
// maximum, a count), so the results are bitwise the same for any thread
// count: whole grid with the field evaluated in the iterations (Jc(B)),
// mirror mode, whose dJ rebuild covers one octant, and a block with rows of
// sectors enough (8 per group) for the threads to take a row at a time.
TEST(Run, ResultsDoNotDependOnThreadCount) {
    using settings = std::vector<std::pair<const char*, const char*>>;
    const std::vector<settings> cases = {
        {{"rel", "2"}},
        {{"symm", "2"}},
        {{"Lx", "0.012"}, {"Ly", "0.012"}, {"Lz", "0.006"}, {"ncxs", "12"}, {"ncy", "12"},
         {"ncz", "6"}}};
    for (const settings& set : cases) {
        SCOPED_TRACE(std::string(set[0].first) + " " + set[0].second);
        std::string loss1, cells1, ind1;
        for (const char* nt : {"1", "2", "4"}) {
            input_file in = small_block();
            for (const auto& kv : set) in.set(kv.first, kv.second);
            in.set("threads", nt);
            const run_result r = run_case(in);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string loss = read_file("data/loss.txt");
            const std::string cells = read_file("data/output3Dz.txt");
            const std::string ind = read_file("data/loss_inductive.txt");
            if (loss1.empty()) {
                loss1 = loss;
                cells1 = cells;
                ind1 = ind;
            } else {
                EXPECT_EQ(loss, loss1) << "threads " << nt;
                EXPECT_EQ(cells, cells1) << "threads " << nt;
                EXPECT_EQ(ind, ind1) << "threads " << nt;
            }
        }
    }
}

// The two layouts hold the same entries where they sort the same pairs into
// the near zone of the box formula: on a film whose cell is highest along z
// (the full layout widens its radius by 1/300 and on a bulk then also takes
// the next neighbour along the largest edge exactly). Their entries agree to
// the 1e-11 the box kernel allows; the discrete minimisation may break
// near-ties differently, hence 1e-4 on the loss.
TEST(Run, CompressedAndFullMatricesGiveTheSameLoss) {
    input_file in = small_block();
    in.set("Lz", "0.0015").set("ncz", "1").set("nscz", "1");
    in.set("shiftz1", "0").set("shiftz2", "0");
    in.set("step", "25");
    const run_result fast = run_case(in.set("matrix_mode", "0"));
    const run_result full = run_case(in.set("matrix_mode", "1"));
    ASSERT_EQ(fast.status, 0) << fast.err;
    ASSERT_EQ(full.status, 0) << full.err;
    EXPECT_GT(total_loss(fast), 0);
    EXPECT_LT(rel_diff(total_loss(full), total_loss(fast)), 1e-4);
    EXPECT_LT(rel_diff(loop_loss(full), loop_loss(fast)), 1e-4);
}

// A field along z keeps the mirror symmetries of the block, so computing one
// octant and mirroring it must reproduce the whole-grid loss (within 1 %: the
// sectors of the two modes take their discrete steps in a different order).
// Both with the direct sums: the rounding of another scheme moves the
// discrete path by as much again.
TEST(Run, MirrorModeMatchesWholeGrid) {
    input_file in = small_block();
    in.set("step", "25");
    const run_result whole = run_case(in.set("symm", "1"), nullptr, "--reference");
    const run_result mirror = run_case(in.set("symm", "2"), nullptr, "--reference");
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(mirror.status, 0) << mirror.err;
    EXPECT_GT(loop_loss(whole), 0);
    EXPECT_LT(rel_diff(loop_loss(mirror), loop_loss(whole)), 0.01);
}

// The far field by expansion sectors (monopole and dipole of each 3-cell
// sector beyond one sector of the surface's own) must change the loss of a
// bulk block by less than 2 % against the direct sum over all surfaces.
TEST(Run, MultipoleFarFieldMatchesDirectSum) {
    input_file in;
    in.set("Lx", "0.012").set("Ly", "0.012").set("Lz", "0.003");
    in.set("ncxs", "12").set("ncy", "12").set("ncz", "3");
    in.set("Bamax", "0.05").set("Jc", "1e7").set("Jcpa", "1e7").set("Jcpe", "1e7");
    in.set("step", "25");
    in.set("nscx", "4").set("nscy", "4").set("nscz", "3");
    in.set("shiftx1", "2").set("shiftx2", "3").set("shifty1", "2").set("shifty2", "3");
    in.set("shiftz1", "1").set("shiftz2", "2");
    in.set("nscxe", "3").set("nscye", "3").set("nscze", "3").set("nnear", "1");
    // The reference kernels: the far field of the expansions is made of
    // point kernels, like the direct sums beyond one cell there (with the
    // box values out to four cells of the other method, the E.J loss of
    // this case, which follows tiny changes of J, moves by 3 %, the loop
    // loss by 0.1 %).
    const run_result direct = run_case(in.set("multipole", "0"), nullptr, "--reference");
    const run_result far = run_case(in.set("multipole", "1"), nullptr, "--reference");
    ASSERT_EQ(direct.status, 0) << direct.err;
    ASSERT_EQ(far.status, 0) << far.err;
    EXPECT_GT(total_loss(direct), 0);
    EXPECT_LT(rel_diff(total_loss(far), total_loss(direct)), 0.02);
    EXPECT_LT(rel_diff(loop_loss(far), loop_loss(direct)), 0.02);
    EXPECT_EQ(read_lines("data/sector.txt").size(), 2u + 4 * 4 * 1);
}

// A tape passed by a magnet on a wheel writes the flux-pump files: one row
// per step, the accumulated voltages at the last step, and nothing that is
// not a finite number.
TEST(Run, FluxPumpWritesFiniteVoltages) {
    enter_scratch_dir();
    ASSERT_EQ(std::system("cp " SC3D_SOURCE_DIR "/examples/flux-pump/input.txt ."), 0);
    const run_result r = run_sc3d();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_lines("data/Flux_Pump.txt").size(), 2u + 6);
    EXPECT_EQ(read_lines("data/Flux_Pump_Accu.txt").size(), 2u + 6);
    for (const char* f : {"data/Flux_Pump.txt", "data/Flux_Pump_Line.txt", "data/output3Dz.txt"}) {
        const std::string text = read_file(f);
        EXPECT_EQ(text.find("nan"), std::string::npos) << f;
        EXPECT_EQ(text.find("inf"), std::string::npos) << f;
    }
}

// The flux pump's tape on 9 x 9 x 2 cells, each 890 times wider than high:
// a Z-edge step is that many times the step h of the convergence test, and
// at step 6 a few Z-edges step to and fro without end. The level ends with
// one warning after 1000 iterations without a new smallest change (not after
// 100,000), and the run completes every step.
TEST(Run, CirclingLevelEndsWithAWarning) {
    enter_scratch_dir();
    input_file in = input_from(SC3D_SOURCE_DIR "/examples/flux-pump/input.txt");
    in.set("ncxs", "9").set("ncy", "9").set("ncz", "2").set("threads", "1");
    in.set("nscx", "3").set("nscy", "3").set("nscz", "0");
    in.set("shiftx1", "1").set("shiftx2", "2").set("shifty1", "1").set("shifty2", "2");
    in.write("input.txt");
    // The reference kernels: the path to step 6 depends on the near fields.
    const run_result r = run_sc3d("--reference");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string warning = "the iteration circles";
    const size_t first = r.err.find(warning);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("time step 6, level 2 ended after 10"), std::string::npos) << r.err;
    EXPECT_EQ(read_lines("data/loss.txt").size(), 2u + 1u + 6u);
}

// The same tape as a film in one sector spanning it (symm 0). The tape is
// symmetric about its middle, so a step +h on an edge and -h on the edge's
// image tie to the bit in the compressed tables; a tie applied nothing, the
// search stopped at the first one, and the loss came out negative (-4e-10 J
// for 2.95e-8 J). Now the compressed and the full layout agree (measured
// 0.003 %) and the sector groups give the same loss within their discrete
// path (0.45 %).
TEST(Run, PeriodicTapeInOneSectorReachesItsMinimum) {
    auto tape = [](const char* symm, const char* layout) {
        input_file in = input_from(SC3D_SOURCE_DIR "/examples/tape-transport/input.txt");
        in.set("ncxs", "21").set("ncy", "5").set("ns", "20").set("step", "25");
        in.set("tolJ", "0.001").set("threads", "2").set("nscy", "3");
        in.set("shiftx1", "2").set("shiftx2", "3").set("shifty1", "1").set("shifty2", "2");
        in.set("symm", symm).set("matrix_mode", layout);
        return in;
    };
    const char* label = "Total Loss from the inductive field: ";
    const run_result groups = run_case(tape("1", "0"));
    ASSERT_EQ(groups.status, 0) << groups.err;
    const double Q = console_value(groups.record, label);
    for (const char* layout : {"0", "1"}) {
        SCOPED_TRACE(std::string("matrix_mode ") + layout);
        const run_result one = run_case(tape("0", layout));
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_LT(rel_diff(console_value(one.record, label), Q), 0.02);
    }
}

// The choice of the whole-grid sums says once, on stderr, why a graded mesh
// gets the direct sums; a uniform grid (the FFT sums) and --reference (the
// direct sums by method) say nothing.
TEST(Run, DirectSumsOnAGradedMeshAreNotedOnce) {
    const std::string note =
        "sc3d: note: mesh 2 grades the cells along x, so the whole-grid sums are direct, not FFT\n";
    input_file in = small_block();
    in.set("step", "1");
    const run_result uniform = run_case(in);
    ASSERT_EQ(uniform.status, 0) << uniform.err;
    EXPECT_EQ(uniform.err.find("whole-grid sums"), std::string::npos) << uniform.err;
    in.set("mesh", "2").set("ncxs", "4").set("Lx", "0.004").set("nscx", "4");
    const run_result graded = run_case(in);
    ASSERT_EQ(graded.status, 0) << graded.err;
    const std::size_t at = graded.err.find(note);
    ASSERT_NE(at, std::string::npos) << graded.err;
    EXPECT_EQ(graded.err.find(note, at + 1), std::string::npos) << "noted twice:\n" << graded.err;
    const run_result reference = run_case(in, nullptr, "--reference");
    ASSERT_EQ(reference.status, 0) << reference.err;
    EXPECT_EQ(reference.err.find("whole-grid sums"), std::string::npos) << reference.err;
}
