// The signals that end the application: each of SIGTERM, SIGINT and SIGHUP (its terminal closed) is
// one request, taken once, whichever thread it reaches; the process itself lives on.
#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <thread>

#include "framework/platform/TerminationSignals.h"

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

TEST(TerminationSignals, EachSignalIsOneRequestTakenOnce) {
    ASSERT_TRUE(fw::TerminationSignals::install());
    EXPECT_FALSE(fw::TerminationSignals::takeRequest());
    for (int signal : kSignals) {
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(fw::TerminationSignals::takeRequest()) << signal;
        EXPECT_FALSE(fw::TerminationSignals::takeRequest()) << signal;
    }
}

// A signal may be handled on any thread while the main thread takes the request; several that come
// before it looks are one request.
TEST(TerminationSignals, SignalsHandledOnAnotherThreadReachTheMainThread) {
    ASSERT_TRUE(fw::TerminationSignals::install());
    for (int signal : kSignals) {
        std::thread sender([signal] {
            // The handler runs on this thread: the signal is sent to it alone.
            pthread_kill(pthread_self(), signal);
            pthread_kill(pthread_self(), signal);
        });
        sender.join();
        EXPECT_TRUE(fw::TerminationSignals::takeRequest()) << signal;
        EXPECT_FALSE(fw::TerminationSignals::takeRequest()) << signal;
    }
    for (int signal : kSignals) std::signal(signal, SIG_DFL);
}

}  // namespace
