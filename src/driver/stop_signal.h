// Stopping a run from outside: SIGINT (Ctrl-C) and SIGTERM (a batch system's
// stop) ask the time loop to stop once the step in progress is written, so
// that the run can be resumed from its checkpoint. A second signal of
// either kind stops the process at once, with the signal's default action.
#pragma once

// Catches SIGINT and SIGTERM for its lifetime; the destructor puts back the
// dispositions it found. The handler only records the signal.
class stop_signals {
public:
    stop_signals();
    ~stop_signals();
    stop_signals(const stop_signals&) = delete;
    stop_signals& operator=(const stop_signals&) = delete;

    // 0, or the signal that asked the run to stop.
    static int requested();
};

// Test hook: when the environment sets SC3D_TEST_SIGNAL_AFTER_STEP to "k" or
// "k:SIG" (a signal number, SIGINT by default), the run raises that signal
// itself once step k is written, so that a test can stop it at a known step.
void raise_test_signal(int it);
