// UnitCleanup: what the unit holds of ours, judged only from what the unit said about that very
// file, and its removal: a cut upload right after its cut, and at a start what earlier runs left
// there (UnitUploadRecords).
//
// A file is present where a listing shows it. It is gone only where a listing that speaks for it
// does not show it: a non-empty listing of a form that showed the file before, or one that lists
// every name the folder's name list (NLST) lists and, for a hidden name, shows hidden names. An
// empty or unreadable listing is no answer: a server may read "LIST -a" as a folder named "-a". A
// delete the unit answered 2xx, once it has ended the STOR that wrote the file, counts as removed
// unless a listing still shows the file. A file under the target's own name is ours only where its
// first bytes, read back (at most UnitUploadRecords::kHeadBytes), are the start of what was sent and
// it is shorter than all of it.
//
// Made by a unit transfer for one removal or one start's sweep, on that transfer's handle; it runs
// its questions as transfers of their own (which prepare nothing) and never calls back into the
// upload. The thread of that transfer only.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitUploadRecords.h"

class UnitCleanup {
public:
    using Clock = std::chrono::steady_clock;
    /// How a removal from the unit ended.
    enum class Removal {
        Gone,            ///< proved gone, or removed
        Kept,            ///< it may still be there: the record stays for a later try
        RefusedForGood,  ///< the unit refuses to delete it (the file still listed)
    };

    /// One listing of a folder as the unit sent it.
    struct Listing {
        std::string form;   ///< "NLST", "LIST -a" or "LIST"
        bool came = false;  ///< the unit sent one (possibly empty)
        std::string text;
    };
    /// What the unit said of one folder: its name list first, then the long listings asked.
    struct FolderView {
        std::vector<Listing> listings;
        bool answered = false;  ///< the unit answered anything at all
        bool anyCame() const;
        Listing const* form(std::string const& form) const;
    };
    /// What the unit's listings say of one file.
    enum class Presence {
        Shown,    ///< a listing shows it
        Absent,   ///< a listing that speaks for it does not show it
        Unknown,  ///< no listing speaks for it
    };
    /// Judges `name` in `now`; `before` (may be null) is the same folder's view before a delete: a
    /// form that showed the file then speaks for it now. `size` gets the size a listing gives, -1.
    static Presence presenceIn(FolderView const& now, FolderView const* before, std::string const& name,
                               long long& size);

    /// On the transfer's `handle` to the unit at `host`:`port`; `stillWanted` (may be empty) keeps
    /// the window drawing and returns false once a cancel was asked.
    UnitCleanup(CURL* handle, std::string host, long port, std::function<bool()> stillWanted);
    UnitCleanup(UnitCleanup const&) = delete;
    UnitCleanup& operator=(UnitCleanup const&) = delete;

    // --- A cut upload ---
    /// Deletes `name` in `folder` until the unit proves it gone or `deadline` passes: a unit that
    /// turns a session away (421) or answers "550 File busy" is asked again. A listing counts only
    /// once the unit has ended the STOR that wrote the file (`storeEnded`, or a session turned away
    /// until the dropped one ended); before that the file is Kept. Settles `record` (may be null).
    Removal removeCut(std::string const& folder, std::string const& name, Clock::time_point deadline,
                      bool storeEnded, UnitUploadRecords::Record* record);

    // --- At a start ---
    /// Removes what earlier runs left on the unit, in one session and within the bound of a unit
    /// delete; what does not fit waits for the next start. True when the unit answered.
    bool sweep();

    // --- Questions ---
    /// Runs `commands` (each may fail) in `folder` within the limits of a unit delete and
    /// `deadline`: how that ended, the reply code to each (0 when none came), the failure text and
    /// the last status.
    CurlTransfer::Outcome runCommands(std::string const& folder, std::vector<std::string> const& commands,
                                      Clock::time_point deadline, std::vector<long>& replies,
                                      std::string& failure, long& status);
    /// A cancel was asked while it ran.
    bool cancelled() const { return _cancelled; }
    /// A unit delete's limits, ending at `deadline` at the latest.
    static TransferLimits limitsUntil(Clock::time_point deadline);

private:
    /// The unit's name list of `folder`, then its long listings until one lists every name.
    FolderView listFolder(std::string const& folder, Clock::time_point deadline);
    /// Reads back the first bytes of `folder` + `name` (at most `cap`); false when none came.
    /// `whole` when that was all of the file; `refused` when the unit said no.
    bool readBack(std::string const& folder, std::string const& name, size_t cap, Clock::time_point deadline,
                  std::string& bytes, bool& whole, bool& refused);
    /// The unit's SIZE of `folder` + `name`, -1 when it gave none.
    long long sizeOf(std::string const& folder, std::string const& name, Clock::time_point deadline);
    /// True when the unit's file under the record's own name is our cut upload.
    bool holdsOurCut(UnitUploadRecords::Record const& record, long long listedSize,
                     Clock::time_point deadline, bool& answered);
    /// Drops or keeps `record` by how its removal ended, saying a refusal for good once.
    void settle(UnitUploadRecords::Record* record, Removal removal, long long listedSize, long reply,
                std::string const& folder, std::string const& name);
    /// Lets a question keep the window drawing; records a cancel.
    bool keepDrawing();

    CURL* _handle;
    std::string _host;
    long _port;
    std::function<bool()> _stillWanted;
    bool _cancelled = false;
    std::string _lastRefusal;  ///< the last negative reply to one of its commands, as the unit sent it
};
