// The signals that end the application: each of SIGTERM, SIGINT and SIGHUP (its terminal closed) is
// one request, taken once, whichever thread it reaches; the process itself lives on. A write to a
// peer that went away fails instead of ending the process.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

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

// Without the ignore, SIGPIPE's default action ends this test's process at the first write.
TEST(TerminationSignals, AWriteToAConnectionThePeerClosedFailsOnAnyThreadAndTheProcessLivesOn) {
    ASSERT_TRUE(fw::TerminationSignals::install());
    struct Case {
        const char* what;
        bool socket;
    };
    const Case cases[] = {{"pipe", false}, {"socket", true}};
    for (Case const& c : cases) {
        int ends[2];
        ASSERT_EQ(c.socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) : ::pipe(ends), 0) << c.what;
        ::close(c.socket ? ends[1] : ends[0]);
        int const open = c.socket ? ends[0] : ends[1];
        ssize_t written = 0;
        int error = 0;
        std::thread worker([&] {
            written = ::write(open, "x", 1);
            error = errno;
        });
        worker.join();
        EXPECT_EQ(written, -1) << c.what;
        EXPECT_EQ(error, EPIPE) << c.what;
        ::close(open);
    }
    std::signal(SIGPIPE, SIG_DFL);
}

}  // namespace
