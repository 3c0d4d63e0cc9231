// The main of the test binaries: GoogleTest's, with a listener that removes
// the scratch directories of a test when it ends, passed or failed.
// SC3D_KEEP_SCRATCH=1 keeps them and prints their paths, to look at the
// files of a failing test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>

#include "test_util.h"

namespace {

class scratch_cleaner : public testing::EmptyTestEventListener {
public:
    scratch_cleaner(std::string home, bool keep) : home_(std::move(home)), keep_(keep) {}

    void OnTestEnd(const testing::TestInfo& t) override {
        clean(std::string(t.test_suite_name()) + "." + t.name());
    }
    // Directories made outside a test (a suite's tear-down).
    void OnTestProgramEnd(const testing::UnitTest&) override { clean("test program"); }

private:
    void clean(const std::string& owner) {
        auto& dirs = sc3d_test::scratch_dirs();
        if (dirs.empty()) return;
        // The working directory is one of the scratch directories: leave it
        // first, so that the next test starts where the binary was started.
        if (chdir(home_.c_str()) != 0)
            std::cerr << "cannot return to " << home_ << " after " << owner << "\n";
        for (const auto& d : dirs) {
            if (keep_) {
                std::cout << "scratch directory of " << owner << " kept: " << d << "\n";
                continue;
            }
            std::error_code ec;
            std::filesystem::remove_all(d, ec);
            if (ec)
                std::cerr << "cannot remove scratch directory " << d << " of " << owner << ": "
                          << ec.message() << "\n";
        }
        dirs.clear();
    }

    std::string home_;
    bool keep_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const char* keep = std::getenv("SC3D_KEEP_SCRATCH");
    testing::UnitTest::GetInstance()->listeners().Append(new scratch_cleaner(
        std::filesystem::current_path().string(), keep && std::string(keep) == "1"));
    return RUN_ALL_TESTS();
}
