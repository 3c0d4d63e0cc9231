// The entry table of input.txt: every configuration entry declared once.
//
// A row gives an entry's position in the file, its name (the label of the
// README and the example files), its type, unit, documented default, the
// values it may take, the sentence that documents it, and the member of
// `config` it fills. The reader (driver/input.cpp), the single-entry range
// checks and the README's table of entries all come from these rows; the
// checks that relate several entries stay as code in input.cpp.
#pragma once

#include <array>
#include <string>

#include "grid/config.h"

constexpr int k_config_entries = 89;

// The largest thread count the `threads` entry and the --threads option
// take; beyond it the OpenMP runtime fails to start its threads or takes
// minutes to do so.
constexpr int k_max_threads = 1024;

// `flag` is an int restricted to 0 and 1; both are written without a decimal
// point. `real` accepts any decimal or exponent form of a finite number.
enum class entry_type { integer, real, flag };

// The values an entry may take: an interval (each bound optional, open or
// closed) or a short list of values. `any` accepts every value that parses.
struct entry_range {
    enum kind_t { any, interval, one_of };
    kind_t kind = any;
    bool has_min = false, min_open = false;
    bool has_max = false, max_open = false;
    double min = 0, max = 0;
    int nvalues = 0;
    double values[6] = {};
};

// The condition under which a range is checked: `name` (another entry) has
// `value`. No name: always checked.
struct entry_when {
    const char* name = nullptr;
    double value = 0;
};

struct config_entry {
    int pos;             // 1-based position in input.txt
    const char* name;    // label in the README and the example files
    entry_type type;
    int config::*ip;     // the member filled, for integer and flag entries
    double config::*dp;  // the member filled, for real entries
    const char* unit;    // SI unit; "" for a pure number
    const char* def;     // documented default, as written in examples/default/input.txt
    entry_range range;
    entry_when when;
    const char* expected;  // what the error message says the value must be
    const char* meaning;   // one line, the README's "Meaning" column
};

// All rows, in file order: config_entries()[p - 1].pos == p.
const std::array<config_entry, k_config_entries>& config_entries();
// The row at 1-based position `pos` (1 to 89).
const config_entry& entry_at(int pos);
// The row called `name`, or nullptr when there is none.
const config_entry* find_entry(const std::string& name);

// Parses `text` as the row's type into its member of `out`; false (and `out`
// unchanged) when the text is not a value of that type.
bool parse_entry(const config_entry& e, const std::string& text, config& out);
// What a value of the row's type looks like, for the parse error.
const char* parse_expected(const config_entry& e);

// The value of the row's member in `c`, as a double (exact for every int).
double entry_value(const config_entry& e, const config& c);
// Whether the row's range applies to `c` (its condition holds).
bool entry_applies(const config_entry& e, const config& c);
bool in_range(const entry_range& r, double v);
// The row's expected wording with its condition, e.g. "a positive cell count
// (plane = 1)".
std::string entry_expected(const config_entry& e);

// The text read, for a one-line message: between `quote` characters, bytes
// outside printable ASCII as \xNN (a NUL, a line break or an escape
// sequence would break or garble the line), and cut after 40 bytes with the
// length said.
std::string quoted(const std::string& text, char quote = '"');

// The README's table of entries, one Markdown row per entry, with a final
// newline.
std::string config_table_markdown();
