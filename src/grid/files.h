// Opening and closing result files with errors that say what failed.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Opens `path` for writing (truncating, or appending when `append`).
// Throws io_error naming the path and the reason when it cannot be opened.
std::ofstream open_out(const std::string& path, bool append);

// Flushes and closes `out`; throws io_error when any write to it failed
// (a full disk, a removed directory), so no run ends with lost results.
void close_out(std::ofstream& out, const std::string& path);

// Empties (or creates) every file of `paths`. Each one is opened first and
// only when all could be opened are they emptied, so a file that cannot be
// written stops the run with every earlier result intact. Throws io_error
// naming the file and the reason.
void empty_files(const std::vector<std::string>& paths);

// Throws config_error unless every file (path, length) exists and is at
// least that long (a shorter one was changed since the lengths were taken).
void require_lengths(const std::vector<std::pair<std::string, std::uint64_t>>& files);

// Cuts each file (path, length) back to its length, once require_lengths
// holds for all; throws io_error naming the file and the reason.
void cut_files(const std::vector<std::pair<std::string, std::uint64_t>>& files);
