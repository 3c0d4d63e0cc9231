#include "output/summary_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "output/run_view.h"
#include "grid/config_table.h"
#include "grid/files.h"
#include "kernels/vec.h"
#include "matrices/potential_sums.h"
#include "output/console_results.h"
#include "output/run_steps.h"

namespace {

std::string number_text(double v, int digits) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// The shortest form that reads back as `v`; JSON has no infinity or NaN.
std::string json_number(double v) {
    if (!std::isfinite(v)) return "null";
    for (int digits = 15;; ++digits) {
        const std::string s = number_text(v, digits);
        if (digits == 17 || std::strtod(s.c_str(), nullptr) == v) return s;
    }
}

summary_writer::field text_field(const std::string& key, const std::string& v) {
    return {key, v, json_string(v)};
}

// The text keeps the console's 6 significant digits; the JSON every digit.
summary_writer::field number_field(const std::string& key, double v) {
    return {key, number_text(v, 6), json_number(v)};
}

summary_writer::field count_field(const std::string& key, long v) {
    return {key, std::to_string(v), std::to_string(v)};
}

// Peak resident memory of this process [MiB], or -1 where /proc does not
// tell it.
double peak_memory_mib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024;
    return -1;
}

// The loss figures, divided by `per` and labelled with `unit`: first the
// one to quote, from the inductive field, and the supply's work (0 without
// a transport current); then the E.J and magnetisation-loop figures.
void add_losses(std::vector<summary_writer::field>& f, const run_view& c, double per,
                const std::string& unit) {
    f.push_back(number_field("loss inductive Qi [" + unit + "]", c.losses.Qi / per));
    f.push_back(number_field("work of the current supply Qv [" + unit + "]", c.losses.Qv / per));
    f.push_back(number_field("loss total Qt [" + unit + "]", c.losses.Qt / per));
    f.push_back(number_field("loss superconducting Qs [" + unit + "]", c.losses.Qs / per));
    f.push_back(number_field("loss linear Ql [" + unit + "]", c.losses.Ql / per));
    f.push_back(number_field("loss magnetisation loop Qm [" + unit + "]", c.losses.Qm / per));
    f.push_back(number_field("loss first half of loop Qm2 [" + unit + "]", c.losses.Qm2 / per));
}

// The estimated relative error of the loss figures (Qi, Qv, Qt of a
// transport current) from the tolerance, the time step and the grid, in %;
// "none" where the method gives no estimate (--reference), "not estimated"
// for the grid of a sample its model does not cover (the total then leaves
// it out).
void add_error(std::vector<summary_writer::field>& f, const run_view& c) {
    auto pct = [&](const std::string& key, double v) {
        if (c.losses.Q_err_tol < 0)
            f.push_back(text_field(key, "none"));
        else
            f.push_back(number_field(key, 100 * v));
    };
    pct("loss estimated relative error [%]", c.losses.loss_error());
    pct("loss estimated relative error from the tolerance [%]", c.losses.Q_err_tol);
    pct("loss estimated relative error from the time step [%]", c.losses.Q_err_dt);
    if (c.losses.Q_err_tol >= 0 && c.losses.Q_err_grid < 0)
        f.push_back(text_field("loss estimated relative error from the grid [%]", "not estimated"));
    else
        pct("loss estimated relative error from the grid [%]", c.losses.Q_err_grid);
}

// The wall time of this process, from its start, with its phases: set-up
// (reading, matrices, everything before the first step), sector sweeps,
// fields and losses, result files, and the rest (the excitation of each
// step, the console), so that they add up to it. `before_s`: the wall time
// of the runs this one resumes; the whole run is their sum.
void add_wall_times(std::vector<summary_writer::field>& f, const run_view& c, double before_s) {
    const step_state& s = c.now;
    const double wall_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - c.grid.ctx.started).count();
    const double setup_s = std::min(s.setup_s, wall_s);
    const double other_s = std::max(0.0, wall_s - setup_s - s.converge_s - s.results_s - s.files_s);
    f.push_back(number_field("wall time [s]", wall_s));
    f.push_back(number_field("wall time set-up [s]", setup_s));
    f.push_back(number_field("wall time sector sweeps [s]", s.converge_s));
    if (c.grid.ctx.comm->size() > 1) {  // where rank 0's sweeps went
        f.push_back(number_field("wall time sweeps own sectors [s]", s.own_sectors_s));
        f.push_back(number_field("wall time sweeps waiting for other ranks [s]", s.rank_wait_s));
        f.push_back(number_field("wall time sweeps exchange of dT [s]", s.exchange_s));
        f.push_back(number_field("wall time sweeps dA rebuilds [s]", s.rebuild_s));
        f.push_back(number_field("wall time sweeps field updates [s]", s.field_s));
        f.push_back(number_field("wall time sweeps U and dJ of the whole grid [s]", s.whole_grid_s));
    }
    f.push_back(number_field("wall time fields and losses [s]", s.results_s));
    f.push_back(number_field("wall time result files [s]", s.files_s));
    f.push_back(number_field("wall time other [s]", other_s));
    f.push_back(number_field("wall time whole run [s]", before_s + wall_s));
}

// The whole run's wall time in the summary.txt at `path` (that of the run a
// resumed one continues), or 0 where it holds none.
double whole_run_wall(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    double whole = 0, part = 0;
    const std::string k_whole = "wall time whole run [s]: ", k_part = "wall time [s]: ";
    while (std::getline(in, line)) {
        if (line.compare(0, k_whole.size(), k_whole) == 0)
            whole = std::strtod(line.c_str() + k_whole.size(), nullptr);
        if (line.compare(0, k_part.size(), k_part) == 0)
            part = std::strtod(line.c_str() + k_part.size(), nullptr);
    }
    return whole > 0 ? whole : part;
}

// Writes `text` to `path` through a temporary file renamed into place.
void replace_file(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    std::ofstream out = open_out(tmp, false);
    out << text;
    close_out(out, tmp);
    if (std::rename(tmp.c_str(), path.c_str()) != 0)
        throw io_error("cannot rename " + tmp + " to " + path);
}

// FNV-1a 64-bit over the entries but `threads`, each as 17 significant
// digits and a newline.
std::string entries_digest(const config& c) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const config_entry& e : config_entries()) {
        if (std::string(e.name) == "threads") continue;
        const std::string v = number_text(entry_value(e, c), 17) + "\n";
        for (unsigned char ch : v) {
            h ^= ch;
            h *= 0x100000001b3ULL;
        }
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace

// The thread count changes no result: runs that differ only in it carry
// one digest.
std::string config_digest(const config& c) { return entries_digest(c); }

std::string results_digest(const config& c) { return entries_digest(c); }

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (ch < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            out += buf;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

std::vector<summary_writer::field> summary_writer::fields(const run_view& c,
                                                          const std::string& status) const {
    return fields(c, status, c.now.it);
}

std::vector<summary_writer::field> summary_writer::fields(const run_view& c,
                                                          const std::string& status,
                                                          int last_it) const {
    std::vector<field> f;
    f.push_back(text_field("status", status));
    f.push_back(text_field("configuration digest", config_digest(c.grid)));
    const std::string nx = std::to_string(c.grid.ncx), ny = std::to_string(c.grid.ncy),
                      nz = std::to_string(c.grid.ncz);
    f.push_back({"grid", nx + " " + ny + " " + nz, "[" + nx + ", " + ny + ", " + nz + "]"});
    f.push_back(count_field("cells", c.grid.ncells));
    f.push_back(count_field("threads", c.grid.threads));
    f.push_back(count_field("ranks", c.grid.ctx.comm->size()));
    // The sums are chosen at set-up (driver/init.cpp); a state built by
    // hand may have none yet.
    f.push_back(text_field("method", c.ops.sums_ ? c.ops.sums_->name() : "not chosen yet"));
    // Before the first step `it` is not set yet; after the last one the loop
    // has left it at step + 1.
    const bool started = last_it >= run_first_step(c);
    const int it = std::min(last_it, c.grid.step);
    f.push_back(count_field("steps done", started ? it - run_first_step(c) + 1 : 0));
    f.push_back(count_field("steps total", run_total_steps(c)));
    f.push_back(number_field("time [s]", started ? c.now.t : 0));
    const double T = c.grid.T;  // the period
    f.push_back({"loss window [s]", number_text(T / 4, 6) + " to " + number_text(1.25 * T, 6),
                 "[" + json_number(T / 4) + ", " + json_number(1.25 * T) + "]"});
    f.push_back(text_field("loss window covered", started ? loss_window_covered(c, it) : "no"));
    add_losses(f, c, 1, "J");
    // The estimated relative error of Qi, when the run estimates one.
    if (const auto e = quote_loss(c, it).relative_error)
        f.push_back(number_field("estimated relative error of Qi", *e));
    // Shape 5 is open at y = 0 and y = Ly: a length Ly of a long conductor.
    if (c.grid.sw.shape == sample_shape::open_block) add_losses(f, c, c.grid.Ly, "J/m");
    add_losses(f, c, c.grid.vtotal, "J/m^3");
    add_error(f, c);
    f.push_back(number_field("peak magnetisation [A/m]", c.losses.Mpeak));
    add_wall_times(f, c, before_s_);
    f.push_back(number_field("peak memory [MiB]", peak_memory_mib()));
    f.push_back(count_field("warnings", c.grid.ctx.con.warnings()));
    return f;
}

void summary_writer::write(const run_view& c, const std::string& status, int last_it) const {
    const std::vector<field> f = fields(c, status, last_it);
    std::ostringstream text, json;
    json << "{\n";
    for (std::size_t i = 0; i < f.size(); ++i) {
        text << f[i].key << ": " << f[i].text << "\n";
        json << "  " << json_string(f[i].key) << ": " << f[i].json
             << (i + 1 < f.size() ? ",\n" : "\n");
    }
    json << "}\n";
    replace_file(c.grid.ctx.data_path("summary.txt"), text.str());
    replace_file(c.grid.ctx.data_path("summary.json"), json.str());
}

void summary_writer::begin_run(const run_view& c, bool resumed) {
    before_s_ = resumed ? whole_run_wall(c.grid.ctx.data_path("summary.txt")) : 0;
    write(c, resumed ? "resumed" : "starting", c.now.it);
}

void summary_writer::write_step(const step_view& s) { write(s.run, "running", s.it); }

void summary_writer::end_run(const run_view& c) { write(c, "finished", c.now.it); }

void summary_writer::stop_run(const run_view& c, bool step_written, const std::string& why) {
    write(c, why, step_written ? c.now.it : c.now.it - 1);
}
