// Opening and closing result files with errors that say what failed.
#pragma once

#include <fstream>
#include <string>

// Opens `path` for writing (truncating, or appending when `append`).
// Throws io_error naming the path and the reason when it cannot be opened.
std::ofstream open_out(const std::string& path, bool append);

// Flushes and closes `out`; throws io_error when any write to it failed
// (a full disk, a removed directory), so no run ends with lost results.
void close_out(std::ofstream& out, const std::string& path);
