/*
 * Escapes text for the terminal and sends std::cout through a buffer that remembers a failed
 * write. Streamed characters gather in the buffer's array, and one drain routine hands them to
 * descriptor 1 when the array fills, on a flush, or after text with a newline on a terminal. The
 * first error stays in the buffer, so flush_stdout can still report it at the end of a run.
 * checked_stdout has to come first for the reason to be an errno text; without it only the
 * stream's own state is tested.
 */
#include "driver/messages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace {

// The length of the well-formed UTF-8 sequence of 2 to 4 bytes at s[i], or 0.
std::size_t utf8_length(const std::string& s, std::size_t i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    // Only the second byte has a range that depends on the lead byte: it shuts out overlong forms
    // (e0, f0), surrogates (ed) and code points above U+10FFFF (f4). For "²", c2 b2, n is 2 and b2
    // lies within 80 to bf.
    unsigned lo = 0x80, hi = 0xbf;  // range of the second byte
    if (b >= 0xc2 && b <= 0xdf) n = 2;
    else if (b >= 0xe0 && b <= 0xef) n = 3, lo = b == 0xe0 ? 0xa0 : 0x80, hi = b == 0xed ? 0x9f : 0xbf;
    else if (b >= 0xf0 && b <= 0xf4) n = 4, lo = b == 0xf0 ? 0x90 : 0x80, hi = b == 0xf4 ? 0x8f : 0xbf;
    // The length test comes before the loop, so a sequence cut off by the end of the string is
    // never read past it.
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned c = static_cast<unsigned char>(s[i + k]);
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xbf)) return 0;
    }
    return n;
}

}  // namespace

std::string printable(const std::string& s) {
    static const char* const hex = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b >= 0x20 && b < 0x7f) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t n = b >= 0x80 ? utf8_length(s, i) : 0;
        if (n > 0) {
            out.append(s, i, n);
            i += n;
            continue;
        }
        // One byte is escaped at a time, so scanning resumes at the very next byte: 1b becomes
        // \x1b.
        out += "\\x";
        out += hex[b >> 4];
        out += hex[b & 15];
        ++i;
    }
    return out;
}

namespace {

// The stream buffer of std::cout after checked_stdout(): write(2) in
// blocks, and the errno of the first failed write kept.
class stdout_buffer : public std::streambuf {
public:
    explicit stdout_buffer(bool line) : line_(line) { setp(buf_, buf_ + sizeof buf_); }
    int error() const { return error_; }

protected:
    int_type overflow(int_type ch) override {
        if (drain() != 0) return traits_type::eof();
        // An eof argument asks only for room, which the drain has just made; there is no character
        // to store.
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
        if (line_ && ch == '\n') return drain() == 0 ? ch : traits_type::eof();
        return ch;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::streamsize done = 0;
        while (done < n) {
            if (pptr() == epptr() && drain() != 0) return done;
            const std::streamsize take = std::min<std::streamsize>(n - done, epptr() - pptr());
            std::memcpy(pptr(), s + done, static_cast<std::size_t>(take));
            pbump(static_cast<int>(take));
            done += take;
        }
        if (line_ && std::memchr(s, '\n', static_cast<std::size_t>(n)) && drain() != 0) return done;
        return done;
    }
    int sync() override { return drain(); }

private:
    // Writes the buffer out; after a failure the bytes are dropped (the
    // error is reported once, at the exit).
    int drain() {
        const char* p = pbase();
        std::size_t n = static_cast<std::size_t>(pptr() - pbase());
        while (n > 0 && error_ == 0) {
            const ssize_t w = ::write(1, p, n);
            if (w < 0 && errno == EINTR) continue;
            // A return of 0 sets no errno, so EIO stands in for it; otherwise the loop would
            // repeat without progress.
            if (w <= 0) {
                error_ = w < 0 ? errno : EIO;
                break;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        // The array is emptied even after a failure, so later output still finds room and the
        // program runs on.
        setp(buf_, buf_ + sizeof buf_);
        return error_ == 0 ? 0 : -1;
    }

    char buf_[1 << 16];
    bool line_;
    int error_ = 0;
};

stdout_buffer* g_stdout = nullptr;

}  // namespace

void checked_stdout() {
    static stdout_buffer buffer(::isatty(1) == 1);
    // Made after the buffer, so gone before it: std::cout is handed back its
    // own buffer before this one ends.
    static const struct restore {
        std::streambuf* old;
        ~restore() {
            std::cout.flush();
            std::cout.rdbuf(old);
        }
    } give_back{std::cout.rdbuf(&buffer)};
    g_stdout = &buffer;
}

bool flush_stdout(std::string& why) {
    std::cout.flush();
    const int err = g_stdout ? g_stdout->error() : 0;
    // The stream is tested too, as it can have failed without a write error being recorded.
    if (err == 0 && std::cout) return true;
    why = err ? std::strerror(err) : "write failed";
    return false;
}
