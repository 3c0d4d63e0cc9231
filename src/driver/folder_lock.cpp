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

// The pid of the holder: it holds a POSIX record lock on the file beside
// its flock, which F_GETLK reports with the pid; "" when it cannot be told
// (the holder takes the record lock just after the flock: wait a little).
std::string holder_pid(int fd) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK && fl.l_pid > 0)
            return std::to_string(fl.l_pid);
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
    if (fd_ < 0)
        throw io_error("cannot lock the data folder " + dir + ": " + path + ": " +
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
    // The record lock tells a second run the pid; the file itself stays
    // empty, the same in every folder.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::ftruncate(fd_, 0) != 0 || ::fcntl(fd_, F_SETLK, &fl) != 0) {
        // The flock holds without them; a second run then names no pid.
    }
}

folder_lock::~folder_lock() {
    if (fd_ >= 0) ::close(fd_);
}
