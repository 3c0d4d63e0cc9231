#include "driver/cores.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The CPU quota of cgroup v2 ("max 100000" or "200000 100000") or v1
// (cfs_quota_us of -1 or a count, cfs_period_us) as whole cores; 0 when
// there is none or it cannot be told.
int quota_cores() {
    double quota = -1, period = 0;
    std::ifstream v2("/sys/fs/cgroup/cpu.max");
    std::string q;
    if (v2 >> q >> period) {
        if (q == "max") return 0;
        quota = std::strtod(q.c_str(), nullptr);
    } else {
        std::ifstream a("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
        std::ifstream b("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
        if (!(a >> quota) || !(b >> period)) return 0;
    }
    if (quota <= 0 || period <= 0) return 0;
    return std::max(1, static_cast<int>(std::ceil(quota / period)));
}

}  // namespace

int available_cores() {
    int n = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
    if (n <= 0) n = 1;
    const int quota = quota_cores();
    return quota > 0 ? std::min(n, quota) : n;
}

int usable_threads(int wanted, int cores, const console& con) {
    if (wanted <= cores) return wanted;
    con.warn() << "sc3d: warning: " << wanted << " threads asked for, but " << cores
         << (cores == 1 ? " core is" : " cores are")
         << " available to this run (affinity and CPU quota): running on " << cores
         << " threads, with the same results\n";
    return cores;
}
