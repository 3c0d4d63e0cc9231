#include "driver/stop_signal.h"

#include <signal.h>

#include <cstdlib>
#include <string>

namespace {

volatile sig_atomic_t g_signal = 0;
struct sigaction g_old_int, g_old_term;

// Async-signal-safe: it stores the signal; a second one restores the
// default action and raises it again, which ends the process.
extern "C" void on_stop_signal(int sig) {
    if (g_signal != 0) {
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(sig, &dfl, nullptr);
        raise(sig);
        return;
    }
    g_signal = sig;
}

}  // namespace

stop_signals::stop_signals() {
    g_signal = 0;
    struct sigaction sa = {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // the step's writes go on where they were
    sigaction(SIGINT, &sa, &g_old_int);
    sigaction(SIGTERM, &sa, &g_old_term);
}

stop_signals::~stop_signals() {
    sigaction(SIGINT, &g_old_int, nullptr);
    sigaction(SIGTERM, &g_old_term, nullptr);
}

int stop_signals::requested() { return g_signal; }

void raise_test_signal(int it) {
    static const char* const hook = std::getenv("SC3D_TEST_SIGNAL_AFTER_STEP");
    if (!hook || !*hook) return;
    char* end = nullptr;
    const long k = std::strtol(hook, &end, 10);
    const int sig = *end == ':' ? std::atoi(end + 1) : SIGINT;
    if (k == it) raise(sig);
}
