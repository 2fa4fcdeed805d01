/*
 * Plays a line-based console unit on loopback, with a TCP console and UDP discovery, whose answers
 * come from a variable table and can be made to misbehave. One thread runs a poll loop; received
 * bytes are cut into lines, handled as a login or a command, and the replies pass from a pending
 * list through flush() into the output queue that the loop sends. All state sits under one mutex,
 * which the loop gives up while it polls, so public calls change state directly and wake the loop
 * when there is something to send. Connections are only marked as closing and are swept at the end
 * of a pass. start() comes first and works once; stop() joins the thread before the sockets are
 * closed.
 */
#include "tools/fakeunit/FakeUnit.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

// Sections: tokenising, connection state, socket set-up, the loop, console commands, discovery,
// public API.

namespace fakeunit {

using Clock = std::chrono::steady_clock;

// ============================================================================================
// Tokenising
// ============================================================================================

std::vector<std::string> tokenise(std::string const& line) {
    // Splits at blanks and treats quoted text as one token, even when it is empty: set "a b" ''
    // gives set, a b and an empty token. There are no escapes, and text after a quote that is not
    // closed is dropped.
    std::vector<std::string> tokens;
    std::string token;
    char quote = 0;
    bool inToken = false;
    for (char c : line) {
        if (c == '\n') break;
        if (quote) {
            // Only the character that opened the quote closes it, so the other kind may stand
            // inside.
            if (c == quote) {
                tokens.push_back(token);
                token.clear();
                quote = 0;
            } else {
                token += c;
            }
            continue;
        }
        bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == 7 || c == 8;
        if (c == '"' || c == '\'' || blank) {
            // A quote also ends a bare word that touches it: ab"c" gives ab and c.
            if (inToken) tokens.push_back(token);
            token.clear();
            inToken = false;
            if (!blank) quote = c;
            continue;
        }
        token += c;
        inToken = true;
    }
    if (inToken) tokens.push_back(token);
    return tokens;
}

namespace {

std::string quoted(std::string const& text) {
    return "\"" + text + "\"";
}

// ============================================================================================
// Connection state
// ============================================================================================

struct Connection {
    // Held replies, delayed lines and streams refer to a connection by this number and not by its
    // descriptor, which the kernel hands out again after a close.
    int id = 0;
    int fd = -1;
    // Received bytes that do not yet form a whole line.
    std::string input;
    std::deque<std::string> output;  ///< whole writes, each sent by one send() as far as it goes
    Clock::time_point nextSend;      ///< pieces of a split write leave no earlier than this
    // Lines waiting for flush(), which decides whether they leave joined, split or one by one.
    std::vector<std::string> pending;
    bool loggedIn = false;
    // Only a mark: run() closes and erases the connection at the end of its pass, so code that
    // holds a reference or iterates over the connections is not disturbed.
    bool closing = false;
    int linesAfterLogin = 0;
    // Pairs of base path and suffix. As a set it holds a repeated subscription once, so a change
    // is reported once for it.
    std::set<std::pair<std::string, std::string>> subscriptions;
};

// Leaves -1 behind, so a second call does nothing instead of closing a number that the kernel may
// have given to another file.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

sockaddr_in socketAddress(std::string const& address, unsigned short port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
        throw std::runtime_error("fakeunit: not an IPv4 address: " + address);
    }
    if ((ntohl(sa.sin_addr.s_addr) >> 24) != 127) {
        throw std::runtime_error("fakeunit: only loopback addresses are served: " + address);
    }
    return sa;
}

}  // namespace

// ============================================================================================
// The unit's state (everything under `mutex`)
// ============================================================================================

struct FakeUnit::Impl {
    explicit Impl(UnitTable t) : table(std::move(t)) {}

    mutable std::mutex mutex;
    // Signalled at the end of each loop pass and when the loop ends; waitUntil() sleeps on it.
    mutable std::condition_variable changed;
    UnitTable table;
    Options options;
    std::string address;

    int listenFd = -1;
    int udpFd = -1;
    // An eventfd in the poll set. Without it a change made by another thread would wait until a
    // socket or a timer ended the poll.
    int wakeFd = -1;
    // Client sockets that occupy the listener's queue; they must stay open for the queue to stay
    // full.
    std::vector<int> backlogFillers;
    std::thread thread;
    // Atomic because stop() sets it without taking the mutex.
    std::atomic<bool> stopping{false};
    bool started = false;

    std::map<int, Connection> connections;
    int nextId = 1;

    // knobs
    int refuseCount = 0;
    // Like the other knobs, read at the moment it applies: a change affects connections accepted
    // later and sends nothing to those already open.
    bool sendGreeting = true;
    bool answerLogin = true;
    bool overrideLogin = false;
    std::string loginReply;
    using Held = std::vector<std::pair<int, std::string>>;  ///< connection id, line
    // Concerns the replies to "set" only; a "bumpr" reply is not held.
    bool holdingSetr = false;
    Held heldSetr;
    bool holdingLogin = false;
    Held heldLogin;
    // The largest piece of a split write, in bytes; 0 leaves writes whole.
    size_t splitBytes = 0;
    bool joinWrites = false;
    // Compared with each connection's own count of lines after login. The first connection to
    // reach it is closed and the knob returns to 0, which means off.
    int closeAfter = 0;
    bool answerDiscovery = true;
    bool overrideDiscovery = false;
    std::string discoveryReply;
    long endlessChoices = 0;
    bool silentAfterLogin = false;
    std::chrono::milliseconds answerDelay{0};

    // misbehaviour in progress
    struct Stream {
        // Gets the line's number, counted from 0, and returns the bytes to send, including any
        // line end.
        std::function<std::string(long)> line;
        long count = 0;
        long sent = 0;
        // 0 means no pacing: the stream then goes as fast as the connections drain.
        int perSecond = 0;
        int connection = 0;  ///< 0: every logged-in connection
        Clock::time_point start;
        Clock::time_point end;
        std::string last;
        bool ended = true;
    } stream;
    struct DelayedLine {
        Clock::time_point due;
        int connection;
        std::string text;
    };
    // Worked off from the front only, so a line waits for those before it and the answers keep the
    // order of the requests.
    std::deque<DelayedLine> delayed;

    // the unit's own life
    UnitBehaviours behaviours;
    Clock::time_point nextMove;
    bool rebooting = false;
    Clock::time_point rebootEnds;
    /// The wizard step whose wait runs, and when it ends (a page of the unit at work moves on).
    std::string waitStep;
    bool waiting = false;
    Clock::time_point waitEnds;

    // log and counters
    std::vector<ReceivedLine> lines;
    std::vector<std::string> datagrams;
    // Three separate counts: accepted is TCP connections, attempts is login lines, refused ones
    // included, and logins is those that succeeded.
    int accepted = 0;
    int attempts = 0;
    int logins = 0;

    // --- set-up ---
    bool bindAll(std::string const& candidate, bool quietWhenBusy);
    /// A listening TCP socket on the address; -1 with errno set when it cannot be made.
    int openListener(sockaddr_in const& sa);
    void fillBacklog(sockaddr_in const& sa);
    void wake() const;

    // --- the loop (unit thread) ---
    void run();
    void acceptConnections();
    void readConnection(Connection& c);
    void writeConnection(Connection& c);
    void readDatagrams();
    /// Steps every variable that moves by itself and has a subscriber, and reports it.
    void moveSubscribed();
    /// Drops every connection and stops listening until the reboot pause has passed.
    void startReboot();
    void endReboot();
    /// The poll time-out until the next timed event (a move, the end of a reboot); -1 for none.
    int timedEventsTimeout(Clock::time_point now) const;

    // --- console ---
    void handleLine(Connection& c, std::string const& line);
    void handleLogin(Connection& c, std::string const& line);
    void handleCommand(Connection& c, std::vector<std::string> const& tokens);
    void reportToSubscribers(std::string const& base);
    /// Runs the unit's behaviours after a client's write and reports what they changed.
    void afterClientWrite(std::string const& base);
    /// Starts the wait of a wizard step the unit has just entered (none for the others).
    void armWizardWait();
    /// The wizard step has waited its time: the unit moves on and reports it.
    void endWizardWait();
    void queue(Connection& c, std::string const& line);
    void flush(Connection& c);
    /// Stops holding and sends what was held, in order, to the connections still open.
    void release(bool Impl::*holding, Held Impl::*held);
    void echo(int id, char direction, std::string const& text) const;

    // --- misbehaviour (unit thread) ---
    void startStream(std::function<std::string(long)> line, long count, int perSecond,
                     std::chrono::milliseconds duration, int connection);
    void feedStream();
    /// Holds a logged-in connection's line back for the answer delay; false when there is none.
    bool delayLine(Connection& c, std::string const& line);
    void handleDueLines();
    /// How long the loop may sleep before a stream or a delayed line needs it (-1: no limit).
    int misbehaviourTimeout() const;
};

// ============================================================================================
// Socket set-up
// ============================================================================================

bool FakeUnit::Impl::bindAll(std::string const& candidate, bool quietWhenBusy) {
    // Opens the sockets into locals and stores them in the unit only when each requested one is
    // bound, so a failed candidate leaves nothing behind and the next address can be tried.
    sockaddr_in sa = socketAddress(candidate, options.port);
    int tcp = -1;
    int udp = -1;
    auto failed = [&](char const* what) {
        // Taken first because closing the sockets may overwrite errno. Returns false only for a
        // busy address when the caller is searching; any other failure throws.
        int err = errno;
        closeFd(tcp);
        closeFd(udp);
        if (quietWhenBusy && err == EADDRINUSE) return false;
        throw std::runtime_error(std::string("fakeunit: ") + what + " " + candidate + ": " +
                                 std::strerror(err));
    };
    if (options.tcp) {
        tcp = openListener(sa);
        if (tcp < 0) return failed("cannot listen with TCP on");
    }
    if (options.udp) {
        // No SO_REUSEADDR here: two UDP sockets could then share the port and split the queries.
        udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (udp < 0) return failed("cannot open a UDP socket for");
        if (::bind(udp, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return failed("cannot bind UDP");
    }
    listenFd = tcp;
    udpFd = udp;
    address = candidate;
    // Needs the listener in place, and the address already stored for the message of the
    // exception.
    if (options.tcp && options.backlogFull) fillBacklog(sa);
    return true;
}

// Also used after a reboot, so it reports failure through its result and errno rather than by
// throwing.
int FakeUnit::Impl::openListener(sockaddr_in const& sa) {
    int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (tcp < 0) return -1;
    int on = 1;
    // Connections of an earlier unit on this address may linger in TIME_WAIT.
    ::setsockopt(tcp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(tcp, reinterpret_cast<sockaddr const*>(&sa), sizeof sa) != 0 ||
        ::listen(tcp, options.backlogFull ? 0 : 16) != 0) {
        // close() may change errno, which both callers read to name the reason.
        int err = errno;
        ::close(tcp);
        errno = err;
        return -1;
    }
    return tcp;
}

// A listener that never accepts holds backlog + 1 completed connections; after that the kernel drops
// new SYNs and the connecting side waits. Connect until one attempt does not complete.
void FakeUnit::Impl::fillBacklog(sockaddr_in const& sa) {
    // The number of attempts is bounded, so a system whose queue does not fill leads to an
    // exception and not to an endless loop.
    for (int i = 0; i < 64; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        int rc = ::connect(fd, reinterpret_cast<sockaddr const*>(&sa), sizeof sa);
        // A non-blocking connect is usually still under way here. The socket turns writable when
        // the attempt has finished either way, and SO_ERROR then tells success from failure.
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            rc = ::poll(&p, 1, 300) == 1 ? 0 : -1;
            int err = 0;
            socklen_t len = sizeof err;
            if (rc == 0 && (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)) rc = -1;
        }
        // An attempt that does not complete is the sign that the queue is full, which is the
        // successful outcome.
        if (rc != 0) {
            ::close(fd);
            return;
        }
        backlogFillers.push_back(fd);
    }
    throw std::runtime_error("fakeunit: the backlog of " + address + " does not fill");
}

// The eventfd adds the writes up, so several calls before the loop gets round to reading cost one
// pass.
void FakeUnit::Impl::wake() const {
    uint64_t one = 1;
    ssize_t rc = ::write(wakeFd, &one, sizeof one);
    (void)rc;
}

void FakeUnit::Impl::echo(int id, char direction, std::string const& text) const {
    if (!options.echo) return;
    // Trailing line feeds are stripped from a copy so that each message takes one line of output.
    std::string shown = text;
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    std::printf("[%d] %c %s\n", id, direction, shown.c_str());
    std::fflush(stdout);
}

// ============================================================================================
// The loop (unit thread)
// ============================================================================================

void FakeUnit::Impl::run() {
    // The mutex is held for the whole pass except during poll(), so a public call sees the state
    // either before or after a pass's work, not in the middle of it.
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping.load()) {
        std::vector<pollfd> fds;
        std::vector<int> ids;
        fds.push_back({wakeFd, POLLIN, 0});
        // With a full backlog wanted, the listener is left out: accepting a connection would free
        // a place in its queue.
        if (listenFd >= 0 && !options.backlogFull) fds.push_back({listenFd, POLLIN, 0});
        if (udpFd >= 0) fds.push_back({udpFd, POLLIN, 0});
        // The entries before this index are the wake-up and listening sockets; those after it
        // match ids position by position.
        size_t firstConnection = fds.size();
        // Delayed lines and the stream come before the loop below because they add output, which
        // decides the events to poll for and the time-out.
        handleDueLines();
        feedStream();
        Clock::time_point now = Clock::now();
        int timeout = timedEventsTimeout(now);
        const int misbehaviour = misbehaviourTimeout();
        // The shorter of the two limits wins; a negative value means no limit and must not count
        // as the smaller number.
        if (misbehaviour >= 0 && (timeout < 0 || misbehaviour < timeout)) timeout = misbehaviour;
        for (auto& [id, c] : connections) {
            short events = POLLIN;
            if (!c.output.empty()) {
                // Writability is asked for only when the next piece may leave. An idle socket is
                // nearly always writable, so asking during a split pause would make poll() return
                // at once, again and again.
                if (c.nextSend <= now) {
                    events |= POLLOUT;
                } else {
                    // The cast cuts off fractions, so 1 ms is added: a remaining 0.4 ms becomes 1
                    // and not 0, which would spin.
                    auto wait =
                        std::chrono::duration_cast<std::chrono::milliseconds>(c.nextSend - now).count() + 1;
                    if (timeout < 0 || wait < timeout) timeout = static_cast<int>(wait);
                }
            }
            fds.push_back({c.fd, events, 0});
            ids.push_back(id);
        }
        // Public calls get their turn here; the descriptors were copied into fds beforehand.
        lock.unlock();
        int ready = ::poll(fds.data(), fds.size(), timeout);
        lock.lock();
        // An interruption by a signal is treated as a pass without socket events; any other poll
        // error ends the loop.
        if (ready < 0 && errno != EINTR) break;
        for (size_t i = 0; i < firstConnection; ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            if (fds[i].fd == wakeFd) {
                // Reading resets the eventfd's counter; otherwise the next poll would return
                // immediately.
                uint64_t count = 0;
                ssize_t rc = ::read(wakeFd, &count, sizeof count);
                (void)rc;
            } else if (fds[i].fd == listenFd) {
                acceptConnections();
            } else if (fds[i].fd == udpFd) {
                readDatagrams();
            }
        }
        // Covers the connections that existed when the poll began. One accepted in this pass is
        // not in fds yet, so its greeting leaves in the next pass.
        for (size_t i = firstConnection; i < fds.size(); ++i) {
            auto it = connections.find(ids[i - firstConnection]);
            if (it == connections.end()) continue;
            Connection& c = it->second;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readConnection(c);
            // Tried whether or not POLLOUT was reported, so the answers to lines just read leave
            // in the same pass.
            if (!c.closing && !c.output.empty() && c.nextSend <= Clock::now()) writeConnection(c);
        }
        if (rebooting && Clock::now() >= rebootEnds) endReboot();
        if (waiting && Clock::now() >= waitEnds) endWizardWait();
        if (options.moveInterval.count() > 0 && Clock::now() >= nextMove) {
            moveSubscribed();
            // Counting from the planned time keeps a steady beat. After a long stall the missed
            // beats are dropped: at a 100 ms interval and 350 ms late, the next move comes 100 ms
            // from now instead of three in a row.
            nextMove += options.moveInterval;
            if (nextMove < Clock::now()) nextMove = Clock::now() + options.moveInterval;
        }
        // The one place where single connections are removed; output that is still queued goes
        // with them.
        for (auto it = connections.begin(); it != connections.end();) {
            if (it->second.closing) {
                ::shutdown(it->second.fd, SHUT_RDWR);
                closeFd(it->second.fd);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
        changed.notify_all();
    }
    // Runs on the unit's thread after the last pass, so openConnections() is 0 once stop() has
    // returned.
    for (auto& [id, c] : connections) closeFd(c.fd);
    connections.clear();
    changed.notify_all();
}

void FakeUnit::Impl::acceptConnections() {
    // Takes each waiting connection until the non-blocking listener has no more to give.
    for (;;) {
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Map nodes stay where they are when others are added, so this reference remains good.
        // Numbers start at 1, which leaves 0 free to mean every logged-in connection in a stream.
        Connection& c = connections[nextId];
        c.id = nextId++;
        c.fd = fd;
        ++accepted;
        if (sendGreeting) {
            queue(c, kGreeting);
            flush(c);
        }
    }
}

void FakeUnit::Impl::readConnection(Connection& c) {
    char buffer[4096];
    bool ended = false;
    // Reads until the socket is empty. A result of 0 is the peer's orderly close, "would block"
    // means the connection goes on, and other errors end it.
    for (;;) {
        ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.input.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    // TCP may split a line anywhere; keep the tail until its LF arrives. Lines that came before an
    // orderly close are still handled.
    size_t end;
    // From "get a", a line feed and "su", this handles "get a" and keeps "su". It stops as soon as
    // a line has marked the connection as closing, so the lines behind that one are neither
    // handled nor logged.
    while (!c.closing && (end = c.input.find('\n')) != std::string::npos) {
        std::string line = c.input.substr(0, end);
        c.input.erase(0, end + 1);
        handleLine(c, line);
    }
    if (ended) c.closing = true;
    // Replies gathered over several lines are flushed together here, which is what lets joinWrites
    // put them into one send. A report to subscribers in between flushes earlier.
    flush(c);
}

void FakeUnit::Impl::writeConnection(Connection& c) {
    // Sends piece by piece and gives up when the socket is full; the loop then asks for POLLOUT
    // and comes back.
    while (!c.output.empty() && c.nextSend <= Clock::now()) {
        std::string& front = c.output.front();
        // MSG_NOSIGNAL turns a write to a closed peer into an error, where the default would be a
        // SIGPIPE that ends the process.
        ssize_t n = ::send(c.fd, front.data(), front.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
            c.closing = true;
            return;
        }
        front.erase(0, static_cast<size_t>(n));
        // The kernel took only part of the piece; the rest stays at the front so that the byte
        // order holds.
        if (!front.empty()) return;
        c.output.pop_front();
        // Puts the pause after each piece, so the peer tends to receive the parts in separate
        // reads.
        if (splitBytes > 0) c.nextSend = Clock::now() + options.splitPause;
    }
}

// ============================================================================================
// Console commands
// ============================================================================================

void FakeUnit::Impl::queue(Connection& c, std::string const& line) {
    // Echoed when queued, so a reply shows up whole even if it is sent in pieces later.
    echo(c.id, '<', line);
    c.pending.push_back(line);
}

// Turns pending lines into writes: first joined, if asked for, then split. With splitBytes 4, the
// lines "ab" and "cd" with their line feeds leave as 3 and 3 bytes unjoined, but as 4 and 2 when
// joined.
void FakeUnit::Impl::flush(Connection& c) {
    if (c.pending.empty()) return;
    std::vector<std::string> writes;
    if (joinWrites) {
        std::string all;
        for (auto const& line : c.pending) all += line;
        writes.push_back(all);
    } else {
        writes = c.pending;
    }
    c.pending.clear();
    for (auto const& write : writes) {
        if (splitBytes == 0) {
            c.output.push_back(write);
            continue;
        }
        for (size_t at = 0; at < write.size(); at += splitBytes)
            c.output.push_back(write.substr(at, splitBytes));
    }
}

void FakeUnit::Impl::handleLine(Connection& c, std::string const& line) {
    // Logged before any decision, so lines that are ignored, delayed or lead to a close still
    // appear in receivedLines().
    lines.push_back({c.id, line});
    echo(c.id, '>', line);
    // Before the login only "connect " lines have an effect; others get no reply.
    if (!c.loggedIn) {
        if (line.compare(0, 8, "connect ") == 0) handleLogin(c, line);
        return;
    }
    ++c.linesAfterLogin;
    // With closeAfter 3, the third line after the login is logged, gets no answer and ends the
    // connection.
    if (closeAfter > 0 && c.linesAfterLogin >= closeAfter) {
        closeAfter = 0;
        c.closing = true;
        return;
    }
    // A silent unit drops the line for good, while a delayed one is kept and handled by
    // handleDueLines().
    if (silentAfterLogin || delayLine(c, line)) return;
    std::vector<std::string> tokens = tokenise(line);
    // A command needs at least a word and a path; anything shorter is ignored.
    if (tokens.size() >= 2) handleCommand(c, tokens);
}

void FakeUnit::Impl::handleLogin(Connection& c, std::string const& line) {
    ++attempts;
    // The console splits the login at single blanks; a CR stays part of the password.
    std::string rest = line.substr(8);
    // Only the first blank separates: "connect bob a b" means user bob with the password "a b".
    // Without a blank there is no password, and the login is refused even if the table's password
    // is empty.
    size_t blank = rest.find(' ');
    std::string user = rest.substr(0, blank);
    std::string password = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    bool accepted = user == table.user && password == table.password && blank != std::string::npos;
    // Uses up one refusal per login line, whether or not the credentials were right.
    if (refuseCount > 0) {
        --refuseCount;
        accepted = false;
    }
    // Set before the reply is dealt with: with the answer held back or switched off, the unit
    // already treats the client as logged in.
    c.loggedIn = accepted;
    if (accepted) ++logins;
    if (!answerLogin) return;
    // A replaced reply changes only the text the client reads, not whether the login counted.
    std::string reply = overrideLogin ? loginReply
                        : accepted    ? "connect logged in as " + user + "\n"
                                      : std::string(kRefusal);
    if (holdingLogin) {
        heldLogin.push_back({c.id, reply});
    } else {
        queue(c, reply);
    }
}

void FakeUnit::Impl::handleCommand(Connection& c, std::vector<std::string> const& tokens) {
    std::string const& word = tokens[0];
    std::string const& path = tokens[1];
    // Separates the variable's base path from the field suffix. The variable is looked up by base,
    // while replies carry the path as the client wrote it.
    auto [base, suffix] = splitSuffix(path);
    std::vector<std::string> values(tokens.begin() + 2, tokens.end());
    UnitVariable* v = table.find(base);
    auto attribute = table.attributes.find(path);
    // The full path is tried as an attribute first; only if that fails and there was a suffix is
    // the base tried.
    if (attribute == table.attributes.end() && !suffix.empty()) attribute = table.attributes.find(base);
    bool isAttribute = attribute != table.attributes.end();
    bool live = v && v->exists && v->enabled;
    // A unit answers a request for a missing or disabled state variable with "unsub".
    auto refuse = [&] { queue(c, "unsub " + quoted(path) + "\n"); };

    if (word == "sub") {
        if (isAttribute) {
            // Stored under the attribute's own key, because reportToSubscribers() compares
            // subscriptions with that key.
            c.subscriptions.insert({attribute->first, suffix});
            queue(c, "subr " + quoted(path) + " " + quoted(attribute->second) + "\n");
        } else if (live) {
            c.subscriptions.insert({base, suffix});
            queue(c, "subr " + quoted(path) + v->replyFields(suffix) + "\n");
        } else {
            refuse();
        }
    } else if (word == "unsub") {
        // Gets no reply, and removing a subscription that does not exist changes nothing.
        c.subscriptions.erase({isAttribute ? attribute->first : base, suffix});
    } else if (word == "get" || word == "asyncget") {
        if (isAttribute) {
            queue(c, "get " + quoted(path) + " " + quoted(attribute->second) + "\n");
        } else if (v && v->exists && suffix == "\\Enabled") {
            // Answered even for a disabled variable, which is how a client can tell a disabled
            // variable from a missing one.
            queue(c, "get " + quoted(path) + v->replyFields(suffix) + "\n");
        } else if (live) {
            // A read moves a self-moving value on before it is reported, so polling clients see
            // movement without a subscription.
            v->advance();
            queue(c, "get " + quoted(path) + v->replyFields(suffix) + "\n");
        } else {
            refuse();
        }
    } else if (word == "set" || word == "bump") {
        // A write without a value is ignored and gets no reply, not even a refusal.
        if (values.empty()) return;
        std::string reply;
        // Attributes can be set but not bumped; a bump on a path that is only an attribute ends in
        // the refusal below.
        if (isAttribute && word == "set") {
            attribute->second = values[0];
            reply = "setr " + quoted(path) + " " + quoted(values[0]) + "\n";
        } else if (live) {
            if (word == "set") {
                v->apply(suffix, values);
            } else {
                v->bump(suffix, values[0]);
            }
            // Built after the change, so the reply carries the value the table now holds, which
            // may differ from the text the client sent.
            reply = (word == "set" ? "setr " : "bumpr ") + quoted(path) + v->replyFields(suffix) + "\n";
        } else {
            refuse();
            return;
        }
        // Only the reply is held. The write has taken effect, and the reports to subscribers below
        // still go out.
        if (word == "set" && holdingSetr) {
            heldSetr.push_back({c.id, reply});
        } else {
            queue(c, reply);
        }
        // Follows the reply in the queue, so a client that writes a variable it subscribes to
        // reads "setr" first and "set" after it, unless the reply is held.
        reportToSubscribers(isAttribute ? attribute->first : base);
        if (!isAttribute) afterClientWrite(base);
    } else if (word == "lc") {
        if (!live) {
            refuse();
            return;
        }
        queue(c, "lc " + quoted(path) + "\n");
        // Streams numbered choices to this connection after the "lc" line and sends no "endlc", so
        // the client's list stays open. It takes the place of a stream already running.
        if (endlessChoices > 0) {
            startStream([](long n) { return "Choice " + std::to_string(n) + "\n"; }, endlessChoices, 0,
                        std::chrono::hours(1), c.id);
            return;
        }
        for (auto const& choice : v->choiceTexts()) queue(c, choice + "\n");
        queue(c, "endlc\n");
    }
    // "lock", "unlock" and unknown words are only logged: the console sends no reply the link reads.
}

// Sends one "set" line per subscribed suffix of the path, with the fields of that suffix. It only
// queues and flushes, so a caller outside the unit's thread must wake the loop afterwards.
void FakeUnit::Impl::reportToSubscribers(std::string const& base) {
    UnitVariable* v = table.find(base);
    auto attribute = table.attributes.find(base);
    for (auto& [id, c] : connections) {
        if (!c.loggedIn || c.closing || silentAfterLogin) continue;
        for (auto const& [path, suffix] : c.subscriptions) {
            if (path != base) continue;
            // A variable takes precedence over an attribute with the same path.
            if (v) {
                queue(c, "set " + quoted(path + suffix) + v->replyFields(suffix) + "\n");
            } else if (attribute != table.attributes.end()) {
                queue(c, "set " + quoted(path + suffix) + " " + quoted(attribute->second) + "\n");
            }
        }
        flush(c);
    }
}

void FakeUnit::Impl::afterClientWrite(std::string const& base) {
    // The behaviours change the table and name the paths they touched; the reports are sent here,
    // so that code needs no knowledge of connections.
    UnitBehaviours::Effects effects = behaviours.afterWrite(table, base);
    for (auto const& path : effects.changed) reportToSubscribers(path);
    if (effects.reboot) startReboot();
    // Comes last because the write or its effects may have moved the wizard to another step.
    armWizardWait();
}

void FakeUnit::Impl::armWizardWait() {
    auto const [step, seconds] = UnitBehaviours::waitingStep(table);
    // Without this check, each unrelated write during the wait would push its end further away.
    if (step == waitStep) return;  // the wait of a step runs once, from when it was entered
    waitStep = step;
    // A negative time marks a step that does not wait; entering one also cancels the wait of the
    // step before.
    waiting = seconds >= 0.0;
    if (waiting)
        waitEnds = Clock::now() +
                   std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void FakeUnit::Impl::endWizardWait() {
    // Cleared first so that armWizardWait() can start the next step's wait. If the step has not
    // changed, no new wait begins.
    waiting = false;
    UnitBehaviours::Effects effects = behaviours.afterWait(table);
    for (auto const& path : effects.changed) reportToSubscribers(path);
    armWizardWait();
}

// ============================================================================================
// The unit's own life: moving values and reboots (unit thread)
// ============================================================================================

int FakeUnit::Impl::timedEventsTimeout(Clock::time_point now) const {
    std::vector<Clock::time_point> due;
    if (options.moveInterval.count() > 0) due.push_back(nextMove);
    if (rebooting) due.push_back(rebootEnds);
    if (waiting) due.push_back(waitEnds);
    // The earliest event decides. One already due gives 0, so poll() returns at once; otherwise
    // the wait is rounded up by 1 ms so that the loop does not wake just too early.
    int timeout = -1;
    for (auto const& at : due) {
        auto wait =
            at <= now ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(at - now).count() + 1;
        if (timeout < 0 || wait < timeout) timeout = static_cast<int>(wait);
    }
    return timeout;
}

void FakeUnit::Impl::moveSubscribed() {
    // Collected as a set first, so a value with several subscribers or suffixes advances once per
    // move and not once per subscription.
    std::set<std::string> subscribed;
    for (auto const& [id, c] : connections) {
        if (!c.loggedIn || c.closing) continue;
        for (auto const& entry : c.subscriptions) subscribed.insert(entry.first);
    }
    for (auto const& path : subscribed) {
        UnitVariable* v = table.find(path);
        if (!v || !v->movesByItself()) continue;
        v->advance();
        reportToSubscribers(path);
    }
}

void FakeUnit::Impl::startReboot() {
    // The connections are only marked here, since this may run while one of them is being read;
    // the end of the pass closes them.
    for (auto& [id, c] : connections) c.closing = true;
    // A restarting unit refuses connections: nothing listens on its port for the pause.
    closeFd(listenFd);
    // While this is set, discovery queries are logged but not answered, so the unit looks absent
    // on UDP as well.
    rebooting = true;
    rebootEnds = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(table.rebootPauseSeconds));
}

void FakeUnit::Impl::endReboot() {
    rebooting = false;
    if (!options.tcp) return;
    // Listens on the same address and port as before, so clients can come back without a new
    // discovery.
    listenFd = openListener(socketAddress(address, options.port));
    if (listenFd < 0)
        echo(0, '!', std::string("cannot listen again after the reboot: ") + std::strerror(errno));
}

// ============================================================================================
// Misbehaviour: streams, silence and slowness
// ============================================================================================

namespace {
// A stream tops a connection up to this many unsent writes: enough to keep the socket busy, little
// enough that a peer that stops reading holds the stream back at once.
const size_t kStreamBacklog = 64;
}  // namespace

void FakeUnit::Impl::startStream(std::function<std::string(long)> line, long count, int perSecond,
                                 std::chrono::milliseconds duration, int connection) {
    // There is one stream at a time: a new one discards the old one with its counters, and
    // streamedLines() starts again from 0.
    stream = Stream{};
    stream.line = std::move(line);
    stream.count = count;
    stream.perSecond = perSecond;
    stream.connection = connection;
    stream.start = Clock::now();
    stream.end = stream.start + duration;
    // A count of 0 or less is over at once and sends nothing.
    stream.ended = count <= 0;
}

void FakeUnit::Impl::feedStream() {
    if (stream.ended) return;
    const Clock::time_point now = Clock::now();
    // The time limit ends the stream even if lines are left to send.
    if (now >= stream.end) {
        stream.ended = true;
        return;
    }
    // Without a rate the whole count is due at once, and the backlog limit alone holds it back.
    long due = stream.count;
    if (stream.perSecond > 0) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - stream.start).count();
        // The 1 added sends the first line immediately. At 100 lines a second, after 250 ms, 25 +
        // 1 = 26 lines are due, capped at the stream's count.
        due = std::min<long>(due, static_cast<long>(elapsed * stream.perSecond / 1000000) + 1);
    }
    std::vector<Connection*> targets;
    for (auto& [id, c] : connections) {
        if (!c.loggedIn || c.closing || (stream.connection != 0 && id != stream.connection)) continue;
        targets.push_back(&c);
    }
    // A stream for one connection ends with that connection. A stream for every connection waits
    // while nobody is logged in, without using up its lines.
    if (stream.connection != 0 && targets.empty()) {
        stream.ended = true;
        return;
    }
    while (stream.sent < due) {
        bool room = !targets.empty();
        // The slowest target sets the pace, so no target misses a line because another one reads
        // faster.
        for (Connection* c : targets) room = room && c->output.size() < kStreamBacklog;
        if (!room) break;
        // One call makes the line for each target; a connection that logs in later joins at the
        // current number.
        stream.last = stream.line(stream.sent++);
        for (Connection* c : targets) {
            queue(*c, stream.last);
            flush(*c);
        }
    }
    if (stream.sent >= stream.count) stream.ended = true;
}

bool FakeUnit::Impl::delayLine(Connection& c, std::string const& line) {
    if (answerDelay.count() <= 0) return false;
    // Stamped with the delay in force now; a later change of the delay leaves waiting lines as
    // they are.
    delayed.push_back({Clock::now() + answerDelay, c.id, line});
    return true;
}

void FakeUnit::Impl::handleDueLines() {
    while (!delayed.empty() && delayed.front().due <= Clock::now()) {
        DelayedLine d = std::move(delayed.front());
        delayed.pop_front();
        auto it = connections.find(d.connection);
        // The client may have gone while its line waited; the line is then dropped.
        if (it == connections.end() || it->second.closing) continue;
        std::vector<std::string> tokens = tokenise(d.text);
        // Goes straight to the command, since the line was logged and counted on arrival and
        // handleLine() would delay it again.
        if (tokens.size() >= 2) handleCommand(it->second, tokens);
        flush(it->second);
    }
}

int FakeUnit::Impl::misbehaviourTimeout() const {
    int timeout = -1;
    // A paced stream needs a look every millisecond. One without a rate needs no timer, because
    // draining output wakes the loop through POLLOUT.
    if (!stream.ended && stream.perSecond > 0) timeout = 1;
    if (!delayed.empty()) {
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(delayed.front().due - Clock::now()).count() + 1;
        const int ms = static_cast<int>(std::max<long long>(0, wait));
        if (timeout < 0 || ms < timeout) timeout = ms;
    }
    return timeout;
}

// ============================================================================================
// Discovery
// ============================================================================================

void FakeUnit::Impl::readDatagrams() {
    char buffer[65536];
    // Reads until the non-blocking socket is empty; each datagram is logged before it is decided
    // whether to answer it.
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        ssize_t n = ::recvfrom(udpFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) return;
        std::string datagram(buffer, static_cast<size_t>(n));
        datagrams.push_back(datagram);
        echo(0, '>', datagram);
        if (!answerDiscovery || rebooting) continue;
        // Only loopback senders are answered: the unit plays on loopback and nowhere else.
        if ((ntohl(from.sin_addr.s_addr) >> 24) != 127) continue;
        std::string reply;
        if (overrideDiscovery) {
            // The fixed reply is sent whatever the query says, even if it names nothing the unit
            // knows.
            reply = discoveryReply;
        } else {
            size_t start = 0;
            // Handles the query line by line; a last line without a line feed counts too. At the
            // end, start becomes size + 1, which stops the loop.
            while (start <= datagram.size()) {
                size_t end = datagram.find('\n', start);
                if (end == std::string::npos) end = datagram.size();
                std::vector<std::string> tokens = tokenise(datagram.substr(start, end - start));
                start = end + 1;
                // Other lines and unknown attributes are passed over, and the answers to the rest
                // are gathered into one datagram.
                if (tokens.size() < 2 || tokens[0] != "get") continue;
                auto attribute = table.attributes.find(tokens[1]);
                if (attribute == table.attributes.end()) continue;
                reply += "get " + quoted(tokens[1]) + " " + quoted(attribute->second) + "\n";
            }
        }
        // A query with nothing to answer gets silence, not an empty datagram.
        if (reply.empty()) continue;
        echo(0, '<', reply);
        ::sendto(udpFd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    }
}

// ============================================================================================
// Public API
// ============================================================================================

FakeUnit::FakeUnit(UnitTable table) : _impl(std::make_unique<Impl>(std::move(table))) {}

// The thread works on the Impl, so it has to be joined before that is destroyed.
FakeUnit::~FakeUnit() {
    stop();
}

void FakeUnit::start(Options const& options) {
    Impl& d = *_impl;
    std::lock_guard<std::mutex> lock(d.mutex);
    // The flag is not cleared by stop(), so an object can be started once only.
    if (d.started) throw std::runtime_error("fakeunit: already started");
    d.options = options;
    if (!options.address.empty()) {
        // A named address must be free: if it is busy, this throws instead of moving to another
        // one.
        d.bindAll(options.address, false);
    } else {
        // Spread concurrent test processes over the range so that they rarely meet on one address.
        static std::atomic<int> counter{0};
        // The process id and a counter choose the first candidate: pid 1000 with counter 0 gives
        // 7000 % 253 = 169, so the search begins at 127.0.0.171. It wraps round and tries each
        // address from .2 to .254 once.
        int first = (static_cast<int>(::getpid()) * 7 + counter.fetch_add(1) * 13) % 253;
        bool bound = false;
        for (int i = 0; i < 253 && !bound; ++i) {
            bound = d.bindAll("127.0.0." + std::to_string(2 + (first + i) % 253), true);
        }
        if (!bound) throw std::runtime_error("fakeunit: no free loopback address");
    }
    // Made before the thread starts, because the loop puts it into its first poll.
    d.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (d.wakeFd < 0) throw std::runtime_error("fakeunit: no eventfd");
    d.behaviours.ftpRoot = options.ftpRoot;
    d.behaviours.presetNameReader = options.presetNameReader;
    d.behaviours.presetWriter = options.presetWriter;
    d.nextMove = Clock::now() + options.moveInterval;
    d.started = true;
    // The new thread waits for the mutex held here, so its first pass sees the finished set-up.
    d.thread = std::thread([&d] { d.run(); });
}

void FakeUnit::stop() {
    Impl& d = *_impl;
    // Covers a unit that was never started and a second call, such as the destructor's after an
    // explicit stop().
    if (!d.thread.joinable()) return;
    d.stopping.store(true);
    // Needed because the poll may have no time-out; without it the join below could wait forever.
    d.wake();
    // Joined without holding the mutex: the loop takes it again after each poll, so holding it
    // here would deadlock.
    d.thread.join();
    std::lock_guard<std::mutex> lock(d.mutex);
    closeFd(d.listenFd);
    closeFd(d.udpFd);
    closeFd(d.wakeFd);
    for (int& fd : d.backlogFillers) closeFd(fd);
    d.backlogFillers.clear();
}

std::string FakeUnit::address() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->address;
}

// --- Knobs ---

#define FAKEUNIT_SET(statement)                         \
    do {                                                \
        std::lock_guard<std::mutex> lock(_impl->mutex); \
        statement;                                      \
    } while (0)

// Counts login lines still to be refused; 0 goes back to checking the credentials. A new call
// replaces the remaining count.
void FakeUnit::refuseLogins(int count) {
    FAKEUNIT_SET(_impl->refuseCount = count);
}
void FakeUnit::setSendGreeting(bool send) {
    FAKEUNIT_SET(_impl->sendGreeting = send);
}
void FakeUnit::setAnswerLogin(bool answer) {
    FAKEUNIT_SET(_impl->answerLogin = answer);
}
void FakeUnit::setLoginReply(std::string const& bytes) {
    // Both fields change under one lock, so the loop cannot use the override with the earlier
    // text.
    FAKEUNIT_SET(_impl->overrideLogin = true; _impl->loginReply = bytes);
}
void FakeUnit::clearLoginReply() {
    FAKEUNIT_SET(_impl->overrideLogin = false);
}
void FakeUnit::holdSetReplies() {
    FAKEUNIT_SET(_impl->holdingSetr = true);
}
void FakeUnit::holdLoginReplies() {
    FAKEUNIT_SET(_impl->holdingLogin = true);
}
void FakeUnit::setSplitWrites(size_t bytes) {
    // Applies to lines flushed from now on; pieces already in an output queue keep their size.
    FAKEUNIT_SET(_impl->splitBytes = bytes);
}
void FakeUnit::setJoinWrites(bool join) {
    FAKEUNIT_SET(_impl->joinWrites = join);
}
void FakeUnit::closeAfterLines(int count) {
    FAKEUNIT_SET(_impl->closeAfter = count);
}
void FakeUnit::setAnswerDiscovery(bool answer) {
    FAKEUNIT_SET(_impl->answerDiscovery = answer);
}
void FakeUnit::setDiscoveryReply(std::string const& bytes) {
    FAKEUNIT_SET(_impl->overrideDiscovery = true; _impl->discoveryReply = bytes);
}

void FakeUnit::setEndlessChoices(long count) {
    FAKEUNIT_SET(_impl->endlessChoices = count);
}
void FakeUnit::setSilentAfterLogin(bool silent) {
    // Stops answers and reports, while the connection stays open and incoming lines are still
    // logged.
    FAKEUNIT_SET(_impl->silentAfterLogin = silent);
}
void FakeUnit::setAnswerDelay(std::chrono::milliseconds delay) {
    FAKEUNIT_SET(_impl->answerDelay = delay);
}

#undef FAKEUNIT_SET

void FakeUnit::startStream(std::function<std::string(long)> line, long count, int perSecond,
                           std::chrono::milliseconds duration) {
    {
        std::lock_guard<std::mutex> lock(_impl->mutex);
        // The final 0 addresses the stream to every logged-in connection.
        _impl->startStream(std::move(line), count, perSecond, duration, 0);
    }
    // The loop may be in a poll without a limit and would not notice the new stream by itself.
    _impl->wake();
}

long FakeUnit::streamedLines() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->stream.sent;
}

// Also true before a stream has been started.
bool FakeUnit::streamEnded() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->stream.ended;
}

// Serves both kinds of held reply; the member pointers say which flag and which list are meant.
void FakeUnit::Impl::release(bool Impl::*holding, Held Impl::*held) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The flag and the list change under one lock, so a reply made from now on is queued
        // behind the released ones.
        this->*holding = false;
        for (auto const& [id, line] : this->*held) {
            auto it = connections.find(id);
            if (it == connections.end() || it->second.closing) continue;
            queue(it->second, line);
            flush(it->second);
        }
        (this->*held).clear();
    }
    wake();
}

void FakeUnit::releaseSetReplies() {
    _impl->release(&Impl::holdingSetr, &Impl::heldSetr);
}

void FakeUnit::releaseLoginReplies() {
    _impl->release(&Impl::holdingLogin, &Impl::heldLogin);
}

// --- The unit's own changes ---

UnitVariable FakeUnit::variable(std::string const& path) const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    UnitVariable* v = _impl->table.find(path);
    // Returns a copy, which later changes do not reach; an unknown path gives a
    // default-constructed variable.
    return v ? *v : UnitVariable{};
}

void FakeUnit::setVariable(UnitVariable const& variable) {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    // Changes the table without a word to subscribers; pushReports() sends them the new state if a
    // test wants that.
    _impl->table.add(variable);
}

void FakeUnit::changeValue(std::string const& path, std::string const& suffix,
                           std::vector<std::string> const& values) {
    {
        std::lock_guard<std::mutex> lock(_impl->mutex);
        UnitVariable* v = _impl->table.find(path);
        // An unknown path is ignored without an error, so a mistyped one shows up only as a report
        // that does not arrive.
        if (!v) return;
        // A change made by the unit itself: subscribers are told, but the behaviours that follow a
        // client's write do not run.
        v->apply(suffix, values);
        _impl->reportToSubscribers(path);
    }
    _impl->wake();
}

void FakeUnit::pushReports(std::string const& path) {
    {
        std::lock_guard<std::mutex> lock(_impl->mutex);
        // Sends the current value again even though nothing has changed.
        _impl->reportToSubscribers(path);
    }
    _impl->wake();
}

void FakeUnit::pushUnsub(std::string const& path) {
    Impl& d = *_impl;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        // Also disables the variable, so later requests for it are refused with "unsub" until it
        // is enabled again.
        if (UnitVariable* v = d.table.find(path)) v->enabled = false;
        for (auto& [id, c] : d.connections) {
            if (!c.loggedIn || c.closing) continue;
            for (auto it = c.subscriptions.begin(); it != c.subscriptions.end();) {
                if (it->first == path) {
                    d.queue(c, "unsub " + quoted(path + it->second) + "\n");
                    // erase() returns the next element; advancing the erased iterator would be
                    // undefined.
                    it = c.subscriptions.erase(it);
                } else {
                    ++it;
                }
            }
            d.flush(c);
        }
    }
    d.wake();
}

void FakeUnit::pushRaw(std::string const& bytes) {
    Impl& d = *_impl;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        for (auto& [id, c] : d.connections) {
            if (!c.loggedIn || c.closing) continue;
            d.echo(id, '<', bytes);
            // Goes directly into the output queue, so these bytes are neither joined nor split by
            // the knobs.
            c.output.push_back(bytes);
        }
    }
    d.wake();
}

void FakeUnit::dropConnections() {
    Impl& d = *_impl;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        // Only the present connections are dropped; the listener stays open, so clients can
        // reconnect at once. The loop does the closing after the wake-up.
        for (auto& [id, c] : d.connections) c.closing = true;
    }
    d.wake();
}

// --- What the unit saw ---

std::vector<ReceivedLine> FakeUnit::receivedLines() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->lines;
}

std::vector<std::string> FakeUnit::linesOf(int connection) const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    std::vector<std::string> result;
    for (auto const& line : _impl->lines) {
        // Connections are numbered from 1 in the order they were accepted, so 2 means the first
        // reconnect of a single client.
        if (line.connection == connection) result.push_back(line.text);
    }
    return result;
}

std::vector<std::string> FakeUnit::receivedDatagrams() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->datagrams;
}

int FakeUnit::connectionsAccepted() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->accepted;
}

int FakeUnit::openConnections() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    // Includes connections marked as closing until the loop has swept them, so a test that drops
    // connections should wait for the number.
    return static_cast<int>(_impl->connections.size());
}

int FakeUnit::loginAttempts() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->attempts;
}

int FakeUnit::loginsAccepted() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->logins;
}

bool FakeUnit::isSubscribed(std::string const& path, std::string const& suffix) const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    for (auto const& [id, c] : _impl->connections) {
        // Needs the exact pair: a subscription to a suffix does not count as one to the plain
        // path.
        if (c.subscriptions.count({path, suffix})) return true;
    }
    return false;
}

void FakeUnit::clearLog() {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    // Only the logs are emptied; the counters of connections and logins go on.
    _impl->lines.clear();
    _impl->datagrams.clear();
}

bool FakeUnit::waitUntil(std::function<bool()> const& condition, std::chrono::milliseconds timeout) const {
    Clock::time_point deadline = Clock::now() + timeout;
    std::unique_lock<std::mutex> lock(_impl->mutex);
    for (;;) {
        // The condition runs without the mutex, because it usually calls public methods that lock
        // it, and this mutex cannot be taken twice by one thread.
        lock.unlock();
        if (condition()) return true;
        lock.lock();
        // Checked after the condition, so the condition is tried at least once even with a
        // time-out of 0.
        if (Clock::now() >= deadline) return false;
        // The condition may depend on the caller's side too; look again at least every 10 ms.
        _impl->changed.wait_for(lock, std::chrono::milliseconds(10));
    }
}

bool FakeUnit::waitForLine(std::string const& text, std::chrono::milliseconds timeout) const {
    return waitUntil(
        [&] {
            // Looks through the whole log, so a line received before the call counts too;
            // clearLog() beforehand limits the wait to new ones. The text must match exactly,
            // without the line feed.
            for (auto const& line : receivedLines()) {
                if (line.text == text) return true;
            }
            return false;
        },
        timeout);
}

}  // namespace fakeunit
