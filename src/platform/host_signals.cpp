// The host's requests to end the program: noted by a handler, carried out by
// platform_exit at the next input step.
#include "host_signals.h"

#include "platform.h"

#include <csignal>
#include <signal.h>

namespace {

volatile std::sig_atomic_t caught = 0;
constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

void note_signal(int sig) { caught = sig; }

}  // namespace

void host_signals_catch() {
    caught = 0;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: a write the signal interrupts goes on instead of failing,
    // so that the file being saved is finished. SA_RESETHAND: the second
    // signal has the host's default effect.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int sig : ENDING_SIGNALS) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

int host_signal_caught() { return caught; }

void host_signals_end_if_caught() {
    if (int sig = caught) {
        caught = 0;   // once: the exit routine may itself come to an input step
        platform_exit(128 + sig);
    }
}
