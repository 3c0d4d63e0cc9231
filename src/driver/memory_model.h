// What a run allocates, from its configuration's derived sizes alone (no
// array is made), and the memory the process may take: one model for the
// guard that refuses a configuration before any allocation and for the
// estimate of --check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class class_cube;

// One part of a run's memory: a name for messages, the entry that sizes it
// most (the one a refusal names) with advice, and its bytes.
struct memory_part {
    std::string name;
    const char* entry;
    std::string advice;  // "" or "; use ..." to append to a refusal
    std::int64_t bytes;
};

// Every allocation of a run of `c` (derived sizes set, arrays not needed):
// the process itself, the records, the trial cache, the matrices and field
// kernels, the whole-grid sums' work arrays (FFT), the observation box, the
// multipole tables, the magnet's tables and per-step history, the Jc table,
// the per-step arrays, the file and checkpoint buffers; records first, the
// process itself last.
std::vector<memory_part> memory_parts(const class_cube& c);
std::int64_t total_bytes(const std::vector<memory_part>& parts);

// The memory this process may still take: the smallest of the machine's
// available memory, the address-space limit (RLIMIT_AS, less what is mapped
// already) and the cgroup's limit (less its usage). `bytes` < 0 when none
// can be told; `what` names the smallest.
struct memory_limit {
    std::int64_t bytes = -1;
    std::string what;
};
memory_limit process_memory_limit();

// Address space a run maps beyond its resident bytes, which the
// address-space limit counts: a stack and a malloc arena per thread.
std::int64_t address_space_reserve(int threads);

// A refusal when the run of `c` does not fit in `limit`: the entry to name
// and the expected text (how much, of what, and what to do); entry empty
// when it fits.
struct memory_verdict {
    const char* entry = nullptr;
    std::string expected;
};
memory_verdict check_memory(const class_cube& c, const memory_limit& limit);

std::string mib_text(std::int64_t bytes);  // "12.3 MiB"
std::string gib_text(std::int64_t bytes);  // "1.23 GiB"
