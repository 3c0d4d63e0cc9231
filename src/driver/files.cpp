/*
 * Turns the bare failure state of an output stream into an io_error carrying the path and errno's
 * text.
 */
#include "driver/files.h"

#include <cerrno>
#include <cstring>

#include "driver/class_cube.h"

std::ofstream open_out(const std::string& path, bool append) {
    // A value left by an earlier call would otherwise be reported as the reason.
    errno = 0;
    std::ofstream out(path, append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    if (!out) {
        const char* why = errno ? std::strerror(errno) : "unknown error";
        throw io_error("cannot open " + path + " for writing: " + why);
    }
    return out;
}

void close_out(std::ofstream& out, const std::string& path) {
    errno = 0;
    // Rows still buffered are written here, so a full disk may first show now.
    out.flush();
    bool ok = static_cast<bool>(out);
    out.close();
    if (!ok || out.fail()) {
        const char* why = errno ? std::strerror(errno) : "write failed";
        throw io_error("cannot write " + path + ": " + why);
    }
}
