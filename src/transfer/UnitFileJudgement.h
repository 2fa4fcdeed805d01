// UnitFileJudgement: the one owner of what the unit holds about one file, judged only from what the
// unit says of that very file: its bytes (read back and compared whole with what was sent), its
// size (SIZE, in binary mode) and whether a listing of its folder shows it. The removal of cut
// uploads (UnitCleanup) and the firmware update's check of the image it sent both ask it.
//
// - The name is asked about first: "213 N" says the file is there with N bytes. A refusal of SIZE
//   says the file is absent only on a unit whose SIZE has answered 213 for a file it holds (learnt
//   per unit, UnitAbilities); a passing reply ("550 File busy.", 4xx) or one that does not read
//   says nothing.
// - A listing shows a file where one of its lines names it. It says the file is absent only where
//   it speaks for it: it came, is not empty and every line of it was read; a long listing also
//   lists every name the name list (NLST) lists; and for a dot-name, the unit has been seen listing
//   a dot-name known to be there in that form ("." and ".." prove nothing: a server that hides
//   dot-names still lists them). One listing of a folder serves every question about it until
//   forgetListings(). A listing with no name at all (empty, or blank lines only) says nothing.
// - A folder the unit refuses to enter (CWD 550) holds none of the files asked about in it.
// - A session the unit turns away while it is busy with another (421, or a 530 that speaks of too
//   many clients) answers nothing; turnedAway() says so, for the caller to ask again.
// - Bytes: the file is what was sent only where every byte read back is the byte sent there and
//   the unit gave no more; the start of what was sent and no more is StartOnly (a cut upload);
//   where not every byte could be compared, nothing is said.
//
// Usage (on the handle of a unit transfer, on that transfer's thread):
//   UnitFileJudgement judge(handle, host, port, stillWanted);
//   auto deadline = UnitFileJudgement::Clock::now() + std::chrono::seconds(5);
//   UnitFileJudgement::Said said = judge.presence("", "updRZ4Tar", deadline);  // SIZE, then listings
//   if (said.holds == UnitFileJudgement::Holds::Yes && said.size == sentSize) ...
//   UnitFileJudgement::Said byListing = judge.listed("", "updRZ4Tar", deadline);  // listings only
//   UnitFileJudgement::Compared bytes = judge.compare("presets/", "Preset_5.preset", sent, deadline);
//   if (bytes.bytes == UnitFileJudgement::Bytes::Same) ...
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"

class UnitFileJudgement {
public:
    using Clock = std::chrono::steady_clock;

    /// Whether the unit holds the file, by one kind of answer.
    enum class Holds {
        Yes,      ///< the unit says it is there
        No,       ///< an answer that speaks for the file says it is not there
        Unknown,  ///< no answer speaks for it (refused, unreadable, a listing that hides it, none)
    };
    /// What the unit said of one file.
    struct Said {
        Holds holds = Holds::Unknown;
        long long size = -1;    ///< Yes: the size the unit gives or lists, -1 when none
        bool answered = false;  ///< the unit answered the question (else silence, a cut, a cancel)
        std::string why;        ///< Unknown and No: what the unit said, in its terms, for a log or a screen
    };

    /// What was sent to the file: `size` bytes at `bytes`, or read from the open file `descriptor`
    /// from `offset` on (read with pread: the descriptor's own offset is left where it stands).
    struct Sent {
        unsigned char const* bytes = nullptr;
        int descriptor = -1;
        long long offset = 0;
        unsigned long long size = 0;
    };
    /// What the unit's bytes are against what was sent.
    enum class Bytes {
        Same,       ///< every byte, and no more
        StartOnly,  ///< the start of what was sent, and the unit gave no more: a cut copy
        Other,      ///< a byte differs, or the unit has more: not what was sent
        Unknown,    ///< not every byte could be compared (refused, cut, stopped, the source unreadable)
    };
    struct Compared {
        Bytes bytes = Bytes::Unknown;
        unsigned long long received = 0;  ///< the bytes that came back, each compared
        bool refused = false;             ///< Unknown: the unit refuses to send it for good
        std::string why;                  ///< Unknown: what ended the reading
    };

    /// One listing of a folder as the unit sent it.
    struct Listing {
        std::string form;   ///< "NLST", "LIST -a" or "LIST"
        bool came = false;  ///< the unit sent one (possibly empty)
        std::string text;
    };
    /// What the unit's listings of one folder said: its name list first, then the long listings.
    struct FolderView {
        std::vector<Listing> listings;
        bool answered = false;  ///< the unit answered anything at all
        bool folderGone = false;  ///< the unit refused to enter the folder: it holds nothing there
        bool anyCame() const;
        Listing const* form(std::string const& form) const;
    };

    /// On the `handle` of a unit transfer to `host`:`port` (0: 21); `stillWanted` (may be empty)
    /// keeps the window drawing and returns false once a cancel was asked.
    UnitFileJudgement(CURL* handle, std::string host, long port, std::function<bool()> stillWanted = {});
    UnitFileJudgement(UnitFileJudgement const&) = delete;
    UnitFileJudgement& operator=(UnitFileJudgement const&) = delete;

    // --- One file ---
    /// The unit's SIZE of `folder` + `name`.
    Said size(std::string const& folder, std::string const& name, Clock::time_point deadline);
    /// What the listings of `folder` (asked once, then kept) say of `name`; `before` (may be null)
    /// is the folder's view before a delete (see judgeListings()).
    Said listed(std::string const& folder, std::string const& name, Clock::time_point deadline,
                FolderView const* before = nullptr);
    /// The name asked about first (size()), then, where that says nothing, the listings (with
    /// `before` as listed() takes it). A session turned away is asked nothing more.
    Said presence(std::string const& folder, std::string const& name, Clock::time_point deadline,
                  FolderView const* before = nullptr);
    /// Reads `folder` + `name` back and compares it, as it comes, with `sent`; `progress` (may be
    /// empty) is called with the bytes compared so far and stops the reading by returning false.
    Compared compare(std::string const& folder, std::string const& name, Sent const& sent,
                     Clock::time_point deadline, std::function<bool(unsigned long long)> progress = {});

    /// When the unit last wrote a file, by its own clock (UTC seconds since 1970).
    struct Written {
        long long seconds = -1;  ///< -1: the unit did not say
        long long span = 0;      ///< the seconds it stands for: 1 by MDTM, 60 or a day by a listing
        bool byListing = false;  ///< read from a listing's date (its zone and year are the unit's guess)
    };
    /// The unit's time of `folder` + `name`: MDTM, else the date a long listing of the folder gives
    /// it, a date without a year read in the year nearest `near`.
    Written writtenAt(std::string const& folder, std::string const& name, Clock::time_point deadline,
                      long long near);

    // --- Many files of one folder ---
    /// SIZE of each of `names` in `folder`, in one session: each answer as size() reads it (the
    /// size itself is not kept: Yes with -1).
    std::vector<Said> sizes(std::string const& folder, std::vector<std::string> const& names,
                            Clock::time_point deadline);
    /// The listings of `folder`, asked on the first question and kept for the next ones.
    FolderView const& listings(std::string const& folder, Clock::time_point deadline);
    /// The unit's files may have changed (a delete): the next question lists `folder` again.
    void forgetListings(std::string const& folder);
    /// The listings of `folder` kept from an earlier question, null when none.
    FolderView const* keptListings(std::string const& folder) const;

    // --- Commands ---
    /// Runs `commands` (each may fail) in `folder` within a command's limits and `deadline`; the
    /// reply code to each (0 when none came) goes to `replies`, and each reply's own line to
    /// `lines` (may be null). How the session ended; `failure` its text, `status` its last reply.
    CurlTransfer::Outcome runCommands(std::string const& folder, std::vector<std::string> const& commands,
                                      Clock::time_point deadline, std::vector<long>& replies,
                                      std::string& failure, long& status,
                                      std::vector<std::string>* lines = nullptr);
    /// The last negative reply line the unit sent to one of the questions, "" when none.
    std::string const& lastRefusalLine() const { return _lastRefusal; }
    /// A cancel was asked while a question ran.
    bool cancelled() const { return _cancelled; }
    /// Waits until `at` in steps of at most kDrawingStep, keeping the window drawing at each. A
    /// cancel asked meanwhile is noted (cancelled()) and the wait goes on: what a cancel leaves to
    /// do ends within its bound.
    void waitUntil(Clock::time_point at);
    /// The longest a wait holds the window's thread without drawing.
    static constexpr std::chrono::milliseconds kDrawingStep{25};
    /// The last question's session was turned away by a unit busy with another session of ours
    /// (unitreplies::turnsSessionAway()): it said nothing of the file, and may take a session a little later.
    bool turnedAway() const { return _turnedAway; }
    /// A command's limits, ending at `deadline` at the latest.
    static TransferLimits limitsUntil(Clock::time_point deadline);

    // --- The judgement itself (pure, for tests and for callers with their own answers) ---
    /// What `view` says of `name` on a unit whose listing forms in `dotNameForms`
    /// (UnitAbilities::Listings bits) have shown a dot-name; `before` (may be null) is the same
    /// folder's view before a delete: a form that showed the name then speaks for it now.
    static Said judgeListings(FolderView const& view, FolderView const* before, std::string const& name,
                              unsigned dotNameForms);
    /// What a SIZE reply `code` with line `line` says, on a unit whose SIZE has (`sizeAnswers`)
    /// answered 213 for a file it holds.
    static Said judgeSize(long code, std::string const& line, bool sizeAnswers);
    /// True when the unit's reply `code` (with line `line`) to CWD says the folder is not there.
    static bool folderRefused(long code, std::string const& line);

private:
    FolderView listFolder(std::string const& folder, Clock::time_point deadline);
    /// Keeps the window drawing; notes a cancel asked meanwhile.
    void keepDrawing();
    /// Notes how a question's session ended: turned away, its folder refused.
    void noteSession(CurlTransfer const& run);

    friend class UnitStoreWatch;
    /// MDTM alone, on a session of its own.
    Written mdtm(std::string const& folder, std::string const& name, Clock::time_point deadline);

    CURL* _handle;
    std::string _host;
    long _port;
    std::function<bool()> _stillWanted;
    bool _cancelled = false;
    bool _turnedAway = false;
    bool _folderRefused = false;  ///< the last question's CWD was refused
    std::string _lastRefusal;
    std::map<std::string, FolderView> _views;
};

// UnitStoreWatch: while an upload under the target's own name runs, asks the unit, on sessions of
// its own, the time of the file being written (MDTM) about once a second and keeps the upload's
// record fresh with it (UnitUploadRecords::Record::timeKeeper()): a later start reads a file's time
// against it. A unit that takes one session per client, or has no MDTM, gives no time: the record
// then says none. Made and ended by the upload's thread; it asks on a thread of its own.
class UnitStoreWatch {
public:
    /// Watches `folder` + `name` on `host`:`port`, giving each time to `keeper` (-1: the upload
    /// still runs, no new time).
    UnitStoreWatch(std::string host, long port, std::string folder, std::string name,
                   std::function<void(long long)> keeper);
    /// Ends the watch, waiting for a question under way (within its short bound).
    ~UnitStoreWatch();
    UnitStoreWatch(UnitStoreWatch const&) = delete;
    UnitStoreWatch& operator=(UnitStoreWatch const&) = delete;

    /// Before the first question.
    static constexpr std::chrono::milliseconds kFirstLook{500};
    /// Between two questions.
    static constexpr std::chrono::milliseconds kEvery{1000};
    /// The bound of one question: a watch never holds the upload's end longer.
    static constexpr std::chrono::milliseconds kQuestionBound{1500};

private:
    struct State;
    std::shared_ptr<State> _state;
};
