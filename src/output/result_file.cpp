#include "output/result_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "grid/records.h"

result_file::result_file(std::string path, bool append) : path_(std::move(path)) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    fd_ = ::open(path_.c_str(), flags, 0666);
    if (fd_ < 0)
        throw io_error("cannot open " + path_ + " for writing: " + std::strerror(errno));
    struct stat st;
    start_ = ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
    buf_.reserve(2 * block);
}

result_file::~result_file() {
    if (fd_ < 0) return;
    // Unwinding from an error: the block of this step is incomplete.
    if (::ftruncate(fd_, start_) != 0) {
        // Nothing more can be done here; the resume cuts the file back.
    }
    ::close(fd_);
}

void result_file::drain(bool all) {
    std::size_t n = buf_.size();
    if (!all) {
        const std::size_t eol = buf_.rfind('\n');
        if (eol == std::string::npos) return;  // one line longer than a block: keep it whole
        n = eol + 1;
    }
    const char* p = buf_.data();
    std::size_t left = n;
    while (left > 0) {
        const ssize_t w = ::write(fd_, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) fail("write", errno);
        if (w == 0) fail("write", ENOSPC);
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    buf_.erase(0, n);
}

void result_file::close() {
    drain(true);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        fd_ = -1;
        const int err = errno;
        // close() reports the delayed errors of a network or full file system.
        throw io_error("cannot write " + path_ + ": " + std::strerror(err));
    }
}

void result_file::fail(const char* what, int err) {
    if (::ftruncate(fd_, start_) != 0) {
        // The reason of the first failure is the one to report.
    }
    ::close(fd_);
    fd_ = -1;
    throw io_error("cannot " + std::string(what) + " " + path_ + ": " + std::strerror(err));
}
