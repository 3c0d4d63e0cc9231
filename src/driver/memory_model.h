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
// the time rule's copies of the step (driver/time_integrator.h), the level
// iteration's vectors (a --level-iteration other than sweeps), the
// per-step arrays, the file and checkpoint buffers; records first, the
// process itself last.
// On several ranks the parts of one rank: the FFT sums' transforms divide
// among the ranks (matrices/slab_fft_sums.h), the trial cache is that of the
// rank's slab and its halo (solver/rank_sectors.h), every other part is held
// whole by every rank.
std::vector<memory_part> memory_parts(const class_cube& c, int ranks);
std::vector<memory_part> memory_parts(const class_cube& c);  // on memory_ranks(c)

// The share of the grid's trial cache that the fullest of `ranks` ranks
// holds (1 on one rank): what the memory model counts of it.
double trial_cache_share(const class_cube& c, int ranks);

// The ranks the memory is told for: --ranks of --check, else the run's.
int memory_ranks(const class_cube& c);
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

// A rank's share of `limit` when `node_ranks` ranks of the run share its
// node: the machine's and the cgroup's memory are divided among them, an
// address-space limit is each process's own.
memory_limit rank_memory_limit(memory_limit limit, int node_ranks);

// Address space a run maps beyond its resident bytes, which the
// address-space limit counts: a stack and a malloc arena per thread.
std::int64_t address_space_reserve(int threads);

// A refusal when one rank of the run of `c` does not fit in `limit`: the
// entry to name and the expected text (how much, of what, and what to do:
// the rank count whose ranks would fit, when there is one); entry empty
// when it fits.
struct memory_verdict {
    const char* entry = nullptr;
    std::string expected;
};
memory_verdict check_memory(const class_cube& c, const memory_limit& limit);

std::string mib_text(std::int64_t bytes);  // "12.3 MiB"
std::string gib_text(std::int64_t bytes);  // "1.23 GiB"
