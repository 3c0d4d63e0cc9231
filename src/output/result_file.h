// A result file written through one in-memory buffer.
//
// The per-step result files of a 40^3 grid hold some ten million numbers;
// formatting them through std::ostream costs seconds per step. Here each
// number is formatted with std::to_chars, which gives the same text as the
// stream's default format (%.6g for reals, plain decimal for integers), and
// the buffer goes to the file in large blocks.
#pragma once

#include <charconv>
#include <fstream>
#include <string>
#include <utility>

#include "driver/files.h"

class result_file {
public:
    // Opens `path` for appending (or truncating), as open_out does.
    explicit result_file(std::string path, bool append = true)
        : path_(std::move(path)), out_(open_out(path_, append)) {
        buf_.reserve(block);
    }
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

    // Writes what is left and closes; throws io_error when a write failed.
    void close() {
        drain();
        close_out(out_, path_);
    }

private:
    static constexpr std::size_t block = 1 << 16;

    result_file& put(const char* b, const char* e) {
        buf_.append(b, e);
        if (buf_.size() >= block) drain();
        return *this;
    }
    void drain() {
        out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        buf_.clear();
    }

    std::string path_;
    std::ofstream out_;
    std::string buf_;
};
