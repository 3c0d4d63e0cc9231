// A result file written through one in-memory buffer.
//
// The per-step result files of a 40^3 grid hold some ten million numbers;
// formatting them through std::ostream costs seconds per step. Here each
// number is formatted with std::to_chars, which gives the same text as the
// stream's default format (%.6g for reals, plain decimal for integers), and
// the buffer goes to the file in large blocks.
//
// Whole lines only: a block always ends at a line end, so a reader of the
// file while the run goes on, or a run killed between two writes, never
// leaves half a line. A block that was not completed (a failed write, a full
// disk, an error while the block was being formatted) is taken out again:
// the file is cut back to the length it had when it was opened, so that it
// holds whole steps, and the error names the file and the reason.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

class result_file {
public:
    // Opens `path` for appending (or truncating). Throws io_error naming
    // the path and the reason when it cannot be opened.
    explicit result_file(std::string path, bool append = true);
    // A file that was not closed is cut back to its length at the opening.
    ~result_file();
    result_file(const result_file&) = delete;
    result_file& operator=(const result_file&) = delete;

    result_file& operator<<(double v) {
        char s[32];
        const auto r = std::to_chars(s, s + sizeof s, v, std::chars_format::general, 6);
        return put(s, r.ptr);
    }
    result_file& operator<<(int v) {
        char s[16];
        const auto r = std::to_chars(s, s + sizeof s, v);
        return put(s, r.ptr);
    }
    result_file& operator<<(char c) {
        buf_.push_back(c);
        return *this;
    }
    result_file& operator<<(const char* s) {
        buf_.append(s);
        return *this;
    }
    result_file& operator<<(const std::string& s) {
        buf_.append(s);
        if (buf_.size() >= block) drain(false);
        return *this;
    }

    // Writes what is left and closes; throws io_error (with the reason)
    // when a write failed, after cutting the file back.
    void close();

private:
    static constexpr std::size_t block = 1 << 16;

    result_file& put(const char* b, const char* e) {
        buf_.append(b, e);
        if (buf_.size() >= block) drain(false);
        return *this;
    }
    // Writes the buffer up to its last line end, or all of it when `all`.
    void drain(bool all);
    // Cuts the file back to start_, closes it and throws io_error for the
    // failed `what` with the reason of `err`.
    [[noreturn]] void fail(const char* what, int err);

    std::string path_;
    int fd_ = -1;
    std::int64_t start_ = 0;  // length of the file when it was opened
    std::string buf_;
};
