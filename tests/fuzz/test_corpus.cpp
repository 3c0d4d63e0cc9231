// Every file of the fuzz corpus (tests/fuzz/<target>/) through its target's
// entry function: each must be parsed or rejected with one clean line,
// never crash or throw anything else. A file named "ok-..." is a valid
// input and must be parsed, so that the corpus keeps reaching past the
// first checks of its reader; one named "bad-..." must be rejected.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

struct corpus_file {
    std::string target;  // the directory, and the entry function
    std::string path;
};

sc3d_fuzz::outcome feed(const corpus_file& f) {
    const std::string bytes = sc3d_test::read_file(f.path);
    if (f.target == "positional") return sc3d_fuzz::positional(bytes);
    if (f.target == "toml") return sc3d_fuzz::toml(bytes);
    if (f.target == "command_line") return sc3d_fuzz::command_line(bytes);
    if (f.target == "magnet") return sc3d_fuzz::magnet(bytes);
    return sc3d_fuzz::jc_table(bytes);
}

std::vector<corpus_file> corpus() {
    std::vector<corpus_file> files;
    for (const char* target : {"positional", "toml", "jc_table", "command_line", "magnet"}) {
        const fs::path dir = fs::path(SC3D_SOURCE_DIR) / "tests" / "fuzz" / target;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) files.push_back({target, entry.path().string()});
    }
    std::sort(files.begin(), files.end(),
              [](const corpus_file& a, const corpus_file& b) { return a.path < b.path; });
    return files;
}

void PrintTo(const corpus_file& f, std::ostream* os) { *os << f.path; }

class FuzzCorpus : public testing::TestWithParam<corpus_file> {};

TEST_P(FuzzCorpus, ParsedOrRejectedCleanly) {
    const corpus_file& f = GetParam();
    sc3d_fuzz::outcome got;
    try {
        got = feed(f);
    } catch (const std::exception& e) {
        FAIL() << f.path << ": " << e.what();
    }
    const std::string name = fs::path(f.path).filename().string();
    if (name.rfind("ok-", 0) == 0)
        EXPECT_TRUE(got.parsed) << f.path << " is a valid input: " << got.error;
    if (name.rfind("bad-", 0) == 0) EXPECT_FALSE(got.parsed) << f.path << " is an invalid input";
}

INSTANTIATE_TEST_SUITE_P(Files, FuzzCorpus, testing::ValuesIn(corpus()),
                         [](const testing::TestParamInfo<corpus_file>& p) {
                             return sc3d_test::param_name(
                                 p.param.target + "_" + fs::path(p.param.path).filename().string());
                         });

}  // namespace
