// UnitCleanup: the removal from the unit of what an upload of ours left there: a cut upload right
// after its cut, and at a start what earlier runs left (UnitUploadRecords). Whether the unit still
// holds a file, and whether the file is ours, UnitFileJudgement judges; what a reply means,
// UnitReplies.
//
// A cut upload is deleted until the unit proves it gone: asked about the name itself (SIZE), else
// by a listing that speaks for it. A delete the unit answered 2xx, once it has ended the STOR that
// wrote the file, counts as removed unless an answer still shows the file; a refused delete with
// no answer about the file leaves it on record. A refusal for good is said once, with the upload's
// failure (refusalSaid()) and to the screen (UnitNotices), and its record dropped. A file under the
// target's own name is ours only where every byte the unit holds is the byte sent there (the
// record's proof); where every byte cannot be compared, it is not ours. A record that no answer
// decides is kept for the next start and dropped, and said, by the second start that reaches the
// unit after the one that made it.
//
// Made by an upload's way for one removal or one start's sweep, on that upload's handle; it stands
// above the transfer and runs its questions through UnitFileJudgement. The thread of that upload.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <string>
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
        Whole,           ///< the unit holds every byte sent under that name
        Spared,          ///< not ours (another length, another client's upload): left alone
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
    /// is Kept. Settles `record` (may be null).
    Removal removeCut(std::string const& folder, std::string const& name, Clock::time_point deadline,
                      bool storeEnded, UnitUploadRecords::Record* record);

    // --- At a start ---
    /// Removes what earlier runs left on the unit, in one session a folder and within the bound of
    /// a unit delete; what does not fit waits for the next start. True when the unit answered.
    bool sweep();

    // --- After ---
    /// The unit's refusal for good to delete a file of ours, as the screen says it ("the unit will
    /// not delete presets/.rz4-upload-...: 553 Could not delete file."); "" when none.
    std::string const& refusalSaid() const { return _refusalSaid; }
    /// What the unit kept that was spared as not ours, as the screen says it; "" when none.
    std::string const& sparedSaid() const { return _sparedSaid; }
    /// A cancel was asked while it ran.
    bool cancelled() const { return _judge.cancelled(); }
    /// The judgement it asks, for questions of the same upload.
    UnitFileJudgement& judgement() { return _judge; }

private:
    /// Whose the file under the record's own name is.
    enum class Whose { Ours, NotOurs, Unknown };
    Whose whoseFile(UnitUploadRecords::Record const& record, Clock::time_point deadline);
    /// Drops or keeps `record` by how its removal ended (the last reply `reply`, its line
    /// `replyLine`), saying a refusal for good once.
    void settle(UnitUploadRecords::Record* record, Removal removal, long long size, long reply,
                std::string const& replyLine, std::string const& folder, std::string const& name);
    /// A record no answer decided this start: counted, and dropped (and named) at the last count.
    void undecided(UnitUploadRecords::Record& record, std::vector<std::string>& dropped);

    std::string _host;
    long _port;
    UnitFileJudgement _judge;
    std::string _refusalSaid;
    std::string _sparedSaid;
};
