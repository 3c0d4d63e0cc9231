// The configuration reader: strict parsing, comments and labels, the checks
// that stop an unusable configuration before any file is touched, the
// derived values and the echo; the plausibility warnings of the run.
#include <dirent.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/class_cube.h"
#include "run_util.h"
#include "test_util.h"

using namespace sc3d_test;

namespace {

// Names of the files in data/ with their contents, to show that nothing
// was written.
std::string data_snapshot() {
    std::string s;
    std::set<std::string> names;
    if (DIR* d = opendir("data")) {
        while (dirent* e = readdir(d)) names.insert(e->d_name);
        closedir(d);
    }
    for (const auto& n : names)
        if (n != "." && n != "..") s += n + "=" + read_file("data/" + n) + ";";
    return s;
}

// Reads `in` through input() and returns the console echo.
std::string read_config(class_cube& c, const input_file& in) {
    in.write("input.txt");
    testing::internal::CaptureStdout();
    try {
        c.input();
    } catch (...) {
        testing::internal::GetCapturedStdout();
        throw;
    }
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(Input, DefaultBlockDerivedValuesAndEcho) {
    enter_scratch_dir();
    auto c = std::make_unique<class_cube>();
    const std::string echo = read_config(*c, input_file());
    EXPECT_EQ(c->ncx, 4);
    EXPECT_EQ(c->cube, 1);
    EXPECT_EQ(c->nsurx, 5 * 3 * 2);
    EXPECT_EQ(c->nsury, 4 * 4 * 2);
    EXPECT_EQ(c->nsurz, 4 * 3 * 3);
    EXPECT_EQ(c->nedgex, 4 * 4 * 3);
    EXPECT_EQ(c->nnodes, 5 * 4 * 3);
    EXPECT_EQ(c->ngroups, 3);
    EXPECT_DOUBLE_EQ(c->dt, 1.0 / 50 / 20);
    // Every record array holds one record per entity, the compressed
    // matrices one entry per surface, nothing of the full layout.
    EXPECT_EQ(c->cells.size(), 24u);
    EXPECT_EQ(c->surfaces[1].size(), 32u);
    EXPECT_EQ(c->cmHxzy.size(), 36u);
    EXPECT_TRUE(c->mA[0].empty());
    EXPECT_EQ(c->sector_boxes.sectors(0) + c->sector_boxes.sectors(1) +
                  c->sector_boxes.sectors(2),
              c->nsall);
    EXPECT_EQ(c->uBa[2], 1.0);
    EXPECT_EQ(c->Bat, 0.0);
    const std::string want =
        "ncx: 4\nncy: 3\nncz: 2\ncx 1 mm\ncy 1 mm\ncz 1 mm\nnscx 2\nnscy 2\nnscz 2\n"
        "shiftx1 1\nshiftx2 1\nshifty1 1\nshifty2 1\nshiftz1 1\n"
        "nsx1 2\nnsy1 2\nnsz1 1\nnsx2 3\nnsy2 2\nnsz2 2\nnsx3 3\nnsy3 2\nnsz3 2\n"
        "nsall1 4\nnsall2 12\nnsall3 12\nnsall 28\n"
        "nsurx 30\nnsury 32\nnsurz 36\ncube 1\nthreads 1\nshape 0\nJo: 1e+08\nJol: 0\n";
    EXPECT_EQ(echo, want);
    // The second echo of the run comes from the derived state alone.
    testing::internal::CaptureStdout();
    c->echo_input();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
}

TEST(Input, LabelsAreArbitraryWords) {
    enter_scratch_dir();
    input_file a, b;
    for (auto& l : b.label) l = "same_label_everywhere";
    b.label[7] = "x";
    auto ca = std::make_unique<class_cube>(), cb = std::make_unique<class_cube>();
    EXPECT_EQ(read_config(*ca, a), read_config(*cb, b));
    EXPECT_EQ(cb->ncy, 3);
    EXPECT_EQ(cb->magrot, 0);
}

TEST(Input, ValuesSeparatedByAnyWhiteSpace) {
    enter_scratch_dir();
    input_file in;
    std::string text;
    for (size_t i = 0; i < in.value.size(); ++i)
        text += in.label[i] + (i % 2 ? "\n\n  " : " \t") + in.value[i] + (i % 3 ? " " : "\n");
    {
        std::ofstream("input.txt") << text;
    }
    auto c = std::make_unique<class_cube>();
    testing::internal::CaptureStdout();
    c->input();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c->ncz, 2);
    EXPECT_EQ(c->Jc, 1e8);
}

// Each case: entries to change, the entry the message must name, and a
// piece of what it must say. The case starts from `example` (an example's
// input.txt; none: the 4 x 3 x 2 block of test_util.h) with `table` as its
// data/JcBload.txt (none: no table); an error of the table names no entry
// (`entry` 0) and `name` is the start of its message after the file name.
// Each runs the executable (with the options `args`) in a data folder that
// holds an earlier loss.txt and a marker file, which must survive untouched.
struct bad_case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> set;
    int entry;
    const char* name;
    const char* text;
    const char* example = nullptr;
    const char* table = nullptr;
    const char* args = "";
};

class InputRejects : public testing::TestWithParam<bad_case> {};

// Shown with a failing case in place of its bytes. Static in bad_case's
// namespace, where GoogleTest's printer finds it.
static void PrintTo(const bad_case& bc, std::ostream* os) {
    *os << '"' << bc.what << "\": entries " << testing::PrintToString(bc.set)
        << (bc.example ? std::string(" of examples/") + bc.example : std::string())
        << ", the message naming entry " << bc.entry << " (" << bc.name << ") and quoting \""
        << bc.text << '"';
}

TEST_P(InputRejects, NamesEntryAndWritesNothing) {
    const bad_case& bc = GetParam();
    enter_scratch_dir();
    { std::ofstream("data/loss.txt") << "earlier results\n"; }
    { std::ofstream("data/marker.txt") << "written before the run\n"; }
    input_file in = bc.example ? input_from(std::string(SC3D_SOURCE_DIR) + "/examples/" +
                                            bc.example + "/input.txt")
                               : input_file();
    for (const auto& s : bc.set) in.set(s.first, s.second);
    in.write("input.txt");
    if (bc.table) std::ofstream("data/JcBload.txt") << bc.table;
    const std::string before = data_snapshot();
    const run_result r = run_sc3d(bc.args);
    EXPECT_EQ(r.status, 2) << bc.what << ": " << r.err;
    const std::string tag =
        bc.entry ? "sc3d: input.txt: entry " + std::to_string(bc.entry) + " (" + bc.name + ")"
                 : std::string("sc3d: data/JcBload.txt: ") + bc.name;
    EXPECT_EQ(r.err.rfind(tag, 0), 0u) << r.err;
    const std::string quote = bc.entry ? std::string("\"") + bc.text + "\"" : bc.text;
    EXPECT_NE(r.err.find(quote), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    EXPECT_TRUE(r.out.empty()) << "no echo for a rejected file: " << r.out;
    EXPECT_EQ(data_snapshot(), before);
}

const bad_case k_bad[] = {
    {"int written as real", {{"ncxs", "40.0"}}, 6, "ncxs", "40.0"},
    {"trailing garbage", {{"Jc", "1e8x"}}, 41, "Jc", "1e8x"},
    {"word for a real", {{"Lx", "wide"}}, 1, "Lx", "wide"},
    {"non-finite real", {{"Ec", "inf"}}, 40, "Ec", "inf"},
    {"int overflow", {{"step", "99999999999"}}, 55, "step", "99999999999"},
    {"zero cells", {{"ncy", "0"}}, 8, "ncy", "0"},
    {"negative cells", {{"ncxs", "-3"}}, 6, "ncxs", "-3"},
    {"negative linear cells", {{"ncxl", "-1"}}, 7, "ncxl", "-1"},
    {"zero size", {{"Lz", "0"}}, 4, "Lz", "0"},
    {"zero threads", {{"threads", "0"}}, 58, "threads", "0"},
    {"zero steps per period", {{"ns", "0"}}, 54, "ns", "0"},
    {"zero frequency", {{"f", "0"}}, 52, "f", "0"},
    // tolJ = 0 has the program choose the tolerance.
    {"negative tolerance", {{"tolJ", "-1e-3"}}, 56, "tolJ", "-1e-3"},
    {"mesh 4", {{"mesh", "4"}}, 34, "mesh", "4"},
    // The compressed matrices hold one element per family: cells of one width.
    {"mesh 3 compressed", {{"mesh", "3"}}, 5, "matrix_mode", "0"},
    {"rel 6", {{"rel", "6"}}, 35, "rel", "6"},
    {"rel fractional", {{"rel", "1.5"}}, 35, "rel", "1.5"},
    {"symm 3", {{"symm", "3"}}, 39, "symm", "3"},
    {"matrix_mode 2", {{"matrix_mode", "2"}}, 5, "matrix_mode", "2"},
    {"shape 6", {{"shape", "6"}}, 57, "shape", "6"},
    {"Jc zero", {{"Jc", "0"}}, 41, "Jc", "0"},
    {"Ec zero", {{"Ec", "0"}}, 40, "Ec", "0"},
    {"sphere without Jol", {{"shape", "1"}}, 42, "Jol", "0"},
    {"Bamode 3", {{"Bamode", "3"}}, 19, "Bamode", "3"},
    {"flag numA", {{"numA", "2"}}, 15, "numA", "2"},
    {"flag plane", {{"plane", "-1"}}, 20, "plane", "-1"},
    {"flag magnet", {{"magnet", "2"}}, 73, "magnet", "2"},
    {"flag magrot", {{"magrot", "5"}}, 89, "magrot", "5"},
    {"one cell thick twice", {{"ncy", "1"}, {"ncz", "1"}}, 9, "ncz", "1"},
    {"mesh 2 nscx not ncxs", {{"mesh", "2"}, {"nscx", "2"}}, 59, "nscx", "2"},
    {"mesh 2 nscx odd", {{"mesh", "2"}, {"ncxs", "3"}, {"nscx", "3"}}, 59, "nscx", "3"},
    {"mesh 2 no linear width", {{"mesh", "2"}, {"nscx", "4"}, {"ncxl", "2"}}, 2, "Llx", "0"},
    {"mesh 2 linear width too big",
     {{"mesh", "2"}, {"nscx", "4"}, {"ncxl", "2"}, {"Llx", "0.004"}}, 2, "Llx", "0.004"},
    {"stack ncz mismatch",
     {{"shape", "4"}, {"ntapes", "2"}, {"nczt", "2"}, {"ncz", "4"}}, 9, "ncz", "4"},
    {"stack zero gap",
     {{"shape", "4"}, {"ntapes", "2"}, {"nczt", "2"}, {"ncz", "5"}, {"dgap", "0"}},
     14, "dgap", "0"},
    {"stack zero tape",
     {{"shape", "4"}, {"ntapes", "2"}, {"nczt", "2"}, {"ncz", "5"}, {"dtape", "-1e-6"}},
     13, "dtape", "-1e-6"},
    {"mirror with even x", {{"symm", "2"}}, 6, "ncxs", "4"},
    {"mirror with even z", {{"symm", "2"}, {"ncxs", "5"}, {"ncz", "2"}}, 9, "ncz", "2"},
    {"magnet motion 3", {{"magnet", "1"}, {"magmove", "3"}}, 74, "magmove", "3"},
    {"magnet rows 0", {{"magnet", "1"}, {"magarr", "0"}}, 86, "magarr", "0"},
    {"observation box empty", {{"plane", "1"}, {"ncyp", "0"}}, 29, "ncyp", "0"},
    {"Jc table without rows", {{"rel", "3"}, {"nJcB", "0"}}, 38, "nJcB", "0"},
    {"negative sector size", {{"nscz", "-1"}}, 61, "nscz", "-1"},
    {"sector one cell wide", {{"nscx", "1"}}, 59, "nscx", "1"},
    {"negative shift", {{"shifty2", "-1"}}, 65, "shifty2", "-1"},
    {"expansion sector size", {{"multipole", "1"}, {"nscye", "0"}}, 70, "nscye", "0"},
    {"negative near range", {{"multipole", "1"}, {"nnear", "-1"}}, 72, "nnear", "-1"},
    // Sector shifts: at most the sector size and the computed cells.
    {"shift beyond the layers", {{"shiftz1", "3"}}, 66, "shiftz1", "3"},
    {"shift beyond the size", {{"shiftx2", "3"}}, 63, "shiftx2", "3"},
    {"shift beyond the cells", {{"nscy", "8"}, {"shifty2", "4"}}, 65, "shifty2", "4"},
    {"shift beyond the mirrored half",
     {{"symm", "2"}, {"ncxs", "5"}, {"ncz", "3"}, {"nscx", "5"}, {"shiftx1", "4"}},
     62, "shiftx1", "4"},
    {"shift with multipoles", {{"multipole", "1"}, {"shiftz2", "13"}}, 67, "shiftz2", "13"},
    // Mirror mode: only the currents of a field along z have its parities.
    {"mirror with a transport current",
     {{"symm", "2"}, {"ncxs", "5"}, {"ncz", "3"}, {"Ismax", "20"}}, 21, "Ismax", "20"},
    {"mirror with a tilted field",
     {{"symm", "2"}, {"ncxs", "5"}, {"ncz", "3"}, {"thetaBa", "30"}}, 32, "thetaBa", "30"},
    {"mirror with a tilted second field",
     {{"symm", "2"}, {"ncxs", "5"}, {"ncz", "3"}, {"Bamode", "1"}, {"Bamax2", "0.01"},
      {"thetaBa2", "90"}, {"step", "6"}},
     33, "thetaBa2", "90"},
    {"mirror with a magnet", {{"symm", "2"}, {"ncxs", "5"}, {"ncz", "3"}, {"magnet", "1"}},
     73, "magnet", "1"},
    {"mirror with spots of raised Jc",
     {{"symm", "2"}, {"ncxs", "5"}, {"ncz", "3"}, {"cellvar", "1"}}, 43, "cellvar", "1"},
    // Open faces on a bulk: the reference method's sector search circled
    // for hours (the default method runs it, ShapeFive.BulkTape...).
    {"open faces on a bulk", {{"shape", "5"}}, 57, "shape", "5", nullptr, nullptr, "--reference"},
    {"n(B) without the table", {{"nBdep", "1"}, {"rel", "2"}}, 36, "nBdep", "1"},
    {"n(B) with constant Jc", {{"nBdep", "1"}}, 36, "nBdep", "1"},
    {"pulse ends before its first step", {{"Bamode", "1"}, {"step", "5"}}, 55, "step", "5"},
    // Physical bounds: a unit slip or a typing error, not a sample.
    {"length of a kilometre and more", {{"Lx", "1e4"}}, 1, "Lx", "1e4"},
    {"negative linear width", {{"Llx", "-0.001"}}, 2, "Llx", "-0.001"},
    {"negative observation box", {{"Lzp", "-0.001"}}, 27, "Lzp", "-0.001"},
    {"field in mT", {{"Bamax", "-2000"}}, 17, "Bamax", "-2000"},
    {"transport current beyond 1e7 A", {{"Ismax", "1e8"}}, 21, "Ismax", "1e8"},
    {"Ec below 1e-12 V/m", {{"Ec", "1e-13"}}, 40, "Ec", "1e-13"},
    {"Jc beyond 1e15 A/m2", {{"Jc", "1e16"}}, 41, "Jc", "1e16"},
    {"anisotropic Jc too small", {{"rel", "4"}, {"Jcpe", "1e-4"}}, 47, "Jcpe", "1e-4"},
    {"Jc(B) field scale beyond 1000 T", {{"rel", "2"}, {"B0", "2e3"}}, 48, "B0", "2e3"},
    {"exponent beyond 1000", {{"N", "1001"}}, 49, "N", "1001"},
    {"linear exponent 0", {{"Nl", "0"}}, 50, "Nl", "0"},
    {"Jc(B) exponent beyond 1000", {{"alpha", "1e4"}}, 51, "alpha", "1e4"},
    {"frequency beyond 1 GHz", {{"f", "2e9"}}, 52, "f", "2e9"},
    {"frequency below 1 uHz", {{"f", "1e-7"}}, 52, "f", "1e-7"},
    {"threads beyond 1024", {{"threads", "1025"}}, 58, "threads", "1025"},
    {"magnet of no length", {{"magnet", "1"}, {"Lmag", "0"}}, 76, "Lmag", "0"},
    {"magnet without loops", {{"magnet", "1"}, {"nloops", "0"}}, 78, "nloops", "0"},
    {"magnet inside the sample", {{"magnet", "1"}, {"gapm", "-0.001"}}, 83, "gapm", "-0.001"},
    // Counts past 32 bits: 65536^2 observation cells wrapped to 0.
    {"ncz + 1 wraps", {{"ncz", "2147483647"}}, 9, "ncz", "2147483647"},
    {"observation cells wrap", {{"plane", "1"}, {"ncxp", "65536"}, {"ncyp", "65536"}},
     28, "ncxp", "65536"},
    {"Jc table entries wrap", {{"rel", "3"}, {"nJcB", "65536"}, {"nJcth", "65536"}},
     38, "nJcB", "65536"},
    // Beyond any memory: records of 10^9 cells (terabytes), multipole tables
    // of 10^6 expansion sectors times 3 10^6 surfaces (petabytes), an
    // observation box of 10^8 cells.
    {"records beyond memory", {{"ncxs", "1000"}, {"ncy", "1000"}, {"ncz", "1000"}},
     9, "ncz", "1000"},
    {"multipole tables beyond memory",
     {{"multipole", "1"}, {"ncxs", "100"}, {"ncy", "100"}, {"ncz", "100"}, {"nscxe", "1"},
      {"nscye", "1"}, {"nscze", "1"}},
     69, "nscxe", "1"},
    {"observation box beyond memory",
     {{"plane", "1"}, {"ncxp", "10000"}, {"ncyp", "10000"}}, 28, "ncxp", "10000"},
    // The reader: hexadecimal reals, bytes that would break the message
    // (shown as \xNN), and quotes cut after 40 bytes.
    {"hexadecimal real", {{"Lx", "0x1p-7"}}, 1, "Lx", "0x1p-7"},
    {"NUL byte in a value", {{"Jc", std::string("1e7\0" "5", 5)}}, 41, "Jc", "1e7\\x005"},
    {"control byte in a value", {{"Ly", "0.01\x01"}}, 3, "Ly", "0.01\\x01"},
    {"long value quoted in part", {{"Lx", std::string(50, 'w')}}, 1, "Lx",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {"word of more than 1000 characters", {{"Lz", std::string(1001, '1')}}, 4, "Lz",
     "1111111111111111111111111111111111111111"},
    // 200^3 cells: the full matrices need hundreds of terabytes.
    {"full layout beyond memory",
     {{"matrix_mode", "1"}, {"ncxs", "200"}, {"ncy", "200"}, {"ncz", "200"}},
     5, "matrix_mode", "1"},
    // The fuzzed inputs that crashed, wrote NaN, ran out of memory or ran
    // for hours, each from the example it came from with only the listed
    // entries changed.
    {"fuzz multipole shiftz1", {{"multipole", "1"}, {"shiftz1", "13"}}, 66, "shiftz1", "13",
     "default"},
    {"fuzz multipole shifty2", {{"shifty2", "25"}, {"nscye", "3"}, {"nnear", "3"}}, 65,
     "shifty2", "25", "multipole"},
    {"fuzz multipole shiftx2", {{"shiftz2", "0"}, {"shiftx2", "25"}, {"multipole", "1"}}, 63,
     "shiftx2", "25", "default"},
    {"fuzz multipole shifty2 61", {{"shiftx2", "2"}, {"shifty2", "61"}, {"multipole", "1"}}, 65,
     "shifty2", "61", "default"},
    {"fuzz shiftz2", {{"shiftz2", "13"}}, 67, "shiftz2", "13", "default"},
    {"fuzz shiftx2", {{"shiftx2", "25"}}, 63, "shiftx2", "25", "default"},
    {"fuzz shiftz1 wraps", {{"shiftz1", "2147483647"}}, 66, "shiftz1", "2147483647", "default"},
    {"fuzz nBdep rel 2", {{"rel", "2"}, {"nBdep", "1"}}, 36, "nBdep", "1", "default"},
    {"fuzz nBdep rel 4", {{"rel", "4"}, {"nBdep", "1"}}, 36, "nBdep", "1", "default"},
    {"fuzz nBdep rel 5", {{"rel", "5"}, {"nBdep", "1"}}, 36, "nBdep", "1", "default"},
    {"fuzz observation box nczp", {{"plane", "1"}, {"nczp", "2147483647"}}, 30, "nczp",
     "2147483647", "default"},
    {"fuzz observation box ncyp", {{"plane", "1"}, {"ncyp", "2147483647"}}, 29, "ncyp",
     "2147483647", "default"},
    {"fuzz B0", {{"rel", "2"}, {"B0", "1e300"}}, 48, "B0", "1e300", "default"},
    {"fuzz magnet diameter 0", {{"Dmag", "0"}}, 77, "Dmag", "0", "flux-pump"},
    {"fuzz magnet diameter -1", {{"Dmag", "-1"}}, 77, "Dmag", "-1", "flux-pump"},
    {"fuzz magnet length", {{"Lmag", "1e300"}}, 76, "Lmag", "1e300", "flux-pump"},
    {"fuzz loops 1e9", {{"nloops", "1e9"}}, 78, "nloops", "1e9", "flux-pump"},
    {"fuzz loops 3e9", {{"nloops", "3e9"}}, 78, "nloops", "3e9", "flux-pump"},
    {"fuzz Lx tiny", {{"Lx", "1e-300"}}, 1, "Lx", "1e-300", "default"},
    {"fuzz Lx huge", {{"Lx", "1e300"}}, 1, "Lx", "1e300", "default"},
    {"fuzz Ly tiny", {{"Ly", "1e-300"}}, 3, "Ly", "1e-300", "default"},
    {"fuzz Ly huge", {{"Ly", "1e300"}}, 3, "Ly", "1e300", "default"},
    {"fuzz Lz tiny", {{"Lz", "1e-300"}}, 4, "Lz", "1e-300", "default"},
    {"fuzz Lz huge", {{"Lz", "1e300"}}, 4, "Lz", "1e300", "default"},
    {"fuzz N", {{"N", "1e30"}}, 49, "N", "1e30", "default"},
    {"fuzz Ec", {{"Ec", "1e300"}}, 40, "Ec", "1e300", "default"},
    {"fuzz Jc", {{"Jc", "1e-300"}}, 41, "Jc", "1e-300", "default"},
    {"fuzz f", {{"f", "5e-324"}}, 52, "f", "5e-324", "default"},
    {"fuzz Ismax", {{"Ismax", "1e300"}}, 21, "Ismax", "1e300", "default"},
    {"fuzz alpha", {{"rel", "2"}, {"alpha", "1e300"}}, 51, "alpha", "1e300", "default"},
    {"fuzz Jol", {{"shape", "1"}, {"Jol", "1e-300"}}, 42, "Jol", "1e-300", "default"},
    {"fuzz threads", {{"threads", "2147483647"}}, 58, "threads", "2147483647", "default"},
    {"fuzz Jc table rows", {{"rel", "3"}, {"nJcB", "2147483647"}}, 38, "nJcB", "2147483647",
     "default"},
    {"fuzz open faces on a bulk", {{"shape", "5"}}, 57, "shape", "5", "default", nullptr,
     "--reference"},
    {"fuzz mirror tape", {{"symm", "2"}}, 21, "Ismax", "20", "tape-transport"},
    {"fuzz mirror magnet", {{"symm", "2"}}, 73, "magnet", "1", "flux-pump"},
    {"fuzz mirror strip with spots", {{"cellvar", "1"}}, 43, "cellvar", "1", "strip-field"},
    {"fuzz layers with one-layer sectors", {{"cellvar", "1"}, {"ncz", "3"}}, 61, "nscz", "1",
     "tape-transport"},
    // Entries that overflowed into NaN or inf in the result files, or ran
    // without end: the magnet's positions, angles and count, the field's
    // angles, a tolerance below the iteration's floor, a stack taller than
    // the sample.
    {"magnet position 1e155", {{"xm0", "1e155"}}, 82, "xm0", "1e155", "flux-pump"},
    {"sweep start 1e308", {{"xm1", "1e308"}}, 79, "xm1", "1e308", "flux-pump"},
    {"sweep end -1e308", {{"xm2", "-1e308"}}, 80, "xm2", "-1e308", "flux-pump"},
    {"magnet start angle 1e308", {{"angm0", "1e308"}}, 84, "angm0", "1e308", "flux-pump"},
    {"no magnet on the wheel", {{"nmag", "0"}}, 85, "nmag", "0", "flux-pump"},
    {"field azimuth 1e308", {{"phiBa", "1e308"}}, 31, "phiBa", "1e308", "tape-transport"},
    {"field angle 1e308", {{"thetaBa", "1e308"}}, 32, "thetaBa", "1e308", "default"},
    {"tolerance below the floor", {{"tolJ", "1e-9"}}, 56, "tolJ", "1e-9"},
    {"tolerance denormal", {{"tolJ", "4.9e-324"}}, 56, "tolJ", "4.9e-324"},
    {"stack taller than Lz",
     {{"shape", "4"}, {"ntapes", "2"}, {"nczt", "1"}, {"ncz", "3"}, {"dtape", "1000"},
      {"dgap", "1e-6"}, {"Lz", "201e-6"}, {"Jol", "1e7"}},
     4, "Lz", "201e-6"},
    // The Jc table: missing, or with values the lookup cannot use.
    {"fuzz Jc table missing", {{"rel", "3"}}, 0, "cannot open", "rel = 3 needs", "default"},
    {"fuzz Jc zero", {{"rel", "3"}, {"nJcB", "2"}, {"nJcth", "2"}}, 0,
     "record 2, field Jc (row 1, entry 2)", "read 0, expected a positive critical current density",
     "default", "h\n0 0 0 1e8 30\n1 0 90 0 20\n0 0.5 0 5e7 25\n1 0.5 90 1e8 15\n"},
    {"fuzz n negative", {{"rel", "3"}, {"nJcB", "2"}, {"nJcth", "2"}, {"nBdep", "1"}}, 0,
     "record 3, field n (row 2, entry 1)", "read -25, expected a positive exponent", "default",
     "h\n0 0 0 1e8 30\n1 0 90 2e8 20\n0 0.5 0 5e7 -25\n1 0.5 90 1e8 15\n"},
    {"Jc table exponent 1e18", {{"rel", "3"}, {"nJcB", "2"}, {"nJcth", "2"}, {"nBdep", "1"}}, 0,
     "record 2, field n (row 1, entry 2)", "read 1e+18, expected a positive exponent up to 1000",
     "default", "h\n0 0 0 1e8 30\n1 0 90 2e8 1e18\n0 0.5 0 5e7 25\n1 0.5 90 1e8 15\n"},
    {"fuzz B differs within a row", {{"rel", "3"}, {"nJcB", "2"}, {"nJcth", "2"}}, 0,
     "record 4, field B (row 2, entry 2)", "read 0.7, expected 0.5 T", "default",
     "h\n0 0 0 1e8 30\n1 0 90 2e8 20\n0 0.5 0 5e7 25\n1 0.7 90 1e8 15\n"},
};

INSTANTIATE_TEST_SUITE_P(Table, InputRejects, testing::ValuesIn(k_bad),
                         [](const testing::TestParamInfo<bad_case>& i) {
                             return param_name(i.param.what);
                         });

// The open faces of a bulk (shape 5 on the 4 x 3 x 2 block): the default
// method reads it, the reference method refuses it and names the way out.
TEST(Input, BulkTapeOnlyInTheDefaultMethod) {
    enter_scratch_dir();
    input_file in;
    in.set("shape", "5");
    auto c = std::make_unique<class_cube>();
    EXPECT_NO_THROW(read_config(*c, in));
    EXPECT_TRUE(c->exact_open_faces());
    auto r = std::make_unique<class_cube>();
    r->ctx.options.reference = true;
    try {
        read_config(*r, in);
        FAIL() << "accepted under --reference";
    } catch (const config_error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("circle without end under --reference; use the default method"),
                  std::string::npos) << m;
    }
}

TEST(Input, MemoryGuardSaysHowMuchAndWhatToDo) {
    enter_scratch_dir();
    input_file in;
    in.set("matrix_mode", "1").set("ncxs", "200").set("ncy", "200").set("ncz", "200");
    auto c = std::make_unique<class_cube>();
    try {
        read_config(*c, in);
        FAIL() << "accepted";
    } catch (const config_error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("GiB"), std::string::npos) << m;
        EXPECT_NE(m.find("available"), std::string::npos) << m;
        EXPECT_NE(m.find("matrix_mode 0"), std::string::npos) << m;
    }
}

// Only a regular file is read: a FIFO would block the reader, a device
// never end, a directory read as empty.
TEST(Input, ConfigurationMustBeARegularFile) {
    enter_scratch_dir();
    ASSERT_EQ(mkdir("dir.txt", 0755), 0);
    ASSERT_EQ(mkfifo("fifo.txt", 0644), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"dir.txt", "a directory"}, {"fifo.txt", "a FIFO"}, {"/dev/zero", "a device"}};
    for (const auto& k : cases) {
        config cfg;
        try {
            read_config(k.first, cfg);
            ADD_FAILURE() << k.first << ": accepted";
        } catch (const config_error& e) {
            const std::string m = e.what();
            EXPECT_EQ(m.rfind(k.first, 0), 0u) << m;
            EXPECT_NE(m.find(k.second), std::string::npos) << m;
            EXPECT_NE(m.find("regular file"), std::string::npos) << m;
        }
    }
}

TEST(Input, MissingAndShortFiles) {
    enter_scratch_dir();
    auto c = std::make_unique<class_cube>();
    try {
        c->input();
        FAIL() << "missing file accepted";
    } catch (const config_error& e) {
        EXPECT_NE(std::string(e.what()).find("input.txt"), std::string::npos);
    }
    // 44 complete entries and a label without its value.
    input_file in;
    std::ofstream out("input.txt");
    for (int i = 0; i < 44; ++i) out << in.label[i] << " " << in.value[i] << "\n";
    out << "lrho\n";
    out.close();
    try {
        c->input();
        FAIL() << "short file accepted";
    } catch (const config_error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("entry 45 (lrho)"), std::string::npos) << m;
        EXPECT_NE(m.find("89"), std::string::npos) << m;
    }
}

TEST(Input, LinearMaterialFilmAndFieldDirection) {
    enter_scratch_dir();
    // Linear strip: rho from the strip, Jol = Ec/rho; a film (ncz = 1).
    input_file in;
    in.set("ncxl", "2").set("ncz", "1").set("Lz", "1e-6").set("nscx", "3");
    in.set("phiBa", "0").set("thetaBa", "90");
    auto c = std::make_unique<class_cube>();
    const std::string echo = read_config(*c, in);
    EXPECT_EQ(c->ncx, 6);
    EXPECT_EQ(c->cube, 0);
    EXPECT_EQ(c->nsurz, 2 * 6 * 3);
    const double rho = 1e-8 * 1 / (0.004 / 6 * 2);
    EXPECT_DOUBLE_EQ(c->rho, rho);
    EXPECT_DOUBLE_EQ(c->Jol, 1e-4 / rho);
    EXPECT_NE(echo.find("shape 0\nrho: 7.5e-06\nJo: 1e+08\nJol: 13.3333\n"), std::string::npos)
        << echo;
    // (cy/cx)/(ncy/ncx) = (1/(2/3)) / (3/6)
    EXPECT_NE(echo.find("Cartezian ratio 3\n"), std::string::npos) << echo;
    // cos(pi/2) of the z component falls below 1e-12 and is set to 0.
    EXPECT_EQ(c->uBa[0], 1.0);
    EXPECT_EQ(c->uBa[1], 0.0);
    EXPECT_EQ(c->uBa[2], 0.0);
    EXPECT_TRUE(c->mA[2].empty());
}

TEST(Input, NoAmplitudeKeepsConfiguredDirection) {
    enter_scratch_dir();
    input_file in;
    in.set("Bamax", "0").set("phiBa", "90").set("thetaBa", "90");
    auto c = std::make_unique<class_cube>();
    read_config(*c, in);
    EXPECT_EQ(c->uBa[0], 0.0);
    EXPECT_EQ(c->uBa[1], 1.0);
    EXPECT_EQ(c->uBa[2], 0.0);
}

TEST(Input, OptionalEchoLinesAndArrays) {
    enter_scratch_dir();
    input_file in;
    // A stack of two tapes; expansion sectors; full matrices, observation box,
    // magnet, Jc table and transport current.
    in.set("shape", "4").set("Jol", "1e6").set("ntapes", "2").set("nczt", "2").set("ncz", "5");
    in.set("multipole", "1").set("nscxe", "3").set("nscye", "2").set("nscze", "2");
    in.set("matrix_mode", "1").set("plane", "1").set("magnet", "1");
    in.set("rel", "3").set("nJcth", "4").set("nJcB", "3").set("Ismax", "1");
    {
        // The table the reader checks: 3 fields of 4 angles each.
        std::ofstream t("data/JcBload.txt");
        t << "i B theta Jc n\n";
        for (const char* B : {"0", "0.5", "1"})
            for (int a = 0; a < 4; ++a) t << a << ' ' << B << ' ' << 30 * a << " 1e8 20\n";
    }
    auto c = std::make_unique<class_cube>();
    const std::string echo = read_config(*c, in);
    EXPECT_NE(echo.find("nsall 16\nnsxe 2\nnsye 2\nnsze 3\nnseall 12\nnsurx "), std::string::npos)
        << echo;
    EXPECT_NE(echo.find("shape 4\nstack of tapes\nJo: "), std::string::npos) << echo;
    const std::int64_t sx = c->nsurx, sz = c->nsurz, nc = c->ncells;
    EXPECT_EQ(static_cast<std::int64_t>(c->mA[0].size()), sx * (sx + 1) / 2);
    EXPECT_EQ(static_cast<std::int64_t>(c->mHyzx.size()), nc * sz);
    EXPECT_TRUE(c->cmA[0].empty());
    EXPECT_EQ(static_cast<std::int64_t>(c->emA[2].size()), sz * 12);
    EXPECT_EQ(c->esf_k1[2].size(), 12u);
    EXPECT_EQ(c->esectors.size(), 12u);
    EXPECT_EQ(c->rcp.size(), 3u * 4u);
    EXPECT_EQ(static_cast<std::int64_t>(c->eHxyz.size()), 4 * static_cast<std::int64_t>(c->nsury));
    EXPECT_EQ(c->fp_Ee.size(), 6u);
    EXPECT_EQ(c->Bmz.size(), static_cast<size_t>(nc));
    EXPECT_EQ(c->jcb.size(), 12u);
    EXPECT_EQ(c->snA[1].size(), static_cast<size_t>(c->nsury));
}

TEST(Input, ClearFilesAndParameterSummary) {
    enter_scratch_dir();
    auto c = std::make_unique<class_cube>();
    read_config(*c, input_file().set("magnet", "1"));
    { std::ofstream("data/loss.txt") << "old\n"; }
    { std::ofstream("data/cross_plane.txt") << "kept\n"; }
    c->clear_files();
    EXPECT_EQ(read_file("data/loss.txt"), "");
    EXPECT_EQ(read_file("data/Flux_Pump_Accu.txt"), "");
    EXPECT_EQ(read_file("data/cross_plane.txt"), "kept\n");  // grows across runs
    c->save_par();
    EXPECT_EQ(read_file("data/par_plot.plt"),
              "x= 0.004\ny= 0.003\nz= 0.002\nncx= 4\nncy= 3\nncz= 2\nstep= 5\nBamax= 0.01\n"
              "Ismax= 0\nns= 20\nN= 30\nT= 0.02\nf= 50\ndt= 0.001\nJc= 1e+08\nJcpa= 1e+08\n"
              "Jcpe= 1e+08\nrel= 1\nnsxe= 0\nnsye= 0\nnsze= 0\n");
    // Without a magnet the flux-pump files are not touched.
    auto d = std::make_unique<class_cube>();
    enter_scratch_dir();
    read_config(*d, input_file());
    d->clear_files();
    EXPECT_NE(access("data/loss.txt", F_OK), -1);
    EXPECT_EQ(access("data/Flux_Pump.txt", F_OK), -1);
    // A result file that cannot be written is an error, not a silent skip.
    enter_scratch_dir();
    ASSERT_EQ(rmdir("data"), 0);
    EXPECT_THROW(d->clear_files(), io_error);
    EXPECT_THROW(d->save_par(), io_error);
}

// ---- comments, labels and plausibility warnings ----

namespace {

// Every entry of `c` as a number, in file order: two configurations are
// the same when these agree exactly (both come from the same value texts).
std::vector<double> entry_values(const config& c) {
    std::vector<double> v;
    for (const config_entry& e : config_entries()) v.push_back(entry_value(e, c));
    return v;
}

// Reads `path` into a fresh state with its console in `out` and `err`.
std::unique_ptr<class_mcube> read_into(const std::string& path, std::ostringstream& out,
                                       std::ostringstream& err) {
    auto c = std::make_unique<class_mcube>();
    c->ctx.con = console(out, err, verbosity::normal);
    c->input(path);
    return c;
}

// One "label<TAB>value" line per entry of `in`.
std::vector<std::string> entry_lines(const input_file& in) {
    std::vector<std::string> l;
    for (size_t i = 0; i < in.value.size(); ++i) l.push_back(in.label[i] + "\t" + in.value[i]);
    return l;
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

// Each way of decorating the plain file with comments and blank lines must
// read to the same configuration and echo, with no free label.
TEST(InputComments, CommentAndBlankLinesAreSkipped) {
    struct decor {
        const char* what;
        std::string (*text)(const std::vector<std::string>& lines);
    };
    const decor cases[] = {
        {"header and blank lines",
         [](const std::vector<std::string>& l) {
             std::string t = "# sc3d configuration\n#\n\n";
             for (const auto& s : l) t += s + "\n\n";
             return t;
         }},
        {"indented comment before every entry",
         [](const std::vector<std::string>& l) {
             std::string t;
             for (const auto& s : l) t += " \t # about the next entry\n" + s + "\n";
             return t;
         }},
        // A commented-out entry looks like one but is not read.
        {"commented-out entries",
         [](const std::vector<std::string>& l) {
             std::string t;
             for (const auto& s : l) t += "#" + s + "7\n" + s + "\n";
             return t;
         }},
        {"CRLF line ends and blank-only lines",
         [](const std::vector<std::string>& l) {
             std::string t = "# windows file\r\n";
             for (const auto& s : l) t += s + "\r\n \t\r\n";
             return t;
         }},
        // A comment after the value on every line, the last one included
        // (once read as more entries, shifting every later one).
        {"comment after the value on every line",
         [](const std::vector<std::string>& l) {
             std::string t;
             for (const auto& s : l) t += s + " # unit and meaning, 2 words\n";
             return t;
         }},
        {"comment glued to the value",
         [](const std::vector<std::string>& l) {
             std::string t;
             for (const auto& s : l) t += s + "#no space\n";
             return t;
         }},
        // Label and value on lines of their own, a comment between them.
        {"comment between label and value",
         [](const std::vector<std::string>& l) {
             std::string t;
             for (const auto& s : l) {
                 const size_t tab = s.find('\t');
                 t += s.substr(0, tab) + "\n# its value:\n" + s.substr(tab + 1) + "\n";
             }
             return t;
         }},
    };
    enter_scratch_dir();
    input_file in;
    in.set("ncz", "3").set("Bamax", "0.02");  // differ from the defaults somewhere
    in.write("plain.txt");
    std::ostringstream out0, err0;
    const auto plain = read_into("plain.txt", out0, err0);
    for (const decor& d : cases) {
        write_text("input.txt", d.text(entry_lines(in)));
        std::ostringstream out, err;
        std::unique_ptr<class_mcube> c;
        try {
            c = read_into("input.txt", out, err);
        } catch (const config_error& e) {
            ADD_FAILURE() << d.what << ": " << e.what();
            continue;
        }
        EXPECT_EQ(entry_values(*c), entry_values(*plain)) << d.what;
        EXPECT_EQ(out.str(), out0.str()) << d.what;
        EXPECT_TRUE(c->free_labels.empty()) << d.what;
    }
}

// Labels: one naming another entry stops the read, naming both entries;
// one naming no entry is accepted and listed.
TEST(InputLabels, AnotherEntrysLabelIsAnErrorOthersAreListed) {
    struct label_case {
        const char* what;
        void (*edit)(std::vector<std::string>& lines);
        const char* error;   // the whole message, "" when accepted
        const char* listed;  // list_free_labels() of an accepted file
    };
    const label_case cases[] = {
        {"ncy and ncz swapped",
         [](std::vector<std::string>& l) { std::swap(l[7], l[8]); },
         "input.txt: entry 8 (ncy): the label \"ncz\" names entry 9; lines swapped or missing?",
         ""},
        // A lost line shows where it was lost, not as a short file.
        {"ncy lost", [](std::vector<std::string>& l) { l.erase(l.begin() + 7); },
         "input.txt: entry 8 (ncy): the label \"ncz\" names entry 9; lines swapped or missing?",
         ""},
        {"old name of the other unused entry",
         [](std::vector<std::string>& l) { l[11] = "unused88\t0"; },
         "input.txt: entry 12 (unused12): the label \"unused88\" names entry 88; lines swapped "
         "or missing?",
         ""},
        {"free labels", [](std::vector<std::string>& l) {
             l[7] = "width_y 3";
             l[40] = "jc\t1e8";  // names match case-sensitively
         },
         "",
         "entry 8 (ncy): the label \"width_y\" names no entry\n"
         "entry 41 (Jc): the label \"jc\" names no entry\n"},
        // "unused" is the old name of entries 12 and 88 only.
        {"unused", [](std::vector<std::string>& l) {
             l[11] = "unused\t0";
             l[87] = "unused\t0";
             l[19] = "unused\t0";
         },
         "", "entry 20 (plane): the label \"unused\" names no entry\n"},
    };
    enter_scratch_dir();
    for (const label_case& k : cases) {
        std::vector<std::string> lines = entry_lines(input_file());
        k.edit(lines);
        std::string text;
        for (const auto& s : lines) text += s + "\n";
        write_text("input.txt", text);
        std::ostringstream out, err;
        std::string msg;
        std::unique_ptr<class_mcube> c;
        try {
            c = read_into("input.txt", out, err);
        } catch (const config_error& e) {
            msg = e.what();
        }
        EXPECT_EQ(msg, k.error) << k.what;
        if (!c) continue;
        std::ostringstream listed;
        c->list_free_labels(listed);
        EXPECT_EQ(listed.str(), k.listed) << k.what;
        EXPECT_EQ(c->ncy, 3) << k.what;
    }
}

// Every example reads as it did when the labels were skipped: value texts
// at the even word positions, parsed by the table. None has a free label
// or gives a plausibility warning.
TEST(InputExamples, ReadAsPlainWordPairsAndGiveNoWarning) {
    for (const char* ex : {"default", "flux-pump", "multipole", "strip-field", "tape-transport"}) {
        const std::string path = std::string(SC3D_SOURCE_DIR) + "/examples/" + ex + "/input.txt";
        std::ifstream f(path);
        std::vector<std::string> words;
        for (std::string w; f >> w;) words.push_back(w);
        ASSERT_EQ(words.size(), 2u * k_config_entries) << ex;
        config want;
        for (const config_entry& e : config_entries())
            ASSERT_TRUE(parse_entry(e, words[2 * (e.pos - 1) + 1], want)) << ex << " " << e.name;
        enter_scratch_dir();
        std::ostringstream out, err;
        const auto c = read_into(path, out, err);
        EXPECT_EQ(entry_values(*c), entry_values(want)) << ex;
        EXPECT_TRUE(c->free_labels.empty()) << ex;
        c->warn_implausible();
        EXPECT_EQ(err.str(), "") << ex;
    }
}

// Each case: entries changed from a quiet block (3 cells across every
// dimension, one complete cycle of a 10 mT sine field), and a piece of each
// warning line expected, in order; none for a plausible case.
struct warn_case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> lines;
    bool reference = false;  // the run's --reference
};

static void PrintTo(const warn_case& k, std::ostream* os) {
    *os << '"' << k.what << "\": " << testing::PrintToString(k.set);
}

class InputWarns : public testing::TestWithParam<warn_case> {};

TEST_P(InputWarns, OneLineEachOnlyWhenImplausible) {
    const warn_case& k = GetParam();
    enter_scratch_dir();
    input_file in;
    in.set("ncz", "3").set("step", "25");
    for (const auto& s : k.set) in.set(s.first, s.second);
    in.write("input.txt");
    std::ostringstream out, err;
    const auto c = read_into("input.txt", out, err);
    EXPECT_EQ(err.str(), "") << "reading alone is quiet";
    c->ctx.options.reference = k.reference;
    c->warn_implausible();
    // The console counts each warning once (the summary reports the count).
    EXPECT_EQ(c->ctx.con.warnings(), static_cast<int>(k.lines.size())) << err.str();
    std::vector<std::string> got;
    std::istringstream s(err.str());
    for (std::string l; std::getline(s, l);) got.push_back(l);
    ASSERT_EQ(got.size(), k.lines.size()) << err.str();
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].rfind("sc3d: warning: ", 0), 0u) << got[i];
        EXPECT_NE(got[i].find(k.lines[i]), std::string::npos) << got[i];
    }
}

const warn_case k_warn[] = {
    {"plausible block", {}, {}},
    {"strong field", {{"Bamax", "6"}}, {"Bamax = 6 T is above 5 T"}},
    {"strong negative field", {{"Bamax", "-5.5"}}, {"Bamax = -5.5 T"}},
    {"field of 5 T", {{"Bamax", "5"}}, {}},
    {"strong second field", {{"Bamode", "1"}, {"Bamax2", "7"}}, {"Bamax2 = 7 T"}},
    {"second field unused", {{"Bamax2", "7"}, {"f2", "2e6"}}, {}},
    {"high frequency", {{"f", "2e6"}}, {"f = 2e+06 Hz is above 1 MHz"}},
    {"frequency of 1 MHz", {{"f", "1e6"}}, {}},
    {"high second frequency", {{"Bamode", "1"}, {"f2", "5e6"}}, {"f2 = 5e+06 Hz"}},
    {"current in a closed block", {{"Ismax", "2"}}, {"Ismax = 2 A with shape 0"}},
    {"current in an open film", {{"Ismax", "2"}, {"shape", "5"}, {"ncz", "1"}, {"Lz", "1e-6"}}, {}},
    {"run ends inside the cycle", {{"step", "24"}},
     {"step = 24 ends at 1.2 periods (ns = 20)"}},
    {"run ends at the start of the cycle", {{"step", "5"}}, {"step = 25 completes it"}},
    {"run ends in the virgin ramp", {{"step", "4"}},
     {"step = 4 ends at 0.2 periods (ns = 20), before the loss window"}},
    {"triangle ends inside the cycle", {{"Bamode", "2"}, {"step", "10"}}, {"step = 10"}},
    {"pulse", {{"Bamode", "1"}, {"step", "10"}}, {}},
    {"current ends inside the cycle",
     {{"Bamax", "0"}, {"Ismax", "2"}, {"shape", "5"}, {"ncz", "1"}, {"Lz", "1e-6"}, {"step", "10"}},
     {"step = 10"}},
    {"magnet alone", {{"Bamax", "0"}, {"magnet", "1"}, {"step", "10"}}, {}},
    {"two cells through the thickness", {{"ncz", "2"}},
     {"ncz = 2: only 2 cells across the sample along z, so the through-thickness"}},
    {"film", {{"ncz", "1"}, {"Lz", "1e-6"}}, {}},
    {"two cells along x and y", {{"ncxs", "2"}, {"ncy", "2"}},
     {"ncxs + ncxl = 2", "ncy = 2"}},
    // Nothing varies along a periodic tape: two long cells along it are
    // enough (1 mm x 150 mm x 1 um); with a magnet the field varies along y.
    {"two long cells along a periodic tape",
     {{"Ismax", "2"}, {"shape", "5"}, {"ncz", "1"}, {"Lz", "1e-6"}, {"Lx", "0.003"},
      {"ncxs", "3"}, {"Ly", "0.3"}, {"ncy", "2"}},
     {}},
    {"two long cells along a film",
     {{"ncz", "1"}, {"Lz", "1e-6"}, {"Lx", "0.003"}, {"ncxs", "3"}, {"Ly", "0.3"}, {"ncy", "2"}},
     {"ncy = 2", "cells 150 times longer than short"}},
    {"two long cells along a periodic tape with a magnet",
     {{"Bamax", "0"}, {"magnet", "1"}, {"shape", "5"}, {"ncz", "1"}, {"Lz", "1e-6"},
      {"Lx", "0.003"}, {"ncxs", "3"}, {"Ly", "0.3"}, {"ncy", "2"}},
     {"ncy = 2", "cells 150 times longer than short"}},
    {"two cells per tape",
     {{"shape", "4"}, {"Jol", "1e6"}, {"ntapes", "2"}, {"nczt", "2"}, {"ncz", "5"}},
     {"nczt = 2: only 2 cells across each tape along z", "cells 2000 times longer than short"}},
    {"film tapes", {{"shape", "4"}, {"Jol", "1e6"}, {"ntapes", "2"}, {"nczt", "1"}}, {}},
    {"samples over 1 m", {{"Lx", "1.2"}, {"Ly", "1.2"}, {"Lz", "0.4"}},
     {"Lx = 1.2 m is over 1 m", "Ly = 1.2 m is over 1 m"}},
    {"samples under 1 um", {{"Lx", "9e-7"}, {"Ly", "9e-7"}, {"Lz", "9e-7"}},
     {"Lx = 9e-07 m is under 1 um", "Ly = 9e-07", "Lz = 9e-07"}},
    {"flat cells", {{"Lz", "2.4e-5"}}, {"cells 125 times longer than short"}},
    {"cells 99 times longer", {{"Lz", "3.03e-5"}}, {}},
    {"low Jc", {{"Jc", "5e4"}}, {"Jc = 50000 A/m2 is outside 1e5 to 1e12 A/m2"}},
    {"high Jc", {{"Jc", "2e12"}}, {"Jc = 2e+12 A/m2"}},
    {"Jc of 1e5 and 1e12", {{"Jc", "1e5"}, {"Jcpa", "1e12"}}, {}},
    // The default method's tolJ is a share of the step's change; the
    // reference method's a step of J relative to Jc.
    {"coarse tolJ at N 100", {{"tolJ", "0.01"}, {"N", "100"}},
     {"tolJ = 0.01 with N = 100: each step resolves the current to about 1 % of its change "
      "over the step"}},
    {"coarse tolJ at N 100, reference", {{"tolJ", "0.01"}, {"N", "100"}},
     {"tolJ = 0.01 with N = 100: the current is resolved to about 1 % of Jc"}, true},
    {"coarse tolJ at N 50, reference", {{"tolJ", "0.002"}, {"N", "50"}},
     {"tolJ = 0.002 with N = 50"}, true},
    // Finer than the chosen 3e-3: no warning in the default method.
    {"tolJ 0.002 at N 50", {{"tolJ", "0.002"}, {"N", "50"}}, {}},
    {"tolJ 1e-3 at N 100", {{"tolJ", "0.001"}, {"N", "100"}}, {}},
    {"coarse tolJ at N 49", {{"tolJ", "0.01"}, {"N", "49"}}, {}},
    {"coarse tolJ, flux flow", {{"tolJ", "0.01"}, {"N", "100"}, {"rel", "5"}}, {}},
    // Near the floor of 1e-8 each step takes several times longer.
    {"fine tolJ", {{"tolJ", "1e-8"}}, {"tolJ = 1e-08 is near the finest tolerance"}},
    {"tolJ 1e-6", {{"tolJ", "1e-6"}}, {}},
    // 0: the chosen tolerance, not a fine one.
    {"tolJ chosen", {{"tolJ", "0"}}, {}},
    // 1 mm x 21 mm x 1 mm cells; the limit is 20.
    {"long cells, reference", {{"Lx", "0.003"}, {"ncxs", "3"}, {"Ly", "0.063"}, {"Lz", "0.003"}},
     {"cells 21 times longer than wide"}, true},
    {"long cells, default method",
     {{"Lx", "0.003"}, {"ncxs", "3"}, {"Ly", "0.063"}, {"Lz", "0.003"}}, {}},
    {"cells 19 times longer, reference",
     {{"Lx", "0.003"}, {"ncxs", "3"}, {"Ly", "0.057"}, {"Lz", "0.003"}}, {}, true},
    {"long cells, reference, numerical kernels",
     {{"Lx", "0.003"}, {"ncxs", "3"}, {"Ly", "0.063"}, {"Lz", "0.003"}, {"numA", "1"}}, {}, true},
    // The film's 1 um thickness is no cell length: 1 mm x 1 mm x 1 um.
    {"film cells, reference", {{"ncz", "1"}, {"Lz", "1e-6"}}, {}, true},
    {"everything at once",
     {{"Bamax", "9"}, {"f", "3e6"}, {"Ismax", "1"}, {"step", "20"}, {"ncz", "2"}},
     {"Bamax = 9 T", "f = 3e+06 Hz", "Ismax = 1 A", "step = 20", "ncz = 2"}},
};

INSTANTIATE_TEST_SUITE_P(Table, InputWarns, testing::ValuesIn(k_warn),
                         [](const testing::TestParamInfo<warn_case>& i) {
                             return param_name(i.param.what);
                         });
