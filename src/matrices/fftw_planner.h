// FFTW's planner (making and destroying plans) is not thread-safe, whereas
// executing a plan is. Two runs in two threads of one process (the Python
// module releases the interpreter during the steps) make their plans one at
// a time under this lock.
#pragma once

#include <mutex>

inline std::mutex& fftw_planner_lock() {
    static std::mutex m;
    return m;
}
