// Critical current density: the analytic laws, the angle of B, and the
// measured Jc(B, theta) table with its bilinear lookup, its reader and, through
// the executable, the reading before any result file is touched.
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "driver/class_cube.h"
#include "run_util.h"
#include "test_util.h"

namespace {

// A bilinear function of (B, theta) is reproduced by bilinear interpolation
// exactly, up to the rounding of the weights: a wrong bracket, a swapped
// weight or a wrong column shows as an error of order 1.
double fJc(double B, double th) { return 1e8 * (1 + 0.002 * th) * (1 - 0.4 * B) + 3e6 * B * th / 90; }
double fn(double B, double th) { return 30 - 10 * B + 0.05 * th + 0.1 * B * th; }

// Relative error allowed for the interpolated values: a few rounding errors
// of the weights and of the weighted sums.
constexpr double interp_tol = 1e-13;

class_cube table_state(const std::vector<double>& Bs, const std::vector<double>& ths) {
    class_cube c;
    c.pi = 3.141592653589793;
    c.rel = 3;
    c.sw.law = material_law::jc_table;
    c.choose_law();
    c.nBdep = 1;
    c.nJcB = static_cast<int>(Bs.size());
    c.nJcth = static_cast<int>(ths.size());
    for (double B : Bs)
        for (size_t i = 0; i < ths.size(); ++i)
            c.jcb.push_back({double(i), B, ths[i], fJc(B, ths[i]), fn(B, ths[i])});
    return c;
}

TEST(JcTable, BilinearLookupInsideTheTable) {
    class_cube c = table_state({0, 0.5, 1.0}, {0, 45, 90});
    struct Case {
        const char* what;
        double B, th;
    } cases[] = {
        {"exact row, exact angle", 0.5, 45},  {"between rows", 0.25, 45},
        {"between angles", 0.5, 30},          {"between both", 0.75, 60},
        {"first corner", 0, 0},               {"last corner", 1.0, 90},
        {"last row, between angles", 1.0, 10}, {"first row, last angle", 0, 90},
    };
    testing::internal::CaptureStderr();
    for (const Case& k : cases) {
        EXPECT_LT(sc3d_test::rel_diff(c.bilinear_inter_JcB(k.B, k.th), fJc(k.B, k.th)), interp_tol)
            << k.what;
        EXPECT_LT(sc3d_test::rel_diff(c.bilinear_inter_nB(k.B, k.th), fn(k.B, k.th)), interp_tol)
            << k.what;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no warning inside the table";
    EXPECT_FALSE(c.jcb_warned);
}

TEST(JcTable, OneAnglePerRowInterpolatesBOnly) {
    class_cube c = table_state({0, 1.0}, {20});
    for (double th : {0.0, 20.0, 75.0})
        EXPECT_LT(sc3d_test::rel_diff(c.bilinear_inter_JcB(0.3, th), fJc(0.3, 20)), interp_tol)
            << "theta " << th;
}

TEST(JcTable, LeavingTheTableHoldsTheEdgeAndWarnsOnce) {
    class_cube c = table_state({0, 0.5, 1.0}, {0, 45, 90});
    struct Case {
        double B, th, heldB, heldth;
    } cases[] = {
        {1.5, 45, 1.0, 45},   // above the last row
        {0.25, 120, 0.25, 90},  // beyond the last angle
        {3.0, 200, 1.0, 90},  // both
        {-0.1, 0, 0, 0},      // below the first row
    };
    testing::internal::CaptureStderr();
    for (const Case& k : cases) {
        const double v = c.bilinear_inter_JcB(k.B, k.th);
        EXPECT_GT(v, 0) << "B " << k.B << " theta " << k.th;
        EXPECT_LT(sc3d_test::rel_diff(v, fJc(k.heldB, k.heldth)), interp_tol)
            << "B " << k.B << " theta " << k.th;
        EXPECT_LT(sc3d_test::rel_diff(c.bilinear_inter_nB(k.B, k.th), fn(k.heldB, k.heldth)),
                  interp_tol);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(c.jcb_warned);
    EXPECT_NE(err.find("data/JcBload.txt"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one warning per run:\n" << err;
}

TEST(JcTable, OneRowTableIsFieldIndependent) {
    class_cube c = table_state({0.2}, {0, 90});
    testing::internal::CaptureStderr();
    EXPECT_LT(sc3d_test::rel_diff(c.bilinear_inter_JcB(0.2, 30), fJc(0.2, 30)), interp_tol);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_LT(sc3d_test::rel_diff(c.bilinear_inter_JcB(0.7, 30), fJc(0.2, 30)), interp_tol);
    testing::internal::GetCapturedStderr();
}

class_cube bare_cells(int ncells) {
    class_cube c;
    c.pi = 3.141592653589793;
    c.ncx = ncells, c.ncy = 1, c.ncz = 1, c.ncells = ncells;
    c.cells.assign(static_cast<size_t>(ncells), cell_rec{});
    c.fld.cells.assign(static_cast<size_t>(ncells), cell_state{});
    return c;
}

TEST(Jc, CellThetaAtTheFourDirections) {
    class_cube c = bare_cells(1);
    struct Case {
        double B[3], th;
    } cases[] = {
        {{0, 0, 0.3}, 0}, {{0, 0, 0}, 0}, {{0, 0, -0.3}, 180},
        {{0.3, 0, 0}, 90}, {{0, -0.2, 0}, 90}, {{0.1, 0.1, 0.2 / std::sqrt(2.0)}, 45},
    };
    for (const Case& k : cases) {
        for (int a = 0; a < 3; ++a) c.fld.cells[0].B[a] = k.B[a];
        // 1e-12 deg: the rounding of atan2 and of the degree conversion.
        EXPECT_NEAR(c.cell_theta(0), k.th, 1e-12) << k.B[0] << " " << k.B[1] << " " << k.B[2];
    }
}

TEST(Jc, AnalyticLawsUseOnlyBz) {
    const double J0 = 3e8;
    struct Case {
        double rel, B[3], expected;
    } cases[] = {
        {4, {0, 0, 0}, J0},
        {4, {0.3, -0.4, 0.0005}, J0 * 2 / 3},  // in-plane field ignored
        {4, {0, 0, -0.0005}, J0 * 2 / 3},
        {4, {0, 0, 0.001}, J0 / 3},
        {4, {0, 0, 0.5}, J0 / 3},
        {2, {0.2, 0.1, -0.05}, J0 / std::pow(1 + 0.05 / 0.1, 1.5)},
        {1, {0, 0, 1}, 7e7},  // keeps the value passed in
        {5, {0, 0, 1}, 7e7},
    };
    for (const Case& k : cases) {
        class_cube c;
        c.rel = k.rel, c.sw.law = static_cast<material_law>(k.rel - 1), c.Jc = J0, c.B0 = 0.1,
        c.alpha = 1.5;
        c.choose_law();
        double B[3] = {k.B[0], k.B[1], k.B[2]};
        // 1e-15: one or two roundings in the closed forms.
        EXPECT_LT(sc3d_test::rel_diff(c.JcB(B, 7e7, 0), k.expected), 1e-15) << "rel " << k.rel;
    }
}

// Superconducting cells get Jc(Bz) and keep only Bz of their field (n(B) and
// the rel = 4 dissipation read it so until the next field evaluation);
// linear-material cells keep their Jc and their whole field.
TEST(Jc, LinearCellsKeepTheirValues) {
    // Cells 0 and 2 superconducting, cell 1 linear material (Jc = Jol).
    for (int shape : {0, 1, 4}) {
        for (bool initial : {false, true}) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " initial " << initial);
            class_cube c = bare_cells(3);
            c.rel = 2, c.Jc = 2e8, c.B0 = 0.1, c.alpha = 1, c.Jol = 1e6, c.Nl = 1, c.shape = shape;
            c.sw.law = material_law::jc_of_b, c.sw.shape = static_cast<sample_shape>(shape);
            c.choose_law();
            for (int n = 0; n < 3; ++n) {
                c.fld.cells[n].Jc = n == 1 ? c.Jol : c.Jc;
                c.fld.cells[n].N = n == 1 ? c.Nl : 30;
                c.fld.cells[n].B[0] = 0.5, c.fld.cells[n].B[1] = -0.2;
                c.fld.cells[n].B[2] = 0.1 * (n + 1);
            }
            double minJc = 0;
            if (initial) {
                c.initial_Jc(minJc);
                EXPECT_DOUBLE_EQ(minJc, 2e8 / 4);  // cell 2 at 0.3 T
            } else {
                c.critical_Jc();
            }
            EXPECT_EQ(c.fld.cells[1].Jc, c.Jol);
            EXPECT_DOUBLE_EQ(c.fld.cells[0].Jc, 1e8);
            for (int n = 0; n < 3; ++n) {
                const bool sc = n != 1;
                EXPECT_EQ(c.fld.cells[n].B[0], sc ? 0 : 0.5) << "cell " << n;
                EXPECT_EQ(c.fld.cells[n].B[1], sc ? 0 : -0.2) << "cell " << n;
                EXPECT_EQ(c.fld.cells[n].B[2], 0.1 * (n + 1)) << "cell " << n;
            }
        }
    }
}

TEST(Jc, StripedTapeStripesRestored) {
    // ncxs = 5 in 2 filaments around one stripe at i = 2.
    class_cube c = bare_cells(6);
    c.ncx = 6, c.ncxs = 5, c.ncxl = 1, c.shape = 3, c.rel = 2, c.Jc = 1e8, c.B0 = 1, c.alpha = 1;
    c.sw.shape = sample_shape::striated_tape, c.sw.law = material_law::jc_of_b;
    c.choose_law();
    c.Jol = 1e5, c.Nl = 1;
    for (auto& cell : c.fld.cells) cell.Jc = 5e7, cell.N = 20;  // stripe lost its values
    c.critical_Jc();
    EXPECT_EQ(c.fld.cells[2].Jc, c.Jol);
    EXPECT_EQ(c.fld.cells[2].N, c.Nl);
    EXPECT_EQ(c.fld.cells[3].Jc, 1e8);
    EXPECT_EQ(c.fld.cells[3].N, 20);
}

TEST(Jc, FieldDependentExponentFromTheTable) {
    class_cube c = table_state({0, 1.0}, {0, 90});
    c.ncx = 2, c.ncy = 1, c.ncz = 1, c.ncells = 2, c.Jol = 1e5;
    c.cells.assign(2, cell_rec{});
    c.fld.cells.assign(2, cell_state{});
    c.fld.cells[0].Jc = 1e8, c.fld.cells[0].B[2] = -0.5, c.fld.cells[0].theta = 30;
    c.fld.cells[1].Jc = c.Jol, c.fld.cells[1].N = 1;
    c.recal_nB();
    EXPECT_LT(sc3d_test::rel_diff(c.fld.cells[0].N, fn(0.5, 30)), interp_tol);
    EXPECT_EQ(c.fld.cells[1].N, 1);
}

// ---- data/JcBload.txt ----

const char* const good_table =
    "i B theta Jc n\n"
    "0 0   0  1e8  30\n"
    "1 0   90 2e8  20\n"
    "0 0.5 0  5e7  25 1 0.5 90 1e8 15\n";

class_cube loader_state(int nBdep) {
    class_cube c;
    c.pi = 3.141592653589793;
    c.rel = 3, c.sw.law = material_law::jc_table, c.nBdep = nBdep, c.nJcB = 2, c.nJcth = 2,
    c.it = 1;
    c.choose_law();
    return c;
}

void write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

TEST(JcLoad, ReadsListsAndSamples) {
    sc3d_test::enter_scratch_dir();
    write("data/JcBload.txt", good_table);
    class_cube c = loader_state(1);
    testing::internal::CaptureStdout();
    c.read_Jc_table();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "reading lists nothing";
    testing::internal::CaptureStdout();
    c.report_Jc_table();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(c.jcb.size(), 4u);
    EXPECT_EQ(c.jcb[3].pos, 1);
    EXPECT_EQ(c.jcb[3].B, 0.5);
    EXPECT_EQ(c.jcb[3].Jc, 1e8);
    EXPECT_EQ(c.jcb[3].n, 15);
    EXPECT_EQ(out,
              "Loaded measured data\ni  B[T]  theta Jc[A/m2]  n\n"
              "0\n0 0 0 1e+08 30\n1 0 90 2e+08 20\n\n"
              "1\n0 0.5 0 5e+07 25\n1 0.5 90 1e+08 15\n\n");
    const auto lines = sc3d_test::read_lines("data/JcB1.txt");
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines[0], "0\t1e+08\t30");
    EXPECT_EQ(lines[5], "0.25\t7.5e+07\t27.5");
    EXPECT_EQ(lines[39], "1.95\t5e+07\t25");  // held at the last row
    // The listing's own excursion beyond 0.5 T is not a cell leaving the table.
    EXPECT_FALSE(c.jcb_warned);

    // Later steps report silently; without nBdep the exponent is not stored.
    class_cube d = loader_state(0);
    d.it = 2;
    d.read_Jc_table();
    testing::internal::CaptureStdout();
    d.report_Jc_table();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(d.jcb[3].n, 0);
    EXPECT_EQ(sc3d_test::read_lines("data/JcB1.txt")[0], "0\t1e+08\t0");
}

TEST(JcLoad, BadTablesAreRejected) {
    struct Case {
        const char* what;
        std::optional<std::string> text;  // none: no file
        std::vector<std::string> message;
    } cases[] = {
        {"missing", std::nullopt, {"data/JcBload.txt", "cannot open"}},
        {"short", "h\n0 0 0 1e8 30\n1 0 90 2e8 20\n0 0.5 0 5e7",
         {"data/JcBload.txt", "record 3, field n", "end of file", "4 records"}},
        {"not numeric", "h\n0 0 0 1e8 30\n1 0 90 2e8x 20\n0 0.5 0 5e7 25 1 0.5 90 1e8 15\n",
         {"data/JcBload.txt", "record 2, field Jc", "'2e8x'", "expected a number"}},
        {"B rows not increasing", "h\n0 0.5 0 1e8 30\n1 0.5 90 2e8 20\n0 0.5 0 5e7 25 1 0.5 90 1e8 15\n",
         {"data/JcBload.txt", "record 3, field B", "increase"}},
        {"angles not increasing", "h\n0 0 90 1e8 30\n1 0 0 2e8 20\n0 0.5 0 5e7 25 1 0.5 90 1e8 15\n",
         {"data/JcBload.txt", "record 2, field theta", "increase"}},
        // The values: Jc and n divide and raise the power law, a row has one
        // B, every row the first row's angles; numbers as the reader takes
        // them (decimal, finite, the whole word).
        {"Jc zero", "h\n0 0 0 1e8 30\n1 0 90 0 20\n0 0.5 0 5e7 25 1 0.5 90 1e8 15\n",
         {"record 2, field Jc (row 1, entry 2): read 0, expected a positive critical current"}},
        {"Jc negative", "h\n0 0 0 1e8 30\n1 0 90 2e8 20\n0 0.5 0 -5e7 25 1 0.5 90 1e8 15\n",
         {"record 3, field Jc (row 2, entry 1): read -5e+07, expected a positive"}},
        {"n zero", "h\n0 0 0 1e8 30\n1 0 90 2e8 20\n0 0.5 0 5e7 25 1 0.5 90 1e8 0\n",
         {"record 4, field n (row 2, entry 2): read 0, expected a positive exponent"}},
        {"B differs within a row",
         "h\n0 0 0 1e8 30\n1 0 90 2e8 20\n0 0.5 0 5e7 25 1 0.6 90 1e8 15\n",
         {"record 4, field B (row 2, entry 2): read 0.6, expected 0.5 T", "one B per row"}},
        {"angles differ from the first row",
         "h\n0 0 0 1e8 30\n1 0 90 2e8 20\n0 0.5 0 5e7 25 1 0.5 80 1e8 15\n",
         {"record 4, field theta (row 2, entry 2): read 80, expected 90 degrees"}},
        {"hexadecimal", "h\n0 0 0 1e8 30\n1 0 90 0x1p27 20\n0 0.5 0 5e7 25 1 0.5 90 1e8 15\n",
         {"record 2, field Jc", "'0x1p27', expected a number"}},
        {"NUL byte",
         std::string("h\n0 0 0 1e8 30\n1 0 90 2e8") + '\0' + "5 20\n0 0.5 0 5e7 25 1 0.5 90 1e8 15\n",
         {"record 2, field Jc", "'2e8\\x005', expected a number"}},
        {"not a number", "h\n0 0 0 1e8 30\n1 0 90 nan 20\n0 0.5 0 5e7 25 1 0.5 90 1e8 15\n",
         {"record 2, field Jc", "'nan', expected a number"}},
        {"word of 1001 characters", "h\n0 0 0 " + std::string(1001, '1'),
         {"record 1, field Jc", "read a word of 1001 characters"}},
    };
    for (const Case& k : cases) {
        sc3d_test::enter_scratch_dir();
        if (k.text) write("data/JcBload.txt", *k.text);
        class_cube c = loader_state(1);
        try {
            c.read_Jc_table();
            ADD_FAILURE() << k.what << ": no error";
        } catch (const config_error& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
            for (const auto& part : k.message)
                EXPECT_NE(msg.find(part), std::string::npos) << k.what << ": " << msg;
        }
    }
    // A FIFO would block the reader: only a regular file is read.
    sc3d_test::enter_scratch_dir();
    ASSERT_EQ(mkfifo("data/JcBload.txt", 0600), 0);
    class_cube f = loader_state(1);
    try {
        f.read_Jc_table();
        ADD_FAILURE() << "a FIFO read as the table";
    } catch (const config_error& e) {
        EXPECT_NE(std::string(e.what()).find("data/JcBload.txt: not a regular file"),
                  std::string::npos) << e.what();
    }
    // Without nBdep the exponent column is not used, and not checked.
    sc3d_test::enter_scratch_dir();
    write("data/JcBload.txt", "h\n0 0 0 1e8 0\n1 0 90 2e8 -1\n0 0.5 0 5e7 0 1 0.5 90 1e8 0\n");
    class_cube c = loader_state(0);
    EXPECT_NO_THROW(c.read_Jc_table());
}

TEST(JcLoad, TableAndSampleLiveInTheRunsDataFolder) {
    sc3d_test::enter_scratch_dir();
    ASSERT_EQ(mkdir("out", 0777), 0);
    write("out/JcBload.txt", good_table);
    class_cube c = loader_state(1);
    c.ctx.data_dir = "out";
    c.read_Jc_table();
    testing::internal::CaptureStdout();
    c.report_Jc_table();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(sc3d_test::read_lines("out/JcB1.txt").size(), 40u);
    class_cube d = loader_state(1);
    d.ctx.data_dir = "none";
    try {
        d.read_Jc_table();
        ADD_FAILURE() << "no error for a missing table";
    } catch (const config_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("none/JcBload.txt: ", 0), 0u) << e.what();
    }
}

// Through the executable: the table is read and checked with the
// configuration, so a bad one stops the run (exit status 2, one line naming
// the table) before the result files of an earlier run are emptied; a good
// one is listed once, at step 1, and sampled into JcB1.txt.
TEST(JcLoad, BadTableStopsTheRunBeforeAnyFileIsTouched) {
    struct Case {
        const char* what;
        const char* text;  // nullptr: no table file
        const char* message;  // nullptr: the run succeeds
    } cases[] = {
        {"missing", nullptr, "cannot open"},
        {"not numeric", "h\n0 0 0 1e8 30\n1 0 90 abc 20\n", "record 2, field Jc"},
        {"good", "h\n0 0 0 1e8 30\n1 0 90 2e8 20\n", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        sc3d_test::enter_scratch_dir();
        write("data/loss.txt", "earlier results\n");
        if (k.text) write("data/JcBload.txt", k.text);
        sc3d_test::input_file in;
        in.set("rel", "3").set("nJcth", "2").set("nJcB", "1").set("step", "2");  // rel 3, 1 x 2 table, 2 steps
        in.write("input.txt");
        const sc3d_test::run_result r = sc3d_test::run_sc3d();
        if (!k.message) {
            ASSERT_EQ(r.status, 0) << r.err;
            std::size_t listings = 0;
            for (std::size_t p = r.record.find("Loaded measured data"); p != std::string::npos;
                 p = r.record.find("Loaded measured data", p + 1))
                ++listings;
            EXPECT_EQ(listings, 1u);
            EXPECT_EQ(sc3d_test::read_lines("data/JcB1.txt").size(), 40u);
            continue;
        }
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err.rfind("sc3d: data/JcBload.txt: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(sc3d_test::read_file("data/loss.txt"), "earlier results\n");
    }
}

}  // namespace
