#include "framework/platform/TerminationSignals.h"

#include <SDL2/SDL_hints.h>

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace fw {

namespace {

// Lock-free, so that the handler may set it.
std::atomic<bool> terminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch a lock-free flag");

extern "C" void noteTerminationSignal(int) {
    terminationRequested.store(true);
}

}  // namespace

bool TerminationSignals::install() {
    // SDL would turn the signals into its quit event, but only while its video is up, and give the
    // default action back when the window closes: just when the application ends.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = noteTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Calls the signal interrupts go on; the flag is read at the next frame.
    action.sa_flags = SA_RESTART;
    bool installed = true;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        installed = sigaction(signal, &action, nullptr) == 0 && installed;
    // Ignored for every thread: a socket or pipe whose peer went away only fails the write.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    installed = sigaction(SIGPIPE, &ignore, nullptr) == 0 && installed;
    return installed;
}

bool TerminationSignals::takeRequest() {
    return terminationRequested.exchange(false);
}

}  // namespace fw
