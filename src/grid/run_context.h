// What a run is handed from outside the configuration: where its results go,
// where its console lines go, and the options of the command line.
#pragma once

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "grid/output_settings.h"
#include "kernels/communicator.h"

enum class verbosity { quiet = 0, normal = 1, verbose = 2 };

// The console sink. info() carries the lines of the run's record (the
// set-up echo, the per-step and per-iteration lines, the loss lines);
// detail() what only a developer wants to read; warn() the warnings,
// whatever the level, and counts them (one call per message); progress() the
// one-line step report of the progress writer, on the error stream.
//
// A plain console (the constructor below, and --reference) prints the record
// on `out` as it comes. A console with a log (with_log) sends the record to
// the run's console.log instead, and prints it only when asked to (--log,
// --verbose); `out` then gets the few lines a reader wants: the header of
// the case (screen()) and the closing results block (results()).
class console {
public:
    console() = default;
    console(std::ostream& out, std::ostream& err, verbosity level)
        : out_(&out), err_(&err), level_(level) {}
    // The record goes to a log held in memory until open_log names its file;
    // `echo`: it is printed on `out` as well.
    static console with_log(std::ostream& out, std::ostream& err, verbosity level, bool echo);

    std::ostream& info() const {
        if (log_) return log_->stream;
        return level_ >= verbosity::normal ? *out_ : silent();
    }
    std::ostream& detail() const {
        if (level_ < verbosity::verbose) return silent();
        return log_ ? log_->stream : *out_;
    }
    std::ostream& warn() const {
        ++warnings_;
        return *err_;
    }
    // A remark on stderr that is no warning (not counted): a choice the run
    // made for the user, such as direct sums on a graded mesh.
    std::ostream& note() const { return *err_; }
    // The progress line (stderr), silenced by --quiet.
    std::ostream& progress() const { return level_ >= verbosity::normal ? *err_ : silent(); }
    // The closing loss lines of the record: printed at every level by a
    // plain console, also with --quiet; part of the log otherwise.
    std::ostream& result() const { return log_ ? log_->stream : *out_; }
    // The header of a console with a log (silenced by --quiet); nothing on a
    // plain console.
    std::ostream& screen() const {
        return log_ && level_ >= verbosity::normal ? *out_ : silent();
    }
    // The closing results block of a console with a log, at every level;
    // nothing on a plain console.
    std::ostream& results() const { return log_ ? *out_ : silent(); }
    // Standard output whatever the console: the report of --check.
    std::ostream& out() const { return *out_; }
    verbosity level() const { return level_; }
    bool has_log() const { return log_ != nullptr; }
    // From now on the log is the file `path` (appended to when `append`),
    // beginning with what was logged so far. Throws io_error when the file
    // cannot be opened. Nothing on a plain console.
    void open_log(const std::string& path, bool append) const;
    // Messages given through warn() so far.
    int warnings() const { return warnings_; }
    // A resumed run goes on counting from the warnings of the run it resumes.
    void set_warnings(int n) const { warnings_ = n; }

private:
    // The log's buffer: every character to the log target (memory, then the
    // file) and, when echoed, to standard output.
    struct log_buf : std::streambuf {
        std::streambuf* echo = nullptr;
        std::stringbuf memory;
        std::filebuf file;
        std::streambuf* target = &memory;
        int overflow(int ch) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;
    };
    struct log_sink {
        log_buf buf;
        std::ostream stream{&buf};
    };
    // One per thread: the stream's state changes with every write, and two
    // runs may go on in two threads of one process.
    static std::ostream& silent() {
        thread_local std::ostream none(nullptr);
        return none;
    }

    std::ostream* out_ = &std::cout;
    std::ostream* err_ = &std::cerr;
    verbosity level_ = verbosity::normal;
    std::shared_ptr<log_sink> log_;
    mutable int warnings_ = 0;
};

struct run_options {
    // The reference method: the sums and estimators whose results are fixed
    // by the examples' files. Today every method is the reference one.
    bool reference = false;
    // The iteration of a refinement level (solver/level_iteration.h): the
    // plain sector sweeps, or sweeps accelerated along the long wavelengths.
    std::string level_iteration = "sweeps";
    // Threads of the parallel loops in place of the configured entry; 0: as
    // configured. Results do not depend on it.
    int threads = 0;
    // The rank count --check tells the memory per rank for (sc3d --check
    // --ranks N); 0: the ranks of the run (-np under a launcher, else 1).
    int ranks = 0;
    // Continue the run from data/checkpoint.bin (sc3d --resume).
    bool resume = false;
    // A checkpoint after every this many steps; 0: only when a signal stops
    // the run. Each checkpoint is synced to disk, which costs milliseconds on
    // the small cases and a tenth of a second on a 32^3 grid: some 2 to 10 %
    // of a step when written every step, under 1 % every tenth (a stop by a
    // signal always writes one; a kill loses at most ten steps and the wait below).
    int checkpoint_every = 10;
    // The wall time a due checkpoint waits for since the run's start or the
    // last checkpoint, in seconds: with the default cadence a due checkpoint
    // within it is left to the next due step, so that a short run does not
    // pay the syncs of checkpoints it would barely use (the benchmark tape,
    // 75 steps in 3 to 10 s: 0.35 s of seven syncs). Every checkpoint
    // written is still synced; a kill loses at most this time and ten steps.
    // 0 (--checkpoint-every given): every K-th step as asked.
    double checkpoint_seconds = 10;
    // Result-file settings of the command line (--vtk, --save-every K,
    // --no-text-fields[=all]); each one given replaces the configuration's.
    std::optional<bool> vtk;
    std::optional<int> save_every;
    std::optional<text_fields> fields;

    // `configured` with the settings given here in place of its own.
    output_settings output(output_settings configured) const {
        if (vtk) configured.vtk = *vtk;
        if (save_every) configured.save_every = *save_every;
        if (fields) configured.fields = *fields;
        return configured;
    }
};

struct run_context {
    std::string data_dir = "data";  // the result folder, relative to the working directory
    std::string config_path = "input.txt";  // the configuration file the run reads
    console con;
    run_options options;
    // False: the run writes no file at all (a run driven from a program that
    // takes its results from memory); data_dir is then only read from (the
    // measured Jc table, JcBload.txt).
    bool write_files = true;
    // The ranks of the run; every rank holds the whole state and rank 0
    // alone writes the result files.
    std::shared_ptr<const communicator> comm = single_communicator();
    // Whether this process writes the run's files: rank 0 of a run that writes any.
    bool writes_files() const { return write_files && comm->root(); }
    // When the process began (the context is made first thing in main): the
    // summary's wall time and set-up time count from here.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // Path of the result file `name` inside the data folder.
    std::string data_path(const std::string& name) const { return data_dir + "/" + name; }
};
