/*
 * Turns the raw bytes of one fuzz input into a call of a reader and reduces the result to an
 * outcome. The configuration, table and magnet entries go through run, which maps the readers' two
 * refusal exceptions to a rejected outcome; command_line has its own handler because it is refused
 * with usage_error. Once a reader accepts an input, further checks test the result and throw
 * fuzz_finding, which no handler here catches, so it reaches the caller. Rejection messages are
 * checked for control bytes before the outcome is returned.
 */
#include "fuzz/fuzz_entries.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <iostream>
#include <vector>

#include <unistd.h>

#include <fstream>
#include <memory>

#include "driver/class_cube.h"
#include "driver/command_line.h"
#include "driver/messages.h"
#include "grid/config.h"
#include "grid/config_table.h"
#include "grid/records.h"
#include "driver/toml_config.h"
#include "solver/jc_table.h"
#include "solver/magnet_source.h"

namespace sc3d_fuzz {
namespace {

// An error is reported as one line on a terminal: a line break, a NUL or
// an escape sequence from the input would break or garble it.
void check_message(const std::string& what) {
    for (const char ch : what) {
        // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 would be negative
        // and count as below 0x20.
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
        // Rethrown as fuzz_finding because run would take a config_error from this second read for
        // an ordinary rejection of the input.
        throw fuzz_finding(std::string("the TOML form of a valid configuration is refused: ") +
                           e.what());
    }
    for (const config_entry& e : config_entries()) {
        const double a = entry_value(e, c), b = entry_value(e, back);
        // Comparing bytes tells -0.0 from 0.0 and lets a NaN equal an identical NaN, neither of
        // which == would do.
        if (std::memcmp(&a, &b, sizeof a) != 0)
            throw fuzz_finding(std::string("entry ") + e.name + " changes in the TOML round trip");
    }
}

template <class F>
outcome run(F&& read) {
    outcome r;
    try {
        read();
        // Reached only when read returns normally, so a refusal leaves parsed false.
        r.parsed = true;
    } catch (const config_error& e) {
        r.error = e.what();
    } catch (const io_error& e) {
        r.error = e.what();
    }
    check_message(r.error);
    return r;
}

// The name passed to the reader is the only difference between the positional and the TOML entry.
outcome configuration(const char* name, const std::string& bytes) {
    return run([&] {
        config c;
        read_config_text(name, bytes, c);
        check_round_trip(c);
    });
}

// Limits the value while it is still a long, so the narrowing cannot overflow: 0 gives 1, 100
// gives 64. A table then has at most 64 * 64 = 4096 records.
int clamped_size(long v) { return v < 1 ? 1 : v > 64 ? 64 : static_cast<int>(v); }

}  // namespace

outcome positional(const std::string& bytes) { return configuration("input.txt", bytes); }

outcome toml(const std::string& bytes) { return configuration("input.toml", bytes); }

outcome jc_table(const std::string& bytes) {
    const size_t eol = bytes.find('\n');
    const std::string first = bytes.substr(0, eol);
    // Without a line break the table is empty; npos + 1 would wrap to 0 and feed the size line in
    // again as table data.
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

outcome command_line(const std::string& bytes) {
    std::vector<std::string> args = {"sc3d"};
    std::string cur;
    for (const char ch : bytes) {
        if (ch == '\0' || ch == '\n') {
            // Two separators in a row yield an empty argument: "a\n\nb" becomes "a", "" and "b".
            // Only an empty tail after the last separator is dropped.
            args.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) args.push_back(cur);
    // The limit includes the program name, so at most 63 arguments come from the input.
    if (args.size() > 64) args.resize(64);
    std::vector<const char*> argv;
    // These pointers refer to the strings in args, which must not be changed or resized from here
    // on.
    for (const std::string& a : args) argv.push_back(a.c_str());
    outcome r;
    try {
        // The leading :: is needed because this function hides the type of the same name.
        const ::command_line cl = parse_command_line(static_cast<int>(argv.size()), argv.data());
        const int t = cl.context.options.threads;
        // A count of 0 passes as well as 1 to 1024.
        if (t != 0 && (t < 1 || t > 1024))
            throw fuzz_finding("a thread count of " + std::to_string(t) + " accepted");
        resume_command(cl.context);
        r.parsed = true;
    } catch (const usage_error& e) {
        // The message is escaped first, so the check below tests the escaped text, not the raw
        // argument bytes.
        r.error = printable(e.what());
    }
    check_message(r.error);
    return r;
}

namespace {

// The entries the magnet target sets; other names are left as they are.
bool magnet_entry(const std::string& name) {
    static const char* const names[] = {"magnet", "magmove", "Br",     "Lmag",    "Dmag",
                                        "nloops", "xm1",     "xm2",    "Rm",      "xm0",
                                        "gapm",   "angm0",   "nmag",   "magarr",  "dym",
                                        "magrot", "phiBa",   "thetaBa", "thetaBa2", "Bamax",
                                        "Bamax2", "Bamode",  "step",   "ns",      "f"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// The base: a 3 x 3 film with a magnet on a circular path.
std::vector<std::pair<std::string, std::string>> magnet_base() {
    // Starts from the default of every entry, so the text built from this list names them all,
    // whatever the input sets.
    std::vector<std::pair<std::string, std::string>> v;
    for (const config_entry& e : config_entries()) v.emplace_back(e.name, e.def);
    auto set = [&v](const char* n, const char* x) {
        for (auto& p : v)
            if (p.first == n) p.second = x;
    };
    set("ncxs", "3");
    set("ncy", "3");
    set("ncz", "1");
    set("Lz", "1e-6");
    set("magnet", "1");
    set("magmove", "2");
    set("step", "6");
    set("Bamax", "0");
    return v;
}

void require_finite(double v, const std::string& what) {
    // Fails on NaN as well as on either infinity.
    if (!std::isfinite(v)) throw fuzz_finding(what + " is not finite in an accepted configuration");
}

}  // namespace

outcome magnet(const std::string& bytes) {
    auto entries = magnet_base();
    std::istringstream in(bytes);
    std::string name, value;
    // Pairs are split at any white space, not by line, so a missing value shifts the rest: "Br
    // Lmag 2" sets Br to "Lmag" and drops the 2. A repeated name keeps its last value.
    while (in >> name >> value)
        if (magnet_entry(name))
            for (auto& p : entries)
                if (p.first == name) p.second = value;
    std::string text;
    for (const auto& p : entries) text += p.first + " " + p.second + "\n";
    // input() reads a file: one per process, rewritten for each input.
    const std::string path = "/tmp/sc3d_fuzz_magnet_" + std::to_string(::getpid()) + ".txt";
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // input reads it.
    std::ofstream(path) << text;
    return run([&] {
        auto c = std::make_unique<class_cube>();
        std::ostringstream warnings;
        c->ctx.con = console(warnings, warnings, verbosity::quiet);
        c->input(path, false);
        for (int a = 0; a < 3; ++a) require_finite(c->uBa[a], "the field direction");
        // With the magnet off, the input counts as parsed after the field direction check alone.
        if (c->magnet != 1) return;
        // The field is sampled at the centre of the film's top face.
        const double r[3] = {c->Lx / 2, c->Ly / 2, c->Lz};
        // First, middle and last step: 1, 3 and 6 for the base's 6 steps. The lower bound of 1
        // covers step = 1, where the half rounds down to 0.
        const int steps[] = {1, std::max(1, c->step / 2), std::max(1, c->step)};
        for (int k : steps) {
            // Step number and time are set together, before the magnet's place and parameters are
            // taken, so that the state agrees with step k.
            c->it = k;
            c->t = k * c->dt;
            const magnet_place m = c->drive.magnet_at(k);
            const double x = m.x, y = m.y, z = m.z, alpha = m.alpha;
            for (double v : {x, y, z, alpha}) require_finite(v, "the magnet's position");
            const magnet_field b = magnet_B(magnet_params_of(*c), r[0], r[1], r[2], x, y, z, alpha);
            for (double v : {b.Brho, b.Bx, b.By, b.Bz}) require_finite(v, "the magnet's field at the sample");
        }
    });
}

}  // namespace sc3d_fuzz
