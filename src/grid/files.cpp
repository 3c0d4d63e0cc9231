/*
 * Turns failures of streams and POSIX file calls into exceptions that carry the path and the
 * system's reason. The operations on a group of files take two passes: the first opens or measures
 * every file without touching its contents, the second changes them. A failure in the second pass
 * can still leave earlier files changed.
 */
#include "grid/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "grid/records.h"

std::ofstream open_out(const std::string& path, bool append) {
    // Cleared first, because a stream need not set errno and a stale value would give a false
    // reason.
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
    out.flush();
    // Taken before close, so a write that failed earlier or in the flush still counts; out.fail()
    // then adds a failure of the close itself.
    bool ok = static_cast<bool>(out);
    out.close();
    if (!ok || out.fail()) {
        const char* why = errno ? std::strerror(errno) : "write failed";
        throw io_error("cannot write " + path + ": " + why);
    }
}

namespace {

// Closes every descriptor of `fds` (an error path: failures are not news).
void close_all(const std::vector<int>& fds) {
    for (int fd : fds) ::close(fd);
}

}  // namespace

void empty_files(const std::vector<std::string>& paths) {
    std::vector<int> fds;
    fds.reserve(paths.size());
    for (const std::string& p : paths) {
        // No O_TRUNC here: opening must leave the old contents until every file is open. Files
        // created by this pass remain, empty, if a later one fails.
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Saved before close_all, whose close calls may overwrite errno.
            const int err = errno;
            close_all(fds);
            throw io_error("cannot open " + p + " for writing: " + std::strerror(err));
        }
        fds.push_back(fd);
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (::ftruncate(fds[i], 0) != 0) {
            const int err = errno;
            close_all(fds);
            throw io_error("cannot empty " + paths[i] + ": " + std::strerror(err));
        }
    }
    close_all(fds);
}

void require_lengths(const std::vector<std::pair<std::string, std::uint64_t>>& files) {
    for (const auto& f : files) {
        struct stat st;
        if (::stat(f.first.c_str(), &st) != 0)
            throw config_error("cannot resume: " + f.first + ": " + std::strerror(errno));
        // A longer file passes: with 500 bytes recorded, 620 is accepted and 480 throws.
        if (static_cast<std::uint64_t>(st.st_size) < f.second)
            throw config_error("cannot resume: " + f.first + " holds " +
                               std::to_string(st.st_size) + " bytes, fewer than the " +
                               std::to_string(f.second) +
                               " it held at the checkpoint (the results were changed since)");
    }
}

void cut_files(const std::vector<std::pair<std::string, std::uint64_t>>& files) {
    // Must precede the first cut, since truncate would lengthen a shorter file with zero bytes
    // instead of failing.
    require_lengths(files);
    for (const auto& f : files)
        if (::truncate(f.first.c_str(), static_cast<off_t>(f.second)) != 0)
            throw io_error("cannot cut " + f.first + " back to the checkpoint: " +
                           std::strerror(errno));
}
