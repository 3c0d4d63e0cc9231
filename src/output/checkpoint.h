// Checkpoints: the state a run needs to go on after a converged step, in
// data/checkpoint.bin, so that `sc3d --resume` continues an interrupted run
// and gives the files an uninterrupted one would have given.
//
// The file holds a format version, the digest of the configuration entries
// that decide the results (all but `threads`), a digest of the measured Jc
// table, the method (reference or not), the record layout, the step, the
// lengths of the appended result files after that step, and the step state:
// step_state and loss_state, the per-step values of every edge, surface and
// cell record, the expansion sectors, a slot of sector ranges the format keeps
// (checkpoint.cpp, range_arrays) and the warnings given.
// A checksum over everything after the fixed head tells a damaged file. It is
// written to checkpoint.bin.tmp, synced and renamed over the old one, so a
// crash at any moment leaves either the old or the new checkpoint whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "output/result_writer.h"

struct run_view;
struct run_parts;

// The format version this build writes and reads. Version 2: the checksum
// covers the head too (a version-1 file is refused by its version).
constexpr std::uint32_t k_checkpoint_version = 2;

// What a checkpoint holds besides the state: its step and the appended result
// files with their lengths after that step (as read back: their paths in
// the data folder of the run).
struct checkpoint_head {
    int it = 0;
    std::vector<std::pair<std::string, std::uint64_t>> files;
};

// data/checkpoint.bin of the run of `c`.
std::string checkpoint_path(const run_view& c);

// Writes the checkpoint of step c.now.it (reads the state only); throws io_error
// naming the file and the reason. Returns the bytes written.
std::uint64_t write_checkpoint(const run_view& c);

// Reads the whole checkpoint of `c`'s data folder and checks it against the
// configuration of `c` (read, not yet run): the format version, the length,
// the checksum, the configuration and Jc-table digests, the method and the
// record layout. Throws config_error, one line naming the file and what
// differs; touches no file.
checkpoint_head check_checkpoint(const run_view& c);

// Puts the state of the checkpoint into `c`, once its set-up is done (the
// records exist); checks the file as check_checkpoint does.
void load_checkpoint(const run_parts& c);

// The checkpoint writer of the time loop: after every `every`-th step of the
// run (counted from its first step), and when a stop signal ends the run
// after a written step; never after the last step, where the run is done and
// its checkpoint is removed. `every` 0: only at a stop. A due checkpoint
// less than `min_seconds` of wall time after the run's start or the last
// checkpoint written waits for the next due step. A fresh run removes the
// checkpoint of an earlier one when it begins.
class checkpoint_writer : public result_writer {
public:
    explicit checkpoint_writer(int every, double min_seconds = 0)
        : every_(every), min_seconds_(min_seconds) {}
    void begin_run(const run_view& c, bool resumed) override;
    void write_step(const step_view& s) override;
    void end_run(const run_view& c) override;
    void stop_run(const run_view& c, bool step_written, const std::string& why) override;

private:
    void write(const run_view& c);
    static void remove_files(const run_view& c);

    int every_;
    double min_seconds_;
    int written_it_ = -1;  // the step of the last checkpoint written
    std::chrono::steady_clock::time_point written_at_;  // or the run's start
};
