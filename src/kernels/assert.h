// Checks of internal invariants.
//
// SC3D_ASSERT is always on: a broken invariant of the solver's own data (not
// bad input, which is a config_error) stops the run with one line naming the
// place and what was expected, instead of a silent clamp or reallocation.
// SC3D_DEBUG_ASSERT is the same check for hot loops, compiled only without
// NDEBUG (Debug builds).
#pragma once

#include <stdexcept>
#include <string>

// A broken internal invariant: reported as one line, exit status 1.
struct internal_error : std::logic_error {
    using std::logic_error::logic_error;
};

[[noreturn]] inline void sc3d_assert_fail(const char* file, int line, const char* cond,
                                          const std::string& what) {
    // The path from the source root: the build's absolute prefix says nothing.
    const std::string path(file);
    const std::size_t src = path.rfind("src/");
    const std::string where = src == std::string::npos ? path : path.substr(src);
    throw internal_error("internal error at " + where + ":" + std::to_string(line) +
                         ": " + what + " (" + cond + " does not hold)");
}

#define SC3D_ASSERT(cond, what) \
    do { \
        if (!(cond)) sc3d_assert_fail(__FILE__, __LINE__, #cond, (what)); \
    } while (0)

#ifdef NDEBUG
#define SC3D_DEBUG_ASSERT(cond, what) \
    do { \
    } while (0)
#else
#define SC3D_DEBUG_ASSERT(cond, what) SC3D_ASSERT(cond, what)
#endif
