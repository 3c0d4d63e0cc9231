/*
 * Stores path and byte length of each appended file at construction, so cutting back later needs
 * no run_view.
 */
#include "output/step_rollback.h"

#include <sys/stat.h>
#include <unistd.h>

#include "output/run_view.h"
#include "output/text_writer.h"

step_mark::step_mark(const run_view& c) {
    for (const std::string& name : appended_result_files(c)) {
        const std::string p = c.grid.ctx.data_path(name);
        struct stat st;
        // A file that appears after the mark is later emptied to 0 bytes, not removed.
        const std::uint64_t n = ::stat(p.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        files_.emplace_back(p, n);
    }
}

void step_mark::roll_back() const noexcept {
    for (const auto& f : files_) {
        struct stat st;
        // Skipping shorter files matters: truncate would extend them with zero bytes up to the
        // mark.
        if (::stat(f.first.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) <= f.second)
            continue;
        if (::truncate(f.first.c_str(), static_cast<off_t>(f.second)) != 0) {
            // Nothing better to do on an error path; --resume cuts it later.
        }
    }
}
