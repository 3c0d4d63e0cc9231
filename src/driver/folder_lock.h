// The exclusive lock a run holds on its data folder, from before its first
// write to its exit: two runs on one folder would append their steps to the
// same files, each one's rows between the other's.
#pragma once

#include <string>

class folder_lock {
public:
    // Locks the folder `dir` (which exists) through its empty file
    // ".sc3d.lock", created when missing: a flock, and a record lock that
    // tells another process the holder's pid. Throws io_error
    // naming the folder, and the pid of the holder when it can be read, when
    // another process holds the lock; nothing else in the folder is touched
    // then.
    explicit folder_lock(const std::string& dir);
    ~folder_lock();
    folder_lock(const folder_lock&) = delete;
    folder_lock& operator=(const folder_lock&) = delete;

    // The lock file's name in the folder.
    static const char* file_name() { return ".sc3d.lock"; }

private:
    int fd_ = -1;
};
