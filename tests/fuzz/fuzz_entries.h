// The entry functions of the fuzz targets of the three input readers: the
// positional input.txt, the TOML configuration and the measured Jc table.
//
// Each takes the bytes of one input and returns how the reader took it:
// parsed, or rejected with a config_error or io_error (one line, kept in
// `error`). Anything
// else escapes as an exception: another exception type from the reader, or
// a fuzz_finding when a parsed input breaks what the reader promises. The
// libFuzzer targets (libfuzzer_target.cpp) and the corpus test
// (test_corpus.cpp) call the same functions.
#pragma once

#include <stdexcept>
#include <string>

namespace sc3d_fuzz {

struct outcome {
    bool parsed = false;
    std::string error;  // the message of a rejection
};

// An input the reader took but handled wrongly.
struct fuzz_finding : std::logic_error {
    using std::logic_error::logic_error;
};

// The bytes as input.txt, read and checked as the program reads it.
outcome positional(const std::string& bytes);
// The bytes as input.toml.
outcome toml(const std::string& bytes);
// A first line "nJcB nJcth nBdep" for the sizes (each clamped to 1..64;
// missing ones are 1, 1 and 0), then the bytes of data/JcBload.txt.
outcome jc_table(const std::string& bytes);

}  // namespace sc3d_fuzz
