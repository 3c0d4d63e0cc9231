// The entry functions of the fuzz targets of the input readers: the
// positional input.txt, the TOML configuration, the measured Jc table, the
// command line, and the magnet and angle entries through the run's set-up.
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

// The bytes as a command line: the arguments separated by NUL bytes (or
// line breaks), parsed as sc3d parses argv. A finding: another exception
// than usage_error, a thread count outside 1 to 1024, a message that stays
// unprintable after escaping.
outcome command_line(const std::string& bytes);
// Lines "name value" for the magnet's and the applied field's entries
// (position, path, angles, count, motion, waveform), over a small film with
// a magnet. A configuration that is read must give finite magnet positions,
// a finite magnet field at the sample and a finite field direction at every
// step; one that is not is refused with one clean line.
outcome magnet(const std::string& bytes);

}  // namespace sc3d_fuzz
