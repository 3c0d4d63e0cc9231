#include "driver/simulation.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "driver/case_report.h"
#include "driver/class_cube.h"
#include "driver/cores.h"
#include "driver/folder_lock.h"
#include "driver/run.h"
#include "driver/stop_signal.h"
#include "driver/time_loop.h"
#include "driver/toml_config.h"
#include "output/checkpoint.h"
#include "output/console_results.h"
#include "output/loss_table.h"
#include "output/progress_writer.h"
#include "output/result_writers.h"
#include "output/run_view.h"
#include "output/summary_writer.h"
#include "output/text_writer.h"
#include "output/geometry_files.h"

config_source config_source::parsed(const config& c, const std::string& name) {
    return memory(name, config_to_toml(c));
}

// Keeps the rows of loss.txt of every step in memory, files or not.
class simulation::memory_writer : public result_writer {
public:
    explicit memory_writer(std::vector<std::vector<double>>& rows) : rows_(rows) {}
    void begin_run(const run_view&, bool) override {}
    void write_step(const step_view& s) override {
        for (auto& r : loss_rows(s.run)) rows_.push_back(std::move(r));
    }
    void end_run(const run_view&) override {}

private:
    std::vector<std::vector<double>>& rows_;
};

namespace {

// The result folder with its parents; an existing folder is kept as it is.
// A symbolic link that leads nowhere is named as such (mkdir only says that
// the name exists).
void make_data_dir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!ec) return;
    namespace fs = std::filesystem;
    std::error_code lec;
    const fs::file_status link = fs::symlink_status(dir, lec);
    if (!lec && fs::is_symlink(link) && !fs::exists(fs::status(dir, lec))) {
        const fs::path target = fs::read_symlink(dir, lec);
        throw io_error("cannot create directory " + dir + ": it is a symbolic link to " +
                       target.string() + ", which does not exist");
    }
    if (!lec && fs::exists(link) && !fs::is_directory(fs::status(dir, lec)))
        throw io_error("cannot create directory " + dir + ": a file of that name exists, "
                       "which is not a folder");
    throw io_error("cannot create directory " + dir + ": " + ec.message());
}

}  // namespace

simulation::simulation(const config_source& source, simulation_setup setup)
    : cube_(std::make_unique<class_mcube>()), setup_(std::move(setup)) {
    set_up(source);
    make_writers();
    class_mcube& c = *cube_;
    loop_ = std::make_unique<time_loop>(c, *out_);
    loop_->begin(resume_.get());
    last_done_ = resume_ ? c.it : 0;
    c.it = resume_ ? c.it + 1 : c.first_step();
    if (setup_.observer) setup_.observer->on_start(*this);
}

simulation::~simulation() = default;

// The configuration is read and checked before any file is touched, so a
// bad configuration never destroys the results of an earlier run; so is the
// checkpoint of a resumed run, whole, against that configuration.
void simulation::set_up(const config_source& source) {
    class_mcube& c = *cube_;
    const run_context& ctx = setup_.ctx;
    c.ctx = ctx;
    c.ctx.config_path = source.name;
    if (source.in_memory)
        c.input_text(source.name, source.text);
    else
        c.input(source.name);
    // The command line's thread count and result-file options replace the
    // configured ones (results do not depend on them).
    config& cfg = c;
    if (ctx.options.threads > 0) cfg.threads = ctx.options.threads;
    cfg.threads = usable_threads(cfg.threads, available_cores(), c.ctx.con);
    static_cast<config&>(c).output = ctx.options.output(c.output);
    if (ctx.options.resume)
        resume_ = std::make_unique<checkpoint_head>(check_checkpoint(run_view_of(c)));
    const bool files = ctx.writes_files();
    if (files) {
        make_data_dir(ctx.data_dir);
        // Held to the end of the run: a second run on the folder stops here,
        // before it writes anything (its log included).
        lock_ = std::make_unique<folder_lock>(ctx.data_dir);
        // The record of the run (kept in memory so far) goes on in its log;
        // a resumed run adds to the log of the run it continues.
        ctx.con.open_log(ctx.data_path("console.log"), ctx.options.resume);
    }
    print_case(c, ctx.con.screen(), setup_arrays_mib(c));
    ctx.con.screen().flush();

    std::ostream& con = c.ctx.con.info();
    const std::time_t start = std::time(nullptr);
    con << "\nTime start: " << std::asctime(std::localtime(&start)) << "\n";
    // A resumed run keeps its per-step files (cut back to the checkpoint by
    // time_loop::begin); the set-up files are written again, the same as before.
    if (files)
        c.clear_files(resume_ ? appended_result_files(run_view_of(c)) : std::vector<std::string>{});
    c.echo_input();  // the second reading of the configuration gives the same state
    c.echo_entries();
    if (files) c.save_par();
    // The records are built with or without their files.
    c.build_records();
    write_geometry_files(c);
    print_report(c.ctx.con, c.build_matrices());
    con << "Time: " << std::difftime(std::time(nullptr), start) << " sec\n\n";
    c.init();
    // From the start of the process: the summary's phases add up to its wall time.
    c.setup_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - ctx.started).count();
}

// With files: the text files, the VTK files when asked for, the summary, the
// progress line and the checkpoint (a checkpoint comes after the files it
// records). Without: the progress line. Both keep the loss rows in memory.
void simulation::make_writers() {
    const class_mcube& c = *cube_;
    out_ = std::make_unique<result_writers>();
    if (setup_.ctx.writes_files()) {
        *out_ = run_writers(run_view_of(c));
        out_->add(std::make_unique<checkpoint_writer>(setup_.ctx.options.checkpoint_every,
                                                         setup_.ctx.options.checkpoint_seconds));
    } else {
        *out_ = rank_writers(run_view_of(c));  // on a rank other than 0: its VTK pieces
        out_->add(std::make_unique<progress_writer>());
    }
    out_->add(std::make_unique<memory_writer>(losses_));
    summary_ = std::make_unique<summary_writer>();
}

bool simulation::done() const { return over_; }

int simulation::current_step() const { return last_done_; }
int simulation::first_step() const { return cube_->first_step(); }
int simulation::last_step() const { return cube_->step; }

void simulation::step() {
    if (over_) throw std::logic_error("the simulation is over: no step left");
    class_mcube& c = *cube_;
    if (c.it > c.step) {  // a case without steps, or resumed after its last
        finish();
        return;
    }
    try {
        loop_->step();
    } catch (const std::exception& e) {
        fail(e);
        throw;
    }
    last_done_ = c.it;
    status_ = "running";
    ++c.it;
    if (setup_.observer) setup_.observer->on_step(*this);
    if (c.it > c.step) finish();
}

// The loop has left `it` at step + 1, as the writers expect.
void simulation::finish() {
    over_ = true;
    status_ = "finished";
    loop_->end();
    if (setup_.observer) setup_.observer->on_finish(*this);
}

// The summary must not go on saying "running"; the first error is the one
// reported, whatever the writers meet now.
void simulation::fail(const std::exception& e) {
    over_ = true;
    status_ = std::string("failed: ") + e.what();
    try {
        loop_->stop(false, status_);
    } catch (const std::exception&) {
    }
}

void simulation::interrupt() {
    if (over_) return;
    over_ = true;
    class_mcube& c = *cube_;
    c.it = last_done_;
    status_ = "interrupted at step " + std::to_string(last_done_);
    loop_->stop(true, status_);
}

int simulation::run() {
    class_mcube& c = *cube_;
    std::optional<stop_signals> stops;  // SIGINT, SIGTERM: stop after the step in progress
    if (setup_.catch_signals) stops.emplace();
    while (!over_) {
        step();
        if (!setup_.catch_signals || over_) continue;
        raise_test_signal(last_done_);
        // A signal reaches the ranks at different moments: they stop
        // together after the step that any of them saw it in.
        if (const int sig = static_cast<int>(c.ctx.comm->max(stop_signals::requested()))) {
            over_ = true;
            c.it = last_done_;
            status_ = "interrupted at step " + std::to_string(last_done_);
            return loop_->stop_after_step(sig);
        }
    }
    return 0;
}

std::vector<std::pair<std::string, std::string>> simulation::summary() const {
    std::vector<std::pair<std::string, std::string>> out;
    const run_view parts = run_view_of(*cube_);
    for (const summary_writer::field& f : summary_->fields(parts, status_, last_done_))
        out.emplace_back(f.key, f.json);
    return out;
}

std::string simulation::summary_json() const {
    const auto f = summary();
    std::ostringstream json;
    json << "{\n";
    for (std::size_t i = 0; i < f.size(); ++i)
        json << "  " << json_string(f[i].first) << ": " << f[i].second
             << (i + 1 < f.size() ? ",\n" : "\n");
    json << "}\n";
    return json.str();
}

cell_fields simulation::fields() const {
    const class_mcube& c = *cube_;
    cell_fields f;
    f.ncx = c.ncx;
    f.ncy = c.ncy;
    f.ncz = c.ncz;
    const std::size_t n = static_cast<std::size_t>(c.ncells);
    for (auto* v : {&f.x, &f.y, &f.z, &f.Jc, &f.n, &f.loss}) v->resize(n);
    for (auto* v : {&f.J, &f.E, &f.B}) v->resize(3 * n);
    for (int i = 0; i < c.ncx; ++i)
        for (int j = 0; j < c.ncy; ++j)
            for (int k = 0; k < c.ncz; ++k) {
                const std::size_t q = (static_cast<std::size_t>(i) * c.ncy + j) * c.ncz + k;
                const cell_rec& r = c.cells[static_cast<std::size_t>(c.icell(i, j, k))];
                const cell_state& v = c.fld.cells[static_cast<std::size_t>(c.icell(i, j, k))];
                f.x[q] = r.rc[0];
                f.y[q] = r.rc[1];
                f.z[q] = r.rc[2];
                for (int a = 0; a < 3; ++a) {
                    f.J[3 * q + a] = v.J[a];
                    f.E[3 * q + a] = v.E[a];
                    f.B[3 * q + a] = v.B[a];
                }
                f.Jc[q] = v.Jc;
                f.n[q] = v.N;
                f.loss[q] = r.vol > 0 ? v.loss / r.vol : 0;
            }
    return f;
}
