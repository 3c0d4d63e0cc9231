// The per-step result files on a small block: the header lines a fresh run
// starts them with, line counts, the "#step: " label, layer separators,
// column counts and a few values set by hand.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/class_cube.h"
#include "grid/files.h"
#include "output/result_file.h"
#include "output/run_view.h"
#include "output/text_blocks.h"
#include "output/text_writer.h"
#include "test_util.h"
#include "output/geometry_files.h"

namespace {

using sc3d_test::input_file;
using sc3d_test::read_lines;

// A 4 x 3 x 2 block (the default input) read and laid out as a run does,
// in a fresh scratch directory, at its first time step; with `begin` the
// result files are started (their header lines) as a fresh run does.
struct small_state {
    class_cube c;
    explicit small_state(const input_file& in = input_file(), bool begin = true) {
        sc3d_test::enter_scratch_dir();
        in.write("input.txt");
        testing::internal::CaptureStdout();
        c.input("input.txt");
        c.build_records();
        write_geometry_files(c);
        testing::internal::GetCapturedStdout();
        c.it = 1;
        if (begin) text_writer().begin_run(run_view_of(c), false);
    }
};

std::set<std::string> data_files() {
    std::set<std::string> names;
    if (DIR* d = opendir("data")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> f;
    std::string s;
    std::istringstream in(line);
    while (std::getline(in, s, '\t')) f.push_back(s);
    return f;
}

std::string fmt(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Checks `groups` groups of `per_group` lines of `ncols` fields from line
// `at` on, each group followed by `blanks` empty lines. Returns the line
// after them.
size_t check_groups(const std::vector<std::string>& L, size_t at, int groups, int per_group,
                    int ncols, int blanks, const std::string& what) {
    for (int g = 0; g < groups; ++g) {
        for (int r = 0; r < per_group; ++r, ++at) {
            if (at >= L.size()) {
                ADD_FAILURE() << what << ": file ends in group " << g;
                return at;
            }
            EXPECT_EQ(fields(L[at]).size(), static_cast<size_t>(ncols))
                << what << " line " << at + 1 << ": " << L[at];
        }
        for (int e = 0; e < blanks; ++e, ++at)
            if (at < L.size()) {
                EXPECT_EQ(L[at], "") << what << " line " << at + 1;
            }
    }
    return at;
}

// The same after the "#step: " line of a step's block.
size_t check_block(const std::vector<std::string>& L, size_t at, int step_label, int groups,
                   int per_group, int ncols, int blanks, const std::string& what) {
    if (at >= L.size()) {
        ADD_FAILURE() << what << ": no block at line " << at + 1;
        return at;
    }
    EXPECT_EQ(L[at], "#step: " + std::to_string(step_label)) << what;
    return check_groups(L, at + 1, groups, per_group, ncols, blanks, what);
}

TEST(ResultFiles, SurfaceFiles) {
    for (const char* Ismax : {"0", "2"}) {
        small_state s(input_file().set("Ismax", Ismax));
        class_cube& c = s.c;
        const int n = c.surface_index(0, 2, 1, 1);
        c.fld.surfaces[0][n].J = 2e8;
        c.fld.surfaces[0][n].dJ = 5e7;
        save_surface(run_view_of(c));
        c.it = 2;
        save_surface(run_view_of(c));
        const bool src = c.Ismax != 0;
        struct Case {
            const char* path;
            int ndata, ncols;
        } cases[] = {
            {"data/output_Jx.txt", 5 * 3 * 2, 10},
            {"data/output_Jy.txt", 4 * 4 * 2, src ? 13 : 11},
            {"data/output_Jz.txt", 4 * 3 * 3, src ? 11 : 10},
        };
        for (const Case& k : cases) {
            const auto L = read_lines(k.path);
            ASSERT_EQ(L.size(), 2 + 2 * (1 + static_cast<size_t>(k.ndata))) << k.path;
            EXPECT_EQ(L[0][0], '#');
            size_t at = check_block(L, 2, 0, 1, k.ndata, k.ncols, 0, k.path);
            check_block(L, at, 1, 1, k.ndata, k.ncols, 0, k.path);
        }
        // Column J is the current density reached in the step, J + dJ.
        const auto f = fields(read_lines("data/output_Jx.txt")[3 + n]);
        EXPECT_EQ(f[0], std::to_string(n));
        EXPECT_EQ(f[1] + f[2] + f[3], "211");
        EXPECT_EQ(f[7], "2.5e+08");
        EXPECT_EQ(f[8], "5e+07");
    }
}

TEST(ResultFiles, EdgeFilesLayersAndCoordinateOrder) {
    small_state s;
    class_cube& c = s.c;
    const int nx = c.edge_index(0, 1, 2, 0);
    c.fld.edges[0][nx].dT = 3.5;
    save_edge(run_view_of(c));
    struct Case {
        const char* path;
        int layers, per_layer;
    } cases[] = {
        {"data/output_dTz.txt", 2, 5 * 4},  // z layers of (ncx+1)(ncy+1) edges
        {"data/output_dTx.txt", 4, 3 * 4},  // x layers of (ncz+1)(ncy+1)
        {"data/output_dTy.txt", 3, 3 * 5},  // y layers of (ncz+1)(ncx+1)
    };
    for (const Case& k : cases) {
        const auto L = read_lines(k.path);
        ASSERT_EQ(L.size(), 3 + static_cast<size_t>(k.layers) * (k.per_layer + 2)) << k.path;
        check_block(L, 2, 0, k.layers, k.per_layer, 5, 2, k.path);
    }
    // X-edge (1, 2, 0): layer i = 1, then k = 0, j = 2; written as y, z, x.
    const auto f = fields(read_lines("data/output_dTx.txt")[3 + (12 + 2) + 2]);
    const edge_rec& e = c.edges[0][nx];
    EXPECT_EQ(f, (std::vector<std::string>{std::to_string(nx), fmt(e.rc[1]), fmt(e.rc[2]),
                                           fmt(e.rc[0]), "3.5"}));
}

TEST(ResultFiles, CellFilesSlicesCrossSectionsAndTotalCurrent) {
    small_state s;
    class_cube& c = s.c;
    // Current along y in the middle row j = 1, growing with x.
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 4; ++i) c.fld.cells[c.icell(i, 1, k)].J[1] = 1e8 * (i + 1);
    cell_state& v = c.fld.cells[c.icell(3, 2, 1)];
    v.E[0] = 3e-4, v.E[1] = 4e-4;
    // I = sum over the middle row of dx dz Jy = 1 mm^2 * 1e8 A/m^2 * (1+2+3+4) * 2 layers;
    // 1e-12 relative covers the rounding of the cell sizes and the 8 terms.
    c.cross_section_current();
    EXPECT_LT(std::fabs(c.Itotal / 2000 - 1), 1e-12) << c.Itotal;
    testing::internal::CaptureStdout();
    save_3d(run_view_of(c), text_fields::xyz);
    c.it = 2;
    save_3d(run_view_of(c), text_fields::xyz);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the writers print nothing";

    struct Case {
        const char* path;
        int blocks, per_block, ncols, blanks;
    } cases[] = {
        {"data/output3Dz.txt", 2, 12, 44, 2},     // z layers
        {"data/output3Dx.txt", 4, 6, 37, 2},      // x slices
        {"data/output3Dy.txt", 3, 8, 37, 2},      // y slices
        {"data/cross_sectionX.txt", 2, 3, 9, 2},  // cells i = ncx/2, per z layer
        {"data/cross_sectionY.txt", 1, 8, 10, 2}, // cells j = ncy/2, one block
    };
    for (const Case& k : cases) {
        const auto L = read_lines(k.path);
        const size_t block = 1 + static_cast<size_t>(k.blocks) * (k.per_block + k.blanks);
        ASSERT_EQ(L.size(), 2 + 2 * block) << k.path;
        size_t at = check_block(L, 2, 0, k.blocks, k.per_block, k.ncols, k.blanks, k.path);
        EXPECT_EQ(at, 2 + block);
        check_block(L, at, 1, k.blocks, k.per_block, k.ncols, k.blanks, k.path);
    }

    const auto z = read_lines("data/output3Dz.txt");
    const auto fe = fields(z[3 + 12 + 2 + c.icell(3, 2, 0)]);  // second layer
    EXPECT_EQ(fe[0], std::to_string(c.icell(3, 2, 1)));
    EXPECT_EQ(fe[43], "0.0005");  // |E|
    const auto fj = fields(z[3 + c.icell(2, 1, 0)]);
    EXPECT_EQ(fj[9], "3e+08");
    EXPECT_EQ(fj[11], "3e+08");  // |J|
    for (int col = 38; col < 43; ++col) EXPECT_EQ(fj[col], "0") << "magnet column " << col + 1;

    // Row order: y innermost in the x file, x innermost in the y file.
    EXPECT_EQ(fields(read_lines("data/output3Dx.txt")[4])[0], std::to_string(c.icell(0, 1, 0)));
    const auto y = read_lines("data/output3Dy.txt");
    EXPECT_EQ(fields(y[3 + 4])[0], std::to_string(c.icell(0, 0, 1)));
    EXPECT_EQ(fields(y[3])[13] + fields(y[3])[14], "00");  // U and N not written there

    // The running row number covers the step's block and restarts with it.
    const auto x = read_lines("data/cross_sectionX.txt");
    EXPECT_EQ(fields(x[3 + 3 + 2])[0], "3");
    EXPECT_EQ(fields(x[2 + 1 + 2 * 5 + 1])[0], "0");
    EXPECT_EQ(fields(x[3])[1], fmt(c.cells[c.icell(2, 0, 0)].rc[0]));  // i = ncx/2
}

TEST(ResultFiles, ColumnAveragesAndTz) {
    small_state s;
    class_cube& c = s.c;
    c.fld.cells[c.icell(1, 2, 0)].T[2] = 1;
    c.fld.cells[c.icell(1, 2, 1)].T[2] = 3;
    c.fld.cells[c.icell(1, 2, 1)].J[0] = 4e8;
    c.cal_AV();
    const size_t col = static_cast<size_t>(c.icell(1, 2, 0));
    EXPECT_EQ(c.avTz[col], 2);
    EXPECT_EQ(c.avJx[col], 2e8);
    save_AV(run_view_of(c));
    const auto av = read_lines("data/outputAV.txt");
    ASSERT_EQ(av.size(), 2 + 1 + 12 + 2u);
    check_block(av, 2, 0, 1, 12, 13, 2, "outputAV");
    const auto f = fields(av[3 + col]);
    EXPECT_EQ(f[0], std::to_string(col));
    EXPECT_EQ(f[4], "2e+08");
    EXPECT_EQ(f[12], "2");

    // Tz: rows of constant x (ncx groups of ncy), one empty line, rows of
    // constant y (ncy groups of ncx), two empty lines.
    const auto tz = read_lines("data/Tz.txt");
    ASSERT_EQ(tz.size(), 1 + 4 * 4 + 1 + 3 * 5 + 2u);
    size_t at = check_block(tz, 0, 0, 4, 3, 3, 1, "Tz rows of constant x");
    EXPECT_EQ(tz[at], "");
    at = check_groups(tz, at + 1, 3, 4, 3, 1, "Tz rows of constant y");
    EXPECT_EQ(at + 2, tz.size());
    const cell_rec& r = c.cells[col];
    EXPECT_EQ(tz[1 + 1 * 4 + 2], fmt(r.rc[0]) + "\t" + fmt(r.rc[1]) + "\t2");
    EXPECT_EQ(tz[1 + 16 + 1 + 2 * 5 + 1], fmt(r.rc[0]) + "\t" + fmt(r.rc[1]) + "\t2");
}

TEST(ResultFiles, FilmTzHoldsTheCellValues) {
    small_state s(input_file().set("ncz", "1").set("Lz", "1e-6").set("nscz", "1"));
    class_cube& c = s.c;
    c.fld.cells[c.icell(3, 0, 0)].T[2] = 7.25;
    save_Tz(run_view_of(c));
    const auto tz = read_lines("data/Tz.txt");
    ASSERT_EQ(tz.size(), 1 + 4 * 4 + 1 + 3 * 5 + 2u);
    EXPECT_EQ(fields(tz[1 + 3 * 4])[2], "7.25");
    EXPECT_EQ(fields(tz[1 + 16 + 1 + 3])[2], "7.25");
}

TEST(ResultFiles, ObservationBox) {
    struct Case {
        const char* ncyp;
        int rows;  // box rows, cross-plane lines (row j = ncy/2 = 1 only)
        int cross;
    } cases[] = {{"2", 2, 2}, {"1", 1, 0}};
    for (const Case& k : cases) {
        small_state s(input_file().set("plane", "1").set("ncyp", k.ncyp));
        class_cube& c = s.c;
        c.t = 0.02;
        c.B_Jp[3 * 1 + 2] = 0.125;
        save_plane(run_view_of(c));
        const auto p = read_lines("data/output_plane.txt");
        ASSERT_EQ(p.size(), 2 + 1 + 2 * k.rows + 2u) << k.ncyp;
        check_block(p, 2, 0, 1, 2 * k.rows, 10, 2, "output_plane");
        EXPECT_EQ(fields(p[4])[6], "0.125");
        const auto x = read_lines("data/cross_plane.txt");
        ASSERT_EQ(x.size(), 2 + 1 + k.cross + 2u) << k.ncyp;
        check_block(x, 2, 0, 1, k.cross, 11, 2, "cross_plane");
        if (k.cross) {
            EXPECT_EQ(fields(x[3])[0], std::to_string(c.iplanecell(0, 1, 0)));
            EXPECT_EQ(fields(x[3])[1], "0.02");
        }
    }
}

TEST(ResultFiles, FluxPumpFiles) {
    small_state s(input_file().set("magnet", "1").set("step", "2"));
    class_cube& c = s.c;
    c.dt = 1e-3;
    c.flux_pump_step();
    save_3d(run_view_of(c), text_fields::xyz);
    save_flux_pump(run_view_of(c));
    EXPECT_TRUE(read_lines("data/Flux_Pump_Accu.txt").empty()) << "written at the last step only";
    c.it = 2;
    c.flux_pump_step();  // also moves t to it * dt, the time column of the row
    save_3d(run_view_of(c), text_fields::xyz);
    save_flux_pump(run_view_of(c));
    const auto fp = read_lines("data/Flux_Pump.txt");
    ASSERT_EQ(fp.size(), 4u);
    EXPECT_EQ(fields(fp[2]).size(), 14u);
    EXPECT_EQ(fp[3].back(), '\t');
    EXPECT_EQ(fields(fp[3])[0], "2");
    EXPECT_EQ(fields(fp[3])[1], "0.002");
    const auto line = read_lines("data/Flux_Pump_Line.txt");
    ASSERT_EQ(line.size(), 2 + 2 * (1 + 4 + 2u));
    check_block(line, 2, 0, 1, 4, 6, 2, "Flux_Pump_Line");
    const auto acc = read_lines("data/Flux_Pump_Accu.txt");
    ASSERT_EQ(acc.size(), 4u);
    const auto a = fields(acc[3]);
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0], "2");
    EXPECT_EQ(a[3], a[4]);
}

// begin_run of a fresh run heads exactly the per-step files the
// configuration writes (two '#' lines each); a resumed run's begin_run
// writes nothing.
TEST(ResultFiles, BeginRunHeadsTheConfiguredFiles) {
    const std::set<std::string> always = {
        "output_Jx.txt",     "output_Jy.txt",  "output_Jz.txt",      "output_dTz.txt",
        "output_dTx.txt",    "output_dTy.txt", "output3Dz.txt",      "output3Dx.txt",
        "output3Dy.txt",     "loss.txt",       "cross_sectionX.txt", "cross_sectionY.txt"};
    struct Case {
        const char* name;
        input_file in;
        std::set<std::string> extra;
    } cases[] = {
        {"bulk", input_file(), {"outputAV.txt"}},
        {"film, observation box, magnet",
         input_file().set("ncz", "1").set("Lz", "1e-6").set("nscz", "1").set("plane", "1").set("magnet", "1"),
         {"output_plane.txt", "cross_plane.txt", "Flux_Pump.txt", "Flux_Pump_Line.txt"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        small_state s(k.in, false);
        const std::set<std::string> before = data_files();
        text_writer().begin_run(run_view_of(s.c), true);
        EXPECT_EQ(data_files(), before) << "resumed";

        text_writer().begin_run(run_view_of(s.c), false);
        std::set<std::string> expect = always;
        expect.insert(k.extra.begin(), k.extra.end());
        std::set<std::string> added;
        for (const std::string& n : data_files())
            if (!before.count(n)) added.insert(n);
        EXPECT_EQ(added, expect);
        for (const std::string& n : expect) {
            const auto L = read_lines("data/" + n);
            ASSERT_EQ(L.size(), 2u) << n;
            EXPECT_EQ(L[0].substr(0, 2), "#1") << n;
        }
    }
}

// A reader of a file while the run writes it sees whole lines: the blocks
// that go to the file before close() end at a line end.
TEST(ResultFile, BlocksEndAtLineEnds) {
    sc3d_test::enter_scratch_dir();
    result_file out("f.txt");
    int rows = 0;
    std::string now;
    while (now.size() < 200000) {  // three blocks or more
        out << rows << '\t' << 1.0 / (rows + 3) << '\t' << "x" << '\n';  // lines of varied length
        if (++rows % 97 != 0) continue;
        now = sc3d_test::read_file("f.txt");
        ASSERT_TRUE(now.empty() || now.back() == '\n') << "after row " << rows;
    }
    out.close();
    EXPECT_EQ(read_lines("f.txt").size(), static_cast<size_t>(rows));
}

// A write that fails (a full disk, a file-size limit) names the file and
// the reason, and takes the unfinished block out again: the file keeps what
// it held before.
TEST(ResultFile, FailedWriteSaysWhyAndKeepsTheFileWhole) {
    sc3d_test::enter_scratch_dir();
    {
        result_file old("f.txt");
        old << "old line\n";
        old.close();
    }
    struct rlimit was;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    struct rlimit small = was;
    small.rlim_cur = 4096;  // the file may grow to one page
    signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of the signal
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string what;
    try {
        result_file out("f.txt");
        for (int n = 0; n < 20000; ++n) out << n << '\t' << 0.5 * n << '\n';
        out.close();
    } catch (const io_error& e) {
        what = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(what, "cannot write f.txt: File too large");
    EXPECT_EQ(sc3d_test::read_file("f.txt"), "old line\n");

    what.clear();
    try {
        result_file full("/dev/full");
        full << "a line\n";
        full.close();
    } catch (const io_error& e) {
        what = e.what();
    }
    EXPECT_EQ(what, "cannot write /dev/full: No space left on device");
}

// Emptying the files of a run: one that cannot be opened stops it before any
// is emptied.
TEST(ResultFile, NoFileEmptiedUnlessAllCanBeWritten) {
    sc3d_test::enter_scratch_dir();
    for (const char* n : {"a.txt", "b.txt"}) {
        result_file f(n);
        f << "kept\n";
        f.close();
    }
    try {
        empty_files({"a.txt", "b.txt", "missing/c.txt"});
        ADD_FAILURE() << "no error";
    } catch (const io_error& e) {
        EXPECT_STREQ(e.what(), "cannot open missing/c.txt for writing: No such file or directory");
    }
    EXPECT_EQ(sc3d_test::read_file("a.txt"), "kept\n");
    EXPECT_EQ(sc3d_test::read_file("b.txt"), "kept\n");
    empty_files({"a.txt", "b.txt"});
    EXPECT_EQ(sc3d_test::read_file("a.txt"), "");
}

}  // namespace
