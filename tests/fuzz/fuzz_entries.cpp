#include "fuzz/fuzz_entries.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "grid/config.h"
#include "grid/config_table.h"
#include "grid/records.h"
#include "driver/toml_config.h"
#include "solver/jc_table.h"

namespace sc3d_fuzz {
namespace {

// An error is reported as one line on a terminal: a line break, a NUL or
// an escape sequence from the input would break or garble it.
void check_message(const std::string& what) {
    for (const char ch : what) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == 0x7f)
            throw fuzz_finding("an error message with the control byte " + std::to_string(b) +
                               ": " + what);
    }
}

// A configuration that was read and checked writes to TOML and reads back
// bit for bit, and passes the checks again.
void check_round_trip(const config& c) {
    const std::string text = config_to_toml(c);
    config back;
    try {
        read_config_text("round-trip.toml", text, back);
    } catch (const config_error& e) {
        throw fuzz_finding(std::string("the TOML form of a valid configuration is refused: ") +
                           e.what());
    }
    for (const config_entry& e : config_entries()) {
        const double a = entry_value(e, c), b = entry_value(e, back);
        if (std::memcmp(&a, &b, sizeof a) != 0)
            throw fuzz_finding(std::string("entry ") + e.name + " changes in the TOML round trip");
    }
}

template <class F>
outcome run(F&& read) {
    outcome r;
    try {
        read();
        r.parsed = true;
    } catch (const config_error& e) {
        r.error = e.what();
    } catch (const io_error& e) {
        r.error = e.what();
    }
    check_message(r.error);
    return r;
}

outcome configuration(const char* name, const std::string& bytes) {
    return run([&] {
        config c;
        read_config_text(name, bytes, c);
        check_round_trip(c);
    });
}

int clamped_size(long v) { return v < 1 ? 1 : v > 64 ? 64 : static_cast<int>(v); }

}  // namespace

outcome positional(const std::string& bytes) { return configuration("input.txt", bytes); }

outcome toml(const std::string& bytes) { return configuration("input.toml", bytes); }

outcome jc_table(const std::string& bytes) {
    const size_t eol = bytes.find('\n');
    const std::string first = bytes.substr(0, eol);
    const std::string table = eol == std::string::npos ? std::string() : bytes.substr(eol + 1);
    std::istringstream sizes(first);
    long nB = 1, nth = 1, nBdep = 0;
    sizes >> nB >> nth >> nBdep;
    const int nJcB = clamped_size(nB), nJcth = clamped_size(nth);
    return run([&] {
        std::istringstream in(table);
        const std::vector<jcb_entry> tab =
            read_jc_table(in, "data/JcBload.txt", nJcB, nJcth, nBdep == 1);
        if (tab.size() != static_cast<size_t>(nJcB) * nJcth)
            throw fuzz_finding("a table of " + std::to_string(tab.size()) + " records, " +
                               std::to_string(nJcB * nJcth) + " expected");
    });
}

}  // namespace sc3d_fuzz
