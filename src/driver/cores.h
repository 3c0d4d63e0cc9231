// The processor cores a run may use, and the thread count it runs with.
#pragma once

#include "grid/config_table.h"  // k_max_threads
#include "grid/run_context.h"


// The cores available to this process: those of its CPU affinity mask,
// fewer when a cgroup CPU quota (cpu.max, cpu.cfs_quota_us) allows less;
// at least 1.
int available_cores();

// The thread count a run uses for `wanted` threads on `cores` cores: at most
// one thread per core (more only wait for each other, and the results do not
// depend on the count). When it is fewer than wanted, one warning on `con`.
int usable_threads(int wanted, int cores, const console& con);
