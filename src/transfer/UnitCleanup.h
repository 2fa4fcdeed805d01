// UnitCleanup: the removal from the unit of what an upload of ours left there: a cut upload right
// after its cut, and at a start what earlier runs left (UnitUploadRecords). Whether the unit still
// holds a file, and whether the file is ours, UnitFileJudgement judges; what a reply means,
// UnitReplies.
//
// Nothing under the target's own name is deleted before the unit is asked what it holds there, on
// a session of the question's own: every byte sent is the upload whole (Whole); the start of what
// was sent, no longer than what went out on its data connection and the same size when asked
// again a moment later, is a cut of ours and goes; anything else
// (the earlier file a server kept, another length, an empty file, a file the unit will not send
// back, a file that grows between two asks: someone's upload in progress) is not ours and is
// spared (Spared, sparedSaid()). Without the bytes sent to compare, nothing there is ours. A
// temporary name is ours whatever it holds. A delete is done once the unit proves the file gone:
// asked about the name itself (SIZE), else by a listing that speaks for it (or that showed the name
// before the delete). A delete the unit answered 2xx, once it has ended the STOR that wrote the
// file, counts as removed unless an answer still shows the file; a refused delete with no answer
// about the file leaves it on record. A refusal for good is said once, with the upload's failure
// (refusalSaid()) and to the screen (UnitNotices), and its record dropped. A record that no answer
// decides is kept for the next start and dropped, and said, by the second start that reaches the
// unit after the one that made it; one whose delete the unit refused as busy is said so then. A
// question cut by the bound itself decides nothing: the next start asks again.
// At a start, the upload that wrote a file of the target's own name ended with an earlier run: the
// start of what was sent there is a cut of ours only if the unit wrote it while that upload could
// have, by the unit's own clock (its MDTM against the unit's time the record was kept fresh with).
// A file written later is another program's and spared; one the unit cannot date within a second
// (a listing's minute, or no time at all) is kept on record and said, never deleted.
//
// Made by an upload's way for one removal or one start's sweep, on that upload's handle; it stands
// above the transfer and runs its questions through UnitFileJudgement. The thread of that upload.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "transfer/UnitFileJudgement.h"
#include "transfer/UnitUploadRecords.h"

class UnitCleanup {
public:
    using Clock = std::chrono::steady_clock;
    /// How a removal from the unit ended.
    enum class Removal {
        Gone,            ///< proved gone, or removed
        Kept,            ///< it may still be there: the record stays for a later try
        RefusedForGood,  ///< the unit refuses to delete it (the file still there)
        Whole,           ///< the unit holds every byte sent under that name: the upload is done
        Spared,          ///< left alone: not ours, or someone's upload in progress (sparedSaid())
    };
    /// The starts that reach the unit without deciding a record before it is dropped.
    static constexpr int kUndecidedStarts = 2;

    /// On the `handle` of an upload to the unit at `host`:`port`; `stillWanted` (may be empty)
    /// keeps the window drawing and returns false once a cancel was asked.
    UnitCleanup(CURL* handle, std::string host, long port, std::function<bool()> stillWanted);
    UnitCleanup(UnitCleanup const&) = delete;
    UnitCleanup& operator=(UnitCleanup const&) = delete;

    // --- A cut upload ---
    /// Deletes `name` in `folder` until the unit proves it gone or `deadline` passes: a unit that
    /// turns a session away (421) or answers a passing reply ("550 File busy.") is asked again. An
    /// answer about the file counts only once the unit has ended the STOR that wrote it
    /// (`storeEnded`, or a session turned away until the dropped one ended); before that the file
    /// is Kept. A name of the target's own is judged first by its bytes against `sent` (may be
    /// null: the record's proof serves), and is a cut of ours only up to `wentOut`, the bytes that
    /// went out on its data connection (-1: the record's size). Settles `record` (may be null).
    Removal removeCut(std::string const& folder, std::string const& name, Clock::time_point deadline,
                      bool storeEnded, UnitUploadRecords::Record* record,
                      UnitFileJudgement::Sent const* sent = nullptr, long long wentOut = -1);
    /// After a STOR of `name` in `folder` refused before any data went: nothing there is ours. What
    /// the unit now holds where that may differ from before, as the screen says it ("the unit kept
    /// Preset_5.preset empty (0 bytes)"); "" when nothing shows a change.
    std::string refusedBeforeData(std::string const& folder, std::string const& name,
                                  Clock::time_point deadline);

    // --- At a start ---
    /// Removes what earlier runs left on the unit, in one session a folder and within the bound of
    /// a unit delete; what does not fit waits for the next start. True when the unit answered.
    bool sweep();

    // --- After ---
    /// The unit's refusal for good to delete a file of ours, as the screen says it ("the unit will
    /// not delete presets/.rz4-upload-...: 553 Could not delete file."); "" when none.
    std::string const& refusalSaid() const { return _refusalSaid; }
    /// After Removal::Spared: what the unit kept, as the screen says it ("the unit kept its earlier
    /// Preset_5.preset (52 bytes)"); "" otherwise.
    std::string const& sparedSaid() const { return _sparedSaid; }
    /// The next removeCut() is of a whole copy (every byte sent, under a temporary name): a
    /// refusal to delete it is said as a copy kept, not as a cut.
    void removingWholeCopy() { _wholeCopy = true; }
    /// A cancel was asked while it ran.
    bool cancelled() const { return _judge.cancelled(); }
    /// The judgement it asks, for questions of the same upload.
    UnitFileJudgement& judgement() { return _judge; }
    /// What the unit holds after a cut's removal of `folder` + `name` ended `removal`, as the
    /// screen says it where that may differ from before the upload: the earlier file kept or
    /// emptied, a file it will not delete, the target's name left empty, or that part of the upload
    /// may still be there under it; "" otherwise (a temporary gone or kept on record for a later
    /// start, the upload whole).
    std::string leftSaid(Removal removal, std::string const& folder, std::string const& name) const;
    /// Deletes `folder` + `name`, a file its caller judged by its own reading of every byte it
    /// could have (a mix of two uploads the unit must not flash, a copy of ours whose check the
    /// user stopped), until the unit proves it gone or `deadline` passes: a busy unit or a passing
    /// reply is asked again, as removeCut() does. Gone, RefusedForGood (the file still there) or
    /// Kept; `why` (not for Gone) says why in the unit's words ("the unit answered 550 Permission
    /// denied.", "it is still there", or what the unit said of the file). No record is touched.
    Removal removeJudged(std::string const& folder, std::string const& name, Clock::time_point deadline,
                         std::string& why);

private:
    /// Whose the file under a name of the target's own is, by its bytes.
    enum class Whose {
        Ours,        ///< the start of what was sent, not growing: a cut of ours
        Whole,       ///< every byte sent, and no more
        NotOurs,     ///< other bytes, another length, empty
        Growing,     ///< the start of what was sent, growing: an upload in progress
        Unreadable,  ///< the unit will not send it back, or nothing was kept to compare it with
        Gone,        ///< not there any more when asked again
        Unknown,     ///< the reading ended short for a reason that may pass
        Stopped,     ///< the bound or a cancel ended the questions
    };
    struct Judged {
        Whose whose = Whose::Unknown;
        long long size = -1;                       ///< what the unit holds, -1 when not known
        unsigned long long received = 0;           ///< Ours: the bytes read back
        Clock::time_point readAt{};                ///< Ours: when they were read
        std::string why;                           ///< Unreadable: why, in the unit's words
    };
    /// Compares `folder` + `name` (said to be there with `sizeSaid` bytes, -1: unknown) with
    /// `sent`; a start of it is asked about again (grown()) only with `askAgain`.
    Judged judgeBytes(std::string const& folder, std::string const& name, UnitFileJudgement::Sent const* sent,
                      long long sizeSaid, Clock::time_point deadline, bool askAgain);
    /// Asks once more about a file that held `judged.received` bytes, a moment after they were
    /// read: Ours while it holds as many, else Growing, NotOurs, Gone or Unknown.
    void askAgain(std::string const& folder, std::string const& name, UnitFileJudgement::Sent const* sent,
                  Judged& judged, Clock::time_point deadline);
    /// The proof of `record` as bytes to compare: the bytes kept, or its local file opened into
    /// `descriptor` (the caller closes it). False when it has none.
    static bool sentOf(UnitUploadRecords::Record const& record, UnitFileJudgement::Sent& sent, int& descriptor);
    /// What the unit kept, as the screen says it, for a file judged `judged`.
    std::string keptText(std::string const& name, Judged const& judged) const;
    /// One DELE of `name` on a session of its own, and what the unit then says of the file.
    struct DeleteAsked {
        long reply = 0;        ///< 0 when the delete went unanswered (failure says why)
        std::string line;      ///< the reply's line
        std::string failure;
        UnitFileJudgement::Said said;
    };
    DeleteAsked deleteAndAsk(std::string const& folder, std::string const& name, Clock::time_point deadline);
    /// What the unit says of `name` after its delete answered `reply` (line `replyLine`); `before`
    /// (may be null) is the folder's view before the delete.
    UnitFileJudgement::Said afterDelete(std::string const& folder, std::string const& name, long reply,
                                        std::string const& replyLine, UnitFileJudgement::FolderView const* before,
                                        Clock::time_point deadline);
    /// The names of `view` whose SIZE teaches whether this unit's SIZE answers: a regular file of a
    /// long listing, else a few names of the name list (none of `records`, no dot-name).
    static std::vector<std::string> probeNames(UnitFileJudgement::FolderView const& view,
                                               std::vector<UnitUploadRecords::Record*> const& records);
    /// The names of a name list asked when no long listing tells a file from a folder.
    static constexpr size_t kNameListProbes = 3;
    /// Whether an earlier run's upload could have written its file when the unit last wrote it.
    enum class When {
        Ours,     ///< the unit wrote it while the upload could have
        After,    ///< the unit wrote it after the upload ended: not ours
        Unsaid,   ///< the unit, or the record, cannot say
        Stopped,  ///< the bound ended the question
    };
    /// The seconds a killed upload's last data and the gap between two looks at it add to the
    /// last unit time its record was kept fresh with.
    static constexpr long long kLateSeconds = 3;
    /// Asks the unit when it wrote the file of `record` and reads that against the record's time.
    When writtenWhileOurs(UnitUploadRecords::Record const& record, Clock::time_point deadline);
    /// Says that the unit may keep a cut upload in the file of `record` (`size` bytes, -1: unknown),
    /// whose time cannot be read against the upload's: kept, and counted as an undecided start.
    void cannotSayWhen(UnitUploadRecords::Record& record, long long size);
    /// Settles at a start a record whose file was judged `judged` (not Ours).
    void judgedAtStart(UnitUploadRecords::Record& record, Judged const& judged,
                       std::vector<std::pair<UnitUploadRecords::Record*, std::string>>& undecidedHere);
    /// How a delete ended, from its reply `reply` (line `line`) and what the unit said of the file
    /// after it (`after`): the one reading of a delete's outcome.
    static Removal deleteOutcome(long reply, std::string const& line, UnitFileJudgement::Said const& after);
    /// Drops or keeps `record` by how its removal ended (the last reply `reply`, its line
    /// `replyLine`), saying a refusal for good once.
    void settle(UnitUploadRecords::Record* record, Removal removal, long long size, long reply,
                std::string const& replyLine, std::string const& folder, std::string const& name);
    /// A record no answer decided this start: counted, and dropped (and named) at the last count;
    /// `busy` is the unit's refusal of its delete as busy, "" when none.
    void undecided(UnitUploadRecords::Record& record, std::string const& busy, std::vector<std::string>& dropped,
                   std::vector<std::string>& busyDropped);

    std::string _host;
    long _port;
    UnitFileJudgement _judge;
    std::string _refusalSaid;
    bool _wholeCopy = false;  ///< see removingWholeCopy()
    std::string _sparedSaid;
};
