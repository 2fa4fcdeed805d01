#include "transfer/UnitCleanup.h"

#include <sys/socket.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "transfer/CurlEngine.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitFtp.h"
#include "transfer/UnitNotices.h"

// In the order of the header: the judgement of what a listing says, a cut upload's removal, a
// start's sweep, and the questions that ask the unit.

namespace {

using Clock = std::chrono::steady_clock;

/// Between two tries of a busy unit (a second session turned away, a file still being written).
const auto kBusyPause = std::chrono::milliseconds(150);
/// The deletes a file still listed gets right after its cut: "550" is "busy" and "not allowed"
/// alike, so a unit that refuses every delete is not asked again and again; the next start asks once.
const int kMostDeletesOfAListedFile = 4;

double secondsUntil(Clock::time_point deadline) {
    return std::chrono::duration<double>(deadline - Clock::now()).count();
}

Clock::time_point deleteBoundFromNow() {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(TransferLimits::listing().deadlineSeconds));
}

bool isHidden(std::string const& name) {
    return !name.empty() && name[0] == '.';
}

/// True when `listing`, of the folder whose name list gave `names`, shows hidden names.
bool showsHiddenNames(std::string const& listing, std::vector<std::string> const& names) {
    for (std::string const& name : names)
        if (isHidden(name) && unitftp::findInListing(listing, name).present) return true;
    return false;
}

/// True when the listing `form` speaks for `name`: it came and is not empty, and it showed the file
/// before, or it lists every name the name list lists (and, for a hidden name, shows hidden names).
bool speaksFor(UnitCleanup::Listing const& listing, UnitCleanup::FolderView const& now,
               UnitCleanup::FolderView const* before, std::string const& name) {
    if (!listing.came || listing.text.empty()) return false;
    if (before) {
        if (UnitCleanup::Listing const* then = before->form(listing.form))
            if (then->came && unitftp::findInListing(then->text, name).present) return true;
    }
    UnitCleanup::Listing const* nameList = now.form("NLST");
    if (!nameList || !nameList->came || nameList->text.empty()) return false;
    std::vector<std::string> const names = unitftp::namesOf(nameList->text);
    if (listing.form != "NLST") {
        for (std::string const& listed : names)
            if (!unitftp::findInListing(listing.text, listed).present) return false;
        // Only a long listing asked for hidden names, or one that shows some, speaks for a hidden one.
        if (isHidden(name) && listing.form != "LIST -a" && !showsHiddenNames(listing.text, names))
            return false;
        return true;
    }
    return !isHidden(name) || showsHiddenNames(listing.text, names);
}

}  // namespace

// --- What a listing says ---

bool UnitCleanup::FolderView::anyCame() const {
    return std::any_of(listings.begin(), listings.end(), [](Listing const& l) { return l.came; });
}

UnitCleanup::Listing const* UnitCleanup::FolderView::form(std::string const& form) const {
    for (Listing const& listing : listings)
        if (listing.form == form) return &listing;
    return nullptr;
}

UnitCleanup::Presence UnitCleanup::presenceIn(FolderView const& now, FolderView const* before,
                                              std::string const& name, long long& size) {
    size = -1;
    bool shown = false;
    for (Listing const& listing : now.listings) {
        if (!listing.came) continue;
        unitftp::Listed const listed = unitftp::findInListing(listing.text, name);
        if (!listed.present) continue;
        shown = true;
        if (size < 0) size = listed.size;
    }
    if (shown) return Presence::Shown;
    for (Listing const& listing : now.listings)
        if (speaksFor(listing, now, before, name)) return Presence::Absent;
    return Presence::Unknown;
}

// --- Making one ---

UnitCleanup::UnitCleanup(CURL* handle, std::string host, long port, std::function<bool()> stillWanted)
    : _handle(handle), _host(std::move(host)), _port(port), _stillWanted(std::move(stillWanted)) {}

// --- A cut upload ---

UnitCleanup::Removal UnitCleanup::removeCut(std::string const& folder, std::string const& name,
                                            Clock::time_point deadline, bool storeEnded,
                                            UnitUploadRecords::Record* record) {
    long long listedSize = -1;
    long reply = 0;
    bool ended = storeEnded;
    Removal removal = Removal::Kept;
    int listedDeletes = 0;
    for (bool first = true;; first = false) {
        if (!first) {
            if (secondsUntil(deadline) * 1000 < kBusyPause.count() * 2) break;
            std::this_thread::sleep_for(kBusyPause);
        }
        std::vector<long> replies;
        std::string failure;
        long status = 0;
        runCommands(folder, {"DELE " + name}, deadline, replies, failure, status);
        if (replies[0] == 0) {
            // A unit that takes one session per client turns the new one away (421) while it still
            // ends the STOR of the one dropped; such a unit takes a session of ours only once the
            // dropped one, its STOR with it, has ended. Anything else unanswered is no unit to wait for.
            if (status == 421) {
                ended = true;
                continue;
            }
            break;
        }
        reply = replies[0];
        FolderView const view = listFolder(folder, deadline);
        long long size = -1;
        Presence const presence = presenceIn(view, nullptr, name, size);
        // While the unit may still write the STOR, its listing proves nothing: a unit that writes
        // to a temporary of its own puts the file under the name only as the STOR ends, and one
        // that writes in place may still grow it. The record stays, with no cut size, for the next
        // start to remove what appears.
        if (!ended && presence != Presence::Shown) break;
        if (ended) {
            if (presence == Presence::Absent ||
                (presence == Presence::Unknown && reply >= 200 && reply < 300)) {
                removal = Removal::Gone;
                break;
            }
            // No listing speaks for the file: nothing more can be learnt now.
            if (presence == Presence::Unknown) break;
            listedSize = size;
        }
        // A 550 ("File busy") or a 4xx while the file is still listed may pass; so may a 250 of a
        // server that puts the file back as it ends writing it. Another refusal is for good.
        if (reply >= 500 && reply != 550) {
            removal = Removal::RefusedForGood;
            break;
        }
        if (++listedDeletes >= kMostDeletesOfAListedFile) break;
    }
    settle(record, removal, listedSize, reply, folder, name);
    return removal;
}

void UnitCleanup::settle(UnitUploadRecords::Record* record, Removal removal, long long listedSize, long reply,
                         std::string const& folder, std::string const& name) {
    switch (removal) {
        case Removal::Gone:
            if (record) record->gone();
            return;
        case Removal::RefusedForGood: {
            // Said once, on the screen too, and not asked again at every start: the unit will not
            // remove it.
            std::string const why = std::to_string(reply) + unitftp::replyTextOf(_lastRefusal, reply);
            diag::errorf("The unit at %s:%ld will not delete %s%s: %s\n", PeerText::escaped(_host).c_str(),
                         _port > 0 ? _port : 21L, PeerText::escaped(folder).c_str(),
                         PeerText::escaped(name).c_str(), why.c_str());
            UnitNotices::post({UnitNotices::kNotDeletedText,
                               "the unit will not delete " + PeerText::escaped(folder + name) + ": " + why});
            if (record) record->gone();
            return;
        }
        case Removal::Kept:
            if (!record || record->temporary()) return;
            // Under the target's own name: what the unit lists is the cut file, unless it is whole.
            if (listedSize >= record->wholeSize()) {
                record->gone();
            } else if (listedSize >= 0) {
                record->setCutSize(listedSize);
            }
            return;
    }
}

// --- At a start ---

bool UnitCleanup::sweep() {
    std::vector<std::unique_ptr<UnitUploadRecords::Record>> leftovers =
        UnitUploadRecords::leftovers(_host, _port);
    if (leftovers.empty()) return true;
    // One session, within the bound of a unit delete; what does not fit waits for the next start.
    Clock::time_point const deadline = deleteBoundFromNow();
    std::map<std::string, std::vector<UnitUploadRecords::Record*>> byFolder;
    for (auto const& leftover : leftovers) byFolder[leftover->unitFolder()].push_back(leftover.get());
    bool reached = false;
    for (auto const& [folder, records] : byFolder) {
        if (secondsUntil(deadline) <= 0 || _cancelled) break;
        FolderView const before = listFolder(folder, deadline);
        reached = reached || before.answered;
        // A folder that cannot be listed keeps its records.
        if (!before.anyCame()) continue;
        std::vector<UnitUploadRecords::Record*> doomed;
        std::vector<long long> listedSizes;
        for (UnitUploadRecords::Record* record : records) {
            long long size = -1;
            Presence const presence = presenceIn(before, nullptr, record->name(), size);
            // Not there: no upload holds this record, so the STOR that wrote it ended with the run
            // or session that wrote it, long before this start.
            if (presence == Presence::Absent) {
                record->gone();
                continue;
            }
            if (!record->temporary()) {
                if (presence == Presence::Unknown) continue;
                bool answered = true;
                if (!holdsOurCut(*record, size, deadline, answered)) {
                    // Another program's file, or ours whole: spared, and no longer ours to ask after.
                    if (answered) record->gone();
                    continue;
                }
            }
            doomed.push_back(record);
            listedSizes.push_back(size);
        }
        if (doomed.empty()) continue;
        std::vector<std::string> deletes;
        for (UnitUploadRecords::Record* record : doomed) deletes.push_back("DELE " + record->name());
        std::vector<long> replies;
        std::string failure;
        long status = 0;
        runCommands(folder, deletes, deadline, replies, failure, status);
        FolderView const after = listFolder(folder, deadline);
        for (size_t i = 0; i < doomed.size(); ++i) {
            long long size = -1;
            Presence const presence = presenceIn(after, &before, doomed[i]->name(), size);
            long const reply = replies[i];
            Removal removal = Removal::Kept;
            if (presence == Presence::Absent ||
                (presence == Presence::Unknown && reply >= 200 && reply < 300)) {
                removal = Removal::Gone;
            } else if (presence == Presence::Shown && reply >= 500) {
                // Asked once this start, long after the STOR that wrote it ended: a refusal is the
                // unit's word for good, "550" among them.
                removal = Removal::RefusedForGood;
            }
            settle(doomed[i], removal, presence == Presence::Shown ? size : -1, reply, folder,
                   doomed[i]->name());
        }
    }
    return reached;
}

bool UnitCleanup::holdsOurCut(UnitUploadRecords::Record const& record, long long listedSize,
                              Clock::time_point deadline, bool& answered) {
    answered = true;
    // At the whole size or more it is no cut upload, whoever wrote it.
    if (listedSize >= record.wholeSize()) return false;
    size_t const cap =
        static_cast<size_t>(std::min<long long>(record.wholeSize(), UnitUploadRecords::kHeadBytes));
    std::string bytes;
    bool whole = false;
    bool refused = false;
    if (!readBack(record.unitFolder(), record.name(), cap, deadline, bytes, whole, refused)) {
        // A unit that did not answer may show it next time; one that refuses to send it never proves it ours.
        answered = refused;
        return false;
    }
    if (!record.startsWithOurs(bytes, whole)) return false;
    if (whole) return true;
    // Only the first bytes were read: the file is cut only where the unit gives a size below the whole.
    long long size = listedSize;
    if (size < 0) size = sizeOf(record.unitFolder(), record.name(), deadline);
    return size >= 0 && size < record.wholeSize();
}

// --- Questions ---

bool UnitCleanup::keepDrawing() {
    if (_stillWanted && !_stillWanted()) _cancelled = true;
    return true;
}

TransferLimits UnitCleanup::limitsUntil(Clock::time_point deadline) {
    TransferLimits limits = TransferLimits::listing();
    limits.deadlineSeconds = std::max(0.05, std::min(limits.deadlineSeconds, secondsUntil(deadline)));
    return limits;
}

CurlTransfer::Outcome UnitCleanup::runCommands(std::string const& folder,
                                               std::vector<std::string> const& commands,
                                               Clock::time_point deadline, std::vector<long>& replies,
                                               std::string& failure, long& status) {
    auto run = CurlTransfer::unit(_handle, _host, _port, folder, limitsUntil(deadline));
    run->_auxiliary = true;
    run->_commandsOnly = true;
    run->discardReceived();
    // Each may fail without failing the others: its answer is read from its reply.
    for (std::string const& command : commands) run->commandAfter("*" + command);
    run->onProgress([this](long long, long long) { return keepDrawing(); });
    CurlTransfer::Outcome const outcome = run->perform();
    // Cut short, the session may still owe a reply: the transfer after these must not read it.
    if (outcome != CurlTransfer::Outcome::Done) CurlEngine::drop(_handle, SHUT_RDWR);
    replies.clear();
    for (std::string const& command : commands) replies.push_back(run->replyTo(command));
    failure = run->failureText();
    status = run->status();
    if (!run->_negativeReply.empty()) _lastRefusal = run->_negativeReply;
    return outcome;
}

UnitCleanup::FolderView UnitCleanup::listFolder(std::string const& folder, Clock::time_point deadline) {
    FolderView view;
    // The name list is what every unit gives; a long listing shows hidden names ("-a") and sizes. A
    // unit that reads "-a" as a folder gives an empty or another listing, which the name list
    // shows for what it is: then the plain long listing is asked.
    for (char const* form : {"NLST", "LIST -a", "LIST"}) {
        if (view.listings.size() == 2 && view.listings[1].came) {
            std::vector<std::string> const names =
                view.listings[0].came ? unitftp::namesOf(view.listings[0].text) : std::vector<std::string>{};
            bool covers = !view.listings[1].text.empty();
            for (std::string const& name : names)
                covers = covers && unitftp::findInListing(view.listings[1].text, name).present;
            if (covers) break;
        }
        Listing listing;
        listing.form = form;
        auto run = CurlTransfer::unit(_handle, _host, _port, folder, limitsUntil(deadline));
        run->_auxiliary = true;
        if (listing.form == "NLST") {
            run->listNamesOnly();
        } else {
            run->_listCommand = form;
        }
        run->receiveListingInto(listing.text);
        run->onProgress([this](long long, long long) { return keepDrawing(); });
        CurlTransfer::Outcome const outcome = run->perform();
        view.answered = view.answered || run->_peerAnswered;
        listing.came = outcome == CurlTransfer::Outcome::Done;
        if (!listing.came) {
            listing.text.clear();
            // Cut short, the session may still owe a reply; a refusal left it clean.
            if (outcome != CurlTransfer::Outcome::Refused) CurlEngine::drop(_handle, SHUT_RDWR);
            // A unit gone quiet is asked nothing more.
            if (!run->_peerAnswered || outcome == CurlTransfer::Outcome::Deadline) {
                view.listings.push_back(std::move(listing));
                break;
            }
        }
        view.listings.push_back(std::move(listing));
    }
    return view;
}

bool UnitCleanup::readBack(std::string const& folder, std::string const& name, size_t cap,
                           Clock::time_point deadline, std::string& bytes, bool& whole, bool& refused) {
    bytes.clear();
    whole = false;
    refused = false;
    TransferLimits limits = limitsUntil(deadline);
    // Room past the cap for the library's last chunk: a file longer than the cap fills it whole.
    limits.maxBytes = cap + 256 * 1024;
    auto run = CurlTransfer::unit(_handle, _host, _port, folder + name, limits);
    run->_auxiliary = true;
    run->readToTheEnd();
    run->receiveInto(bytes);
    run->onProgress([this](long long, long long) { return keepDrawing(); });
    CurlTransfer::Outcome const outcome = run->perform();
    if (outcome == CurlTransfer::Outcome::Done) {
        whole = bytes.size() <= cap;
        if (!whole) bytes.resize(cap);
        return true;
    }
    if (outcome == CurlTransfer::Outcome::TooLarge && bytes.size() >= cap) {
        bytes.resize(cap);
        CurlEngine::drop(_handle, SHUT_RDWR);
        return true;
    }
    if (outcome != CurlTransfer::Outcome::Refused) CurlEngine::drop(_handle, SHUT_RDWR);
    refused = outcome == CurlTransfer::Outcome::Refused;
    bytes.clear();
    return false;
}

long long UnitCleanup::sizeOf(std::string const& folder, std::string const& name,
                              Clock::time_point deadline) {
    auto run = CurlTransfer::unit(_handle, _host, _port, folder + name, limitsUntil(deadline));
    run->_auxiliary = true;
    run->askSizeOnly();
    run->onProgress([this](long long, long long) { return keepDrawing(); });
    CurlTransfer::Outcome const outcome = run->perform();
    if (outcome != CurlTransfer::Outcome::Done && outcome != CurlTransfer::Outcome::Refused)
        CurlEngine::drop(_handle, SHUT_RDWR);
    return outcome == CurlTransfer::Outcome::Done ? run->unitFileSize() : -1;
}
