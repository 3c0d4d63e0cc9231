// Messages on the terminal: a file name or a value from the user may hold
// escape sequences, line breaks or bytes that are not UTF-8, which would
// garble or forge the one line of an error.
#pragma once

#include <cstdio>
#include <string>

// `s` with every control byte (below 0x20, 0x7f) and every byte that is not
// part of a well-formed UTF-8 sequence written as \xNN; valid UTF-8 (the
// units' "²", "≥") is kept.
std::string printable(const std::string& s);

// Puts std::cout on a buffer of its own over file descriptor 1 that keeps
// the error of the first write that failed (line-buffered on a terminal,
// flushed in blocks otherwise). Called once, at the start of main.
void checked_stdout();

// Flushes std::cout. False, with the reason in `why`, when a write to
// standard output failed at any time: a full disk, a closed pipe, /dev/full.
bool flush_stdout(std::string& why);
