// What a builder would say on the console, kept in order for its caller to
// print: the matrix and record builders print nothing themselves.
#pragma once

#include <sstream>
#include <string>
#include <vector>

class console;

class console_report {
public:
    // The console channel of a line (console::info, note, warn).
    enum class channel { info, note, warn };
    struct line {
        channel to;
        std::string text;
    };

    // Appends the arguments as a default-formatted stream writes them.
    template <class... A>
    void info(const A&... a) { add(channel::info, a...); }
    template <class... A>
    void note(const A&... a) { add(channel::note, a...); }
    template <class... A>
    void warn(const A&... a) { add(channel::warn, a...); }
    void append(const console_report& r) { lines_.insert(lines_.end(), r.lines_.begin(), r.lines_.end()); }
    const std::vector<line>& lines() const { return lines_; }

private:
    template <class... A>
    void add(channel to, const A&... a) {
        std::ostringstream o;
        (o << ... << a);
        lines_.push_back({to, o.str()});
    }
    std::vector<line> lines_;
};

// Prints every line on its channel, in order (warnings counted as warnings).
void print_report(const console& con, const console_report& r);
