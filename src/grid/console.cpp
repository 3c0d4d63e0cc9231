// The console with a log: the record of a run in data/console.log, echoed
// on standard output when asked for.
#include <cerrno>
#include <cstring>

#include "grid/records.h"
#include "grid/console_report.h"
#include "grid/run_context.h"

// The log sits behind a shared pointer, so copies of the returned console write to the same sink.
// With echo, the sink keeps only a pointer to the buffer of `out`, which must therefore outlive
// every such copy.
console console::with_log(std::ostream& out, std::ostream& err, verbosity level, bool echo) {
    console c(out, err, level);
    c.log_ = std::make_shared<log_sink>();
    if (echo) c.log_->buf.echo = out.rdbuf();
    return c;
}

void console::open_log(const std::string& path, bool append) const {
    if (!log_) return;
    log_buf& b = log_->buf;
    // Once the file is the target, a later call does nothing, even with another path.
    if (b.target == &b.file) return;
    log_->stream.flush();
    errno = 0;
    const auto mode = std::ios::out | (append ? std::ios::app : std::ios::trunc);
    if (!b.file.open(path, mode))
        throw io_error("cannot open " + path + " for writing: " +
                       (errno ? std::strerror(errno) : "unknown error"));
    // Text logged before the file was open waits in memory and goes to the file first, which keeps
    // the log in order. It bypasses the echo, which already had it. The target changes last, so a
    // failed open leaves the memory buffer in use.
    const std::string held = b.memory.str();
    b.file.sputn(held.data(), static_cast<std::streamsize>(held.size()));
    b.memory.str("");
    b.target = &b.file;
}

int console::log_buf::overflow(int ch) {
    // An eof argument carries no character to write, and not_eof turns it into a value that means
    // success.
    if (ch == traits_type::eof()) return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    target->sputc(c);
    if (echo) echo->sputc(c);
    return ch;
}

std::streamsize console::log_buf::xsputn(const char* s, std::streamsize n) {
    target->sputn(s, n);
    if (echo) echo->sputn(s, n);
    return n;
}

int console::log_buf::sync() {
    target->pubsync();
    if (echo) echo->pubsync();
    return 0;
}

void print_report(const console& con, const console_report& r) {
    for (const console_report::line& l : r.lines()) {
        switch (l.to) {
        case console_report::channel::info: con.info() << l.text << std::flush; break;
        case console_report::channel::note: con.note() << l.text; break;
        case console_report::channel::warn: con.warn() << l.text; break;
        }
    }
}
