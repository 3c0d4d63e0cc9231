// The TOML reader and writer of the configuration, on the entry table.
#include "driver/toml_config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <toml++/toml.h>

#include "kernels/assert.h"
#include "grid/config_table.h"
#include "grid/records.h"

namespace {

// A unit of a dimension: value_SI = value * mul / div. Decimal prefixes
// below one divide by an exact power of ten, so that "12 mm" gives the
// correctly rounded 0.012, the same double as writing 0.012.
struct unit_def {
    const char* symbol;
    double mul, div;
};

struct dimension {
    const char* si;    // the unit of the entry-table rows of this dimension
    const char* what;  // for the messages
    std::vector<unit_def> units;
};

const std::vector<dimension>& dimensions() {
    static const std::vector<dimension> d = {
        {"m", "a length",
         {{"nm", 1, 1e9}, {"um", 1, 1e6}, {"µm", 1, 1e6}, {"mm", 1, 1e3}, {"cm", 1, 1e2},
          {"m", 1, 1}, {"km", 1e3, 1}}},
        // G is the gauss, 1e-4 T: no other unit of these rows is written G.
        {"T", "a magnetic flux density",
         {{"uT", 1, 1e6}, {"µT", 1, 1e6}, {"mT", 1, 1e3}, {"T", 1, 1}, {"G", 1, 1e4}}},
        {"A", "a current", {{"mA", 1, 1e3}, {"A", 1, 1}, {"kA", 1e3, 1}}},
        {"Hz", "a frequency", {{"Hz", 1, 1}, {"kHz", 1e3, 1}, {"MHz", 1e6, 1}}},
        {"A/m²", "a current density",
         {{"A/m2", 1, 1}, {"A/m²", 1, 1}, {"A/cm2", 1e4, 1}, {"A/cm²", 1e4, 1},
          {"A/mm2", 1e6, 1}, {"A/mm²", 1e6, 1}}},
        {"V/m", "an electric field",
         {{"V/m", 1, 1}, {"mV/m", 1, 1e3}, {"uV/m", 1, 1e6}, {"µV/m", 1, 1e6}, {"V/cm", 1e2, 1},
          {"mV/cm", 1, 10}, {"uV/cm", 1, 1e4}, {"µV/cm", 1, 1e4}}},
        {"deg", "an angle", {{"deg", 1, 1}, {"°", 1, 1}, {"rad", 180, 3.141592653589793}}},
        {"s", "a time", {{"s", 1, 1}, {"ms", 1, 1e3}, {"us", 1, 1e6}, {"µs", 1, 1e6}}},
        {"Ω·m", "a resistivity",
         {{"Ω·m", 1, 1}, {"Ω m", 1, 1}, {"ohm m", 1, 1}, {"ohm·m", 1, 1}, {"Ω·cm", 1, 1e2},
          {"ohm cm", 1, 1e2}}},
    };
    return d;
}

const dimension* find_dimension(const std::string& si) {
    for (const dimension& d : dimensions())
        if (si == d.si) return &d;
    return nullptr;
}

// "nm, um, µm, mm, cm, m or km"
std::string unit_list(const dimension& d) {
    std::string s;
    for (size_t i = 0; i < d.units.size(); ++i)
        s += (i == 0 ? "" : i + 1 == d.units.size() ? " or " : ", ") +
             std::string(d.units[i].symbol);
    return s;
}

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Splits "50 mT" into the number 50 and the unit "mT"; false when the text
// does not start with a finite number.
bool split_quantity(const std::string& text, double& value, std::string& unit) {
    const std::string t = trim(text);
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || !std::isfinite(v) || (errno == ERANGE && std::fabs(v) > 1))
        return false;
    value = v;
    unit = trim(end);
    return true;
}

// Text of the document for a one-line message. The document is UTF-8 and
// shown as such, but a string or a quoted key may hold control characters
// as escapes ("\u001b"), and the parser's description of a syntax error
// quotes the bytes it saw: those are shown as \xNN.
std::string printable(const std::string& t) {
    static const char* const hex = "0123456789abcdef";
    std::string s;
    for (const char ch : t) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == 0x7f) {
            s += "\\x";
            s += hex[b >> 4];
            s += hex[b & 15];
        } else {
            s += ch;
        }
    }
    return s;
}

std::string shown(const std::string& t) { return "\"" + printable(t) + "\""; }

// Shortest decimal text that reads back to exactly `v`.
std::string shortest(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Levenshtein distance, for the suggestion on an unknown key.
size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] != b[j - 1])});
            diag = up;
        }
    }
    return row[b.size()];
}

std::string lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The entry name closest to `key`: a match but for case, or the first of
// the smallest edit distance when it is at most 2 and shorter than the key
// (so that a one-letter key is not "corrected" to any other one letter).
const char* suggestion(const std::string& key) {
    const char* best = nullptr;
    size_t best_d = 3;
    for (const config_entry& e : config_entries()) {
        if (lower(key) == lower(e.name)) return e.name;
        const size_t d = edit_distance(key, e.name);
        if (d < best_d && d < key.size()) {
            best = e.name;
            best_d = d;
        }
    }
    return best;
}

const char* type_article(toml::node_type t) {
    switch (t) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a float";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    default: return "no value";
    }
}

// Turns the values of one TOML document into config members, with errors
// that name the file, the line and the key.
// An entry whose 0 has the program choose the value takes "auto" for it.
bool automatic(const config_entry& e) { return std::string(e.name) == "tolJ"; }

class toml_reader {
public:
    explicit toml_reader(const std::string& path) : path_(path) {}

    [[noreturn]] void fail(const toml::source_region& where, const std::string& what) const {
        throw config_error(path_ + ": line " + std::to_string(where.begin.line) + ": " + what);
    }

    // Sets the row's member from `node`; returns the value as written.
    std::string set(const config_entry& e, const toml::node& node, config& out) const {
        const std::string key = std::string("key \"") + e.name + "\" (entry " +
                                std::to_string(e.pos) + "): ";
        if (e.ip) {
            const auto* v = node.as_integer();
            if (!v) fail(node.source(), key + "found " + found(node) + ", expected " + wanted(e));
            const std::int64_t i = v->get();
            if (i < INT32_MIN || i > INT32_MAX)
                fail(node.source(), key + "found " + std::to_string(i) +
                                        ", expected an integer from -2147483648 to 2147483647");
            out.*e.ip = static_cast<int>(i);
            return std::to_string(i);
        }
        if (const auto* v = node.as_integer()) {
            out.*e.dp = static_cast<double>(v->get());
            return std::to_string(v->get());
        }
        if (const auto* v = node.as_floating_point()) {
            if (!std::isfinite(v->get()))
                fail(node.source(),
                     key + "found " + shortest(v->get()) + ", expected " + wanted(e));
            out.*e.dp = v->get();
            return shortest(v->get());
        }
        if (const auto* v = node.as_string(); v && automatic(e) && v->get() == "auto") {
            out.*e.dp = 0;
            return "auto";
        }
        if (const auto* v = node.as_string(); v && *e.unit) {
            const std::string& text = v->get();
            if (!convert_unit(text, e.unit, out.*e.dp))
                fail(node.source(), key + unit_problem(e, text));
            return text;
        }
        fail(node.source(), key + "found " + found(node) + ", expected " + wanted(e));
    }

private:
    static std::string found(const toml::node& node) {
        std::string s = type_article(node.type());
        if (node.is_table() || node.is_array()) s += " (nested tables and arrays are not used)";
        if (const auto* v = node.as_floating_point()) s += " (" + shortest(v->get()) + ")";
        if (const auto* v = node.as_string()) s += " (" + shown(v->get()) + ")";
        if (const auto* v = node.as_boolean()) s += v->get() ? " (true)" : " (false)";
        return s;
    }

    static std::string wanted(const config_entry& e) {
        if (automatic(e)) return "a finite number, or \"auto\" (0: chosen by the program)";
        if (e.type == entry_type::flag) return "the integer 0 or 1";
        if (e.type == entry_type::integer) return "an integer (without a decimal point)";
        std::string s = "a finite number";
        if (const dimension* d = find_dimension(e.unit))
            s += " in " + std::string(d->si) + ", or a string of a number and a unit (" +
                 unit_list(*d) + ")";
        return s;
    }

    // Why "50 Hz" is no length: no number, no unit, the unit of another
    // dimension, or no unit known.
    static std::string unit_problem(const config_entry& e, const std::string& text) {
        const dimension* d = find_dimension(e.unit);
        SC3D_ASSERT(d, std::string("a known dimension of the unit ") + e.unit);
        const std::string read = "read " + shown(text);
        const std::string expected =
            "expected " + std::string(d->what) + " in " + unit_list(*d);
        double v = 0;
        std::string unit;
        if (!split_quantity(text, v, unit)) return read + ": no number, " + expected;
        if (unit.empty())
            return read + " without a unit, " + expected + " (a plain number is in " + d->si + ")";
        for (const dimension& other : dimensions())
            for (const unit_def& u : other.units)
                if (unit == u.symbol && &other != d)
                    return read + ": " + unit + " is a unit of " + other.what + ", " + expected;
        return read + ": unknown unit " + shown(unit) + ", " + expected;
    }

    const std::string& path_;
};

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const char* why = errno ? std::strerror(errno) : "cannot be opened";
        throw config_error(path + ": cannot read the configuration: " + why);
    }
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) throw config_error(path + ": read error in the configuration");
    return s.str();
}

// Line `n` (1-based) of `text`, without its line break.
std::string line_of(const std::string& text, size_t n) {
    std::istringstream in(text);
    std::string l;
    for (size_t i = 0; i < n && std::getline(in, l); ++i) {
    }
    if (!l.empty() && l.back() == '\r') l.pop_back();
    return l;
}

// The UTF-8 character that starts at `p` (a lead byte and its continuation
// bytes) for a message: as itself when it is well formed, else as \xNN.
std::string character_at(const std::string& t, size_t p) {
    const unsigned char lead = static_cast<unsigned char>(t[p]);
    const size_t n = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
    bool whole = n > 1 && p + n <= t.size();
    for (size_t i = 1; whole && i < n; ++i)
        whole = (static_cast<unsigned char>(t[p + i]) & 0xc0) == 0x80;
    return whole ? "\"" + t.substr(p, n) + "\"" : quoted(t.substr(p, 1));
}

// The parser's test of a character beyond ASCII for white space reaches an
// unreachable branch (undefined behaviour) for most of U+00A1 to U+0499 and
// U+FC06 to U+FEFE ("thetaBa = 45°", "Lx = 12 µm"). It tests the characters
// outside strings, those of a key, those it scans of a malformed value, and
// the one after a backslash or a line-ending backslash in a multi-line
// string: such characters are allowed only in comments and in the strings
// of values (opened right after '='), and the document is refused here
// before the parser sees one anywhere else. Tracks the four kinds of
// string well enough for that: an unterminated one ends at its line, which
// the parser then reports.
void require_safe_characters(const std::string& path, const std::string& t) {
    enum { plain, comment, basic, literal, ml_basic, ml_literal } in = plain;
    bool value = false;     // the string in progress opened right after '='
    bool skipping = false;  // blanks after a line-ending backslash
    char last = '\n';       // the last non-blank character outside strings
    size_t line = 1, line_start = 0;
    auto at = [&](size_t p, const char* d) { return t.compare(p, 3, d) == 0; };
    auto fail = [&](size_t p, const char* where) {
        size_t column = 0;  // in characters: continuation bytes do not count
        for (size_t i = line_start; i <= p; ++i) column += (t[i] & 0xc0) != 0x80;
        throw config_error(path + ":" + std::to_string(line) + ":" + std::to_string(column) +
                           ": the character " + character_at(t, p) + " " + where +
                           "; characters beyond ASCII are read only in comments and in the "
                           "string of a value (Lx = \"12 µm\")");
    };
    const bool bom = at(0, "\xef\xbb\xbf");  // a byte-order mark is allowed at the start
    for (size_t p = bom ? 3 : 0; p < t.size(); ++p) {
        const char ch = t[p];
        const bool ascii = static_cast<unsigned char>(ch) < 0x80;
        if (ch == '\n') {
            ++line, line_start = p + 1;
            if (in != ml_basic && in != ml_literal) in = plain, last = '\n';
            continue;
        }
        if (skipping && (ch == ' ' || ch == '\t' || ch == '\r')) continue;
        if (skipping && !ascii) fail(p, "after a line-ending backslash");
        skipping = false;
        if (!ascii && in == plain) fail(p, "outside a string or comment");
        if (!ascii && in != comment && !value) fail(p, "in a key or in a string that is no value");
        if (in == plain) {
            if (ch == '#') in = comment;
            if (ch == '"') in = at(p, "\"\"\"") ? ml_basic : basic;
            if (ch == '\'') in = at(p, "'''") ? ml_literal : literal;
            if (in != plain && in != comment) value = last == '=';
            if (in == ml_basic || in == ml_literal) p += 2;
            if (ch != ' ' && ch != '\t' && ch != '\r') last = ch;
        } else if ((in == basic || in == ml_basic) && ch == '\\' && p + 1 < t.size()) {
            const char next = t[++p];  // an escaped quote or backslash ends no string
            if (in == ml_basic && static_cast<unsigned char>(next) >= 0x80)
                fail(p, "after a backslash in a multi-line string");
            if (in == ml_basic && (next == ' ' || next == '\t' || next == '\r')) skipping = true;
            if (in == ml_basic && next == '\n') --p, skipping = true;  // counted as a line
        } else if ((in == basic && ch == '"') || (in == literal && ch == '\'')) {
            in = plain;
        } else if ((in == ml_basic && at(p, "\"\"\"")) || (in == ml_literal && at(p, "'''"))) {
            in = plain, p += 2;
        }
    }
}

// The document `text` of the file `path`; a syntax error becomes one line
// "path:line:column: what".
toml::table parse_document(const std::string& path, const std::string& text) {
    require_safe_characters(path, text);
    try {
        return toml::parse(std::string_view(text), std::string_view(path));
    } catch (const toml::parse_error& err) {
        std::string what(err.description());
        std::replace(what.begin(), what.end(), '\n', ' ');
        what = printable(what);
        const toml::source_position at = err.source().begin;
        // toml++ words a repeated key as a failed redefinition (and garbles
        // a quoted name in it): show the line of the second definition.
        if (what.find("cannot redefine existing") != std::string::npos)
            what = "duplicate key in " + shown(trim(line_of(text, at.line))) +
                   ": each key may be given once";
        throw config_error(path + ":" + std::to_string(at.line) + ":" +
                           std::to_string(at.column) + ": " + what);
    }
}

// The keys of the [output] table.
const char* const output_keys[] = {"vtk", "save_every", "text_fields"};

bool is_output_key(const std::string& name) {
    for (const char* k : output_keys)
        if (name == k) return true;
    return false;
}

// The [output] table: which result files are written (grid/output_settings.h).
void read_output_table(const toml_reader& reader, const toml::table& table,
                       output_settings& out) {
    for (auto&& [key, node] : table) {
        const std::string name(key.str());
        const std::string at = "key \"output." + name + "\": ";
        if (name == "vtk") {
            const auto* v = node.as_boolean();
            if (!v) reader.fail(node.source(), at + "expected true or false");
            out.vtk = v->get();
        } else if (name == "save_every") {
            const auto* v = node.as_integer();
            if (!v || v->get() < 0 || v->get() > INT32_MAX)
                reader.fail(node.source(),
                            at + "expected a whole number of steps, 1 or more (0: the last "
                                 "step only)");
            out.save_every = static_cast<int>(v->get());
        } else if (name == "text_fields") {
            const auto* v = node.as_string();
            if (!v || !parse_text_fields(v->get(), out))
                reader.fail(node.source(),
                            at + "expected \"all\" (every text file), \"xyz\" "
                                 "(output3Dx/y/z), \"z\" (output3Dz only) or \"none\"");
        } else {
            reader.fail(key.source(),
                        "unknown key \"" + name +
                            "\" in the [output] table: the keys there are vtk, save_every and "
                            "text_fields (the entry keys come before the [output] table)");
        }
    }
}

// The [output] table of `c`, or "" when every setting has its default.
// A positional file has no settings of its own (it writes every file): its
// TOML form, as any TOML file without the table, writes the lean set.
std::string output_table_toml(const output_settings& o) {
    if (o == output_settings::lean() || o == output_settings()) return "";
    const char* fields =
        o.entity_files && o.fields == text_fields::xyz ? "all" : text_fields_name(o.fields);
    return std::string("\n# Result files: VTK grids, the step interval of the field files, and\n"
                       "# the orderings of the per-cell table written as text.\n[output]\n") +
           "vtk = " + (o.vtk ? "true" : "false") + "\nsave_every = " +
           std::to_string(o.save_every) + "\ntext_fields = \"" + fields +
           "\"\n";
}

}  // namespace

bool is_toml_path(const std::string& path) {
    const std::string ext = ".toml";
    return path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0;
}

bool convert_unit(const std::string& text, const std::string& si_unit, double& out) {
    const dimension* d = find_dimension(si_unit);
    double v = 0;
    std::string unit;
    if (!d || !split_quantity(text, v, unit)) return false;
    for (const unit_def& u : d->units) {
        if (unit != u.symbol) continue;
        const double si = v * u.mul / u.div;
        if (!std::isfinite(si)) return false;
        out = si;
        return true;
    }
    return false;
}

void read_toml_config(const std::string& path, config& out, std::vector<std::string>& texts) {
    read_toml_text(path, read_text(path), out, texts);
}

void read_toml_text(const std::string& path, const std::string& text, config& out,
                    std::vector<std::string>& texts) {
    const toml::table doc = parse_document(path, text);
    const toml_reader reader(path);
    std::vector<bool> given(k_config_entries, false);
    texts.assign(k_config_entries, "");
    out.output = output_settings::lean();
    for (auto&& [key, node] : doc) {
        const std::string name(key.str());
        if (name == "output" && node.is_table()) {
            read_output_table(reader, *node.as_table(), out.output);
            continue;
        }
        if (is_output_key(name))
            reader.fail(key.source(), "key \"" + name +
                                          "\" belongs in the [output] table, after the entry "
                                          "keys: [output] then " + name + " = ...");
        const config_entry* e = find_entry(name);
        if (!e) {
            const char* s = suggestion(name);
            reader.fail(key.source(), "unknown key " + shown(name) +
                                          (s ? std::string("; did you mean \"") + s + "\"?"
                                             : std::string("; the keys are the entry names of "
                                                           "the configuration table")));
        }
        texts[e->pos - 1] = name + " = " + reader.set(*e, node, out);
        given[e->pos - 1] = true;
    }
    for (const config_entry& e : config_entries()) {
        if (given[e.pos - 1]) continue;
        const bool ok = parse_entry(e, e.def, out);
        SC3D_ASSERT(ok, std::string("a default of entry ") + e.name + " that parses, found " +
                            e.def);
        texts[e.pos - 1] = std::string(e.name) + " = " + e.def + " (default)";
    }
}

void read_toml_config(const std::string& path, config& out) {
    std::vector<std::string> texts;
    read_toml_config(path, out, texts);
}

std::string config_to_toml(const config& c) {
    std::string s =
        "# sc3d configuration, one key per entry of the configuration table.\n"
        "# Keys may come in any order; a key left out takes its default. Reals\n"
        "# are in SI units, or a string with a unit: Lx = \"12 mm\".\n";
    for (const config_entry& e : config_entries()) {
        s += std::string("\n# ") + e.meaning;
        if (*e.unit) s += std::string(" [") + e.unit + "]";
        s += std::string("\n") + e.name + " = ";
        if (e.ip) {
            s += std::to_string(c.*e.ip);
        } else {
            // A TOML float needs a point or an exponent: 50 is written 50.0.
            std::string v = shortest(c.*e.dp);
            if (v.find_first_of(".e") == std::string::npos) v += ".0";
            s += automatic(e) && c.*e.dp == 0 ? std::string("\"auto\"") : v;
        }
    }
    return s + "\n" + output_table_toml(c.output);
}
