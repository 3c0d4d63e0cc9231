#include "driver/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "grid/records.h"

namespace {

// The pid the holder wrote into the lock file, or "" when none is there yet
// (the holder writes it just after taking the lock: wait a little for it).
std::string holder_pid(int fd) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        char buf[32] = {};
        const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
        if (n > 0 && buf[n - 1] == '\n') return std::string(buf, static_cast<std::size_t>(n - 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "";
}

}  // namespace

folder_lock::folder_lock(const std::string& dir) {
    const std::string path = dir + "/" + file_name();
    // An existing lock file is opened as it is; only a missing one is made.
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0 && errno == ENOENT) fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw io_error("cannot lock the data folder " + dir + ": " + path + ": " +
                                std::strerror(errno));
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        const std::string pid = err == EWOULDBLOCK ? holder_pid(fd_) : "";
        ::close(fd_);
        fd_ = -1;
        if (err != EWOULDBLOCK)
            throw io_error("cannot lock the data folder " + dir + ": " + std::strerror(err));
        throw io_error("the data folder " + dir + " is in use by another run of sc3d" +
                       (pid.empty() ? std::string() : " (pid " + pid + ")") +
                       "; nothing was written: wait for it to end, or give this run another "
                       "folder (--output DIR)");
    }
    const std::string text = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) != 0 ||
        ::pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        // The lock holds without the pid; a second run then names no pid.
    }
}

// The pid goes with the lock: a folder of a finished run holds an empty
// lock file, the same whichever process ran it.
folder_lock::~folder_lock() {
    if (fd_ < 0) return;
    if (::ftruncate(fd_, 0) != 0) {
        // A stale pid names no holder once the lock is free; nothing to do.
    }
    ::close(fd_);
}
