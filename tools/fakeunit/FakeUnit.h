// FakeUnit: a stand-in for one RZ4 unit on a loopback address, for tests and for people.
//
// It listens on TCP and UDP port 19272 of one 127.0.0.N address: TCP carries the text console
// (greeting, login, sub / unsub / get / asyncget / set / bump / lc / lock / unlock), UDP answers the
// discovery query. It serves the state variables and attributes of a UnitTable, converting values
// through the project's control laws, and behaves as a unit does: moving values are reported to
// their subscribers, and writes set off the unit's preset, wizard and reboot behaviours
// (UnitBehaviours). Knobs make it misbehave the ways a unit or a network can, so that the link's
// failure paths can be tested.
//
// One thread of its own runs every socket; the public calls may come from any thread (one lock).
// The wait helpers are hang guards: they return false after the time-out instead of blocking.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/fakeunit/UnitBehaviours.h"
#include "tools/fakeunit/UnitTable.h"

namespace fakeunit {

/// One line the unit received, without its LF; `connection` counts accepted connections from 1.
struct ReceivedLine {
    int connection;
    std::string text;
};

class FakeUnit {
public:
    static constexpr unsigned short kPort = 19272;
    static constexpr char const* kGreeting = "RZ4 console ready\n";
    static constexpr char const* kRefusal = "connect refused\n";

    struct Options {
        /// Dotted IPv4 loopback address; empty picks a free one of 127.0.0.2 to 127.0.0.254.
        std::string address;
        unsigned short port = kPort;
        bool tcp = true;
        bool udp = true;
        /// Listen with a full backlog and never accept: a connect to the unit hangs in SYN-SENT.
        bool backlogFull = false;
        /// Print every line received and sent to standard output (the program's view).
        bool echo = false;
        /// Pause between the pieces of a split write, so that the peer reads them apart.
        std::chrono::milliseconds splitPause{5};
        /// How often subscribed moving variables step and are reported; 0 stops them moving.
        std::chrono::milliseconds moveInterval{100};
        /// The folder the unit's FTP server serves (its "presets" folder holds the slots), which
        /// ReloadPreset reads with `presetNameReader`; either empty: ReloadPreset changes nothing.
        std::string ftpRoot;
        PresetNameReader presetNameReader;
        /// How Store writes the stored slot's file there; empty: Store writes no file.
        PresetWriter presetWriter;
    };

    explicit FakeUnit(UnitTable table);
    ~FakeUnit();
    FakeUnit(FakeUnit const&) = delete;
    FakeUnit& operator=(FakeUnit const&) = delete;

    // --- Life ---

    /// Binds the sockets and starts the unit's thread; throws std::runtime_error when the address
    /// cannot be bound (or, for an empty address, when no free one is left). Starts once.
    void start(Options const& options);
    void start() { start(Options{}); }
    /// Closes every socket and joins the thread. Idempotent; the destructor calls it.
    void stop();
    /// The bound address (the chosen one when the options left it empty).
    std::string address() const;

    // --- Knobs (any time, from any thread) ---

    /// The next `count` login attempts are refused even with the right credentials.
    void refuseLogins(int count);
    /// Whether a new connection gets the greeting line (default true).
    void setSendGreeting(bool send);
    /// Whether a login line is answered at all (default true).
    void setAnswerLogin(bool answer);
    /// Sends these exact bytes as every login reply instead of the unit's own; the unit still
    /// decides by the credentials whether the connection is logged in.
    void setLoginReply(std::string const& bytes);
    void clearLoginReply();
    /// While held, "setr" replies are kept back (the value and the "set" reports still go out).
    void holdSetReplies();
    /// Sends every held "setr" in order and stops holding.
    void releaseSetReplies();
    /// While held, login replies are kept back; the unit has already decided each login.
    void holdLoginReplies();
    /// Sends every held login reply in order and stops holding.
    void releaseLoginReplies();
    /// Cuts every write into pieces of at most `bytes` bytes, sent apart; 0 turns it off.
    void setSplitWrites(size_t bytes);
    /// Joins all lines produced for one read (or one push) into a single write.
    void setJoinWrites(bool join);
    /// On the `count`-th line a logged-in connection sends, the unit closes it without answering.
    /// One-shot: the knob clears itself when it fires. 0 turns it off.
    void closeAfterLines(int count);
    /// Whether discovery queries are answered (default true); they are counted either way.
    void setAnswerDiscovery(bool answer);
    /// Answers every discovery query with these exact bytes instead of the unit's own reply.
    void setDiscoveryReply(std::string const& bytes);

    // --- Floods, endless lists, silence and slowness ---

    /// Sends the lines `line(0)` .. `line(count - 1)` to every logged-in connection, at most
    /// `perSecond` a second (0: as fast as the connection takes them), ending early after
    /// `duration`. A line is made only while the connection's unsent output is short, so a peer
    /// that stops reading slows the stream instead of growing the unit. A new stream replaces the
    /// one running. `line` runs on the unit's thread.
    void startStream(std::function<std::string(long)> line, long count, int perSecond = 0,
                     std::chrono::milliseconds duration = std::chrono::hours(1));
    /// Lines the last stream has queued so far, and whether it has ended.
    long streamedLines() const;
    bool streamEnded() const;
    /// Answers an "lc" request with the list's header, then streams `count` choices and never
    /// "endlc"; 0 turns it off.
    void setEndlessChoices(long count);
    /// After the login nothing is answered or reported any more; the connection stays open.
    void setSilentAfterLogin(bool silent);
    /// Each line of a logged-in connection is handled this much later (0: at once).
    void setAnswerDelay(std::chrono::milliseconds delay);

    // --- The unit's own changes ---

    /// A copy of the variable at a path (any suffix dropped); a default one with an empty path when
    /// unknown.
    UnitVariable variable(std::string const& path) const;
    /// Adds or replaces a variable, silently.
    void setVariable(UnitVariable const& variable);
    /// Changes a variable as the unit's panel would (suffix and values as in a "set" line) and
    /// reports it with "set" lines to every connection subscribed to it.
    void changeValue(std::string const& path, std::string const& suffix,
                     std::vector<std::string> const& values);
    /// Sends "set" reports of the current value to every subscriber.
    void pushReports(std::string const& path);
    /// Disables the variable and sends "unsub" for each subscribed aspect, dropping those
    /// subscriptions.
    void pushUnsub(std::string const& path);
    /// Writes these exact bytes, in one write, to every logged-in connection.
    void pushRaw(std::string const& bytes);
    /// Closes every open connection at once.
    void dropConnections();

    // --- What the unit saw ---

    std::vector<ReceivedLine> receivedLines() const;
    /// The lines of one connection, in order.
    std::vector<std::string> linesOf(int connection) const;
    /// Every discovery datagram received, byte for byte.
    std::vector<std::string> receivedDatagrams() const;
    int connectionsAccepted() const;
    int openConnections() const;
    int loginAttempts() const;
    int loginsAccepted() const;
    /// Whether some connection is subscribed to `path` (suffix-free) with `suffix`.
    bool isSubscribed(std::string const& path, std::string const& suffix) const;
    /// Forgets the received lines and datagrams; the counters stay.
    void clearLog();

    /// Calls `condition` until it holds or `timeout` has passed; false on time-out.
    bool waitUntil(std::function<bool()> const& condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    /// Waits until a line equal to `text` has been received.
    bool waitForLine(std::string const& text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

/// Splits a console line into tokens: blanks separate, double or single quotes enclose a token
/// (the quotes are dropped), LF ends the line.
std::vector<std::string> tokenise(std::string const& line);

}  // namespace fakeunit
