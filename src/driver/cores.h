// The processor cores a run may use, and the thread count it runs with.
#pragma once

#include "driver/run_context.h"

// The largest thread count the `threads` entry and the --threads option
// take; beyond it the OpenMP runtime fails to start its threads or takes
// minutes to do so.
constexpr int k_max_threads = 1024;

// The cores available to this process: those of its CPU affinity mask,
// fewer when a cgroup CPU quota (cpu.max, cpu.cfs_quota_us) allows less;
// at least 1.
int available_cores();

// The thread count a run uses for `wanted` threads on `cores` cores: at most
// one thread per core (more only wait for each other, and the results do not
// depend on the count). When it is fewer than wanted, one warning on `con`.
int usable_threads(int wanted, int cores, const console& con);
