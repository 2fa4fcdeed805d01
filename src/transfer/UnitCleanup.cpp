#include "transfer/UnitCleanup.h"

#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitFtp.h"
#include "transfer/UnitNotices.h"
#include "transfer/UnitReplies.h"

// In the order of the header: a cut upload's removal, a start's sweep, whose a file is.

namespace {

using Clock = std::chrono::steady_clock;
using Holds = UnitFileJudgement::Holds;
using unitreplies::Meaning;

/// Between two tries of a busy unit (a second session turned away, a file still being written).
const auto kBusyPause = std::chrono::milliseconds(150);
/// The deletes a file still there gets right after its cut: a unit that answers "busy" again and
/// again is not asked for ever; the next start asks once.
const int kMostDeletesOfAFileThere = 4;

double secondsToGo(Clock::time_point deadline) {
    return std::chrono::duration<double>(deadline - Clock::now()).count();
}

Clock::time_point deleteBoundFromNow() {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(TransferLimits::listing().deadlineSeconds));
}

}  // namespace

UnitCleanup::UnitCleanup(CURL* handle, std::string host, long port, std::function<bool()> stillWanted)
    : _host(host), _port(port), _judge(handle, std::move(host), port, std::move(stillWanted)) {}

// --- A cut upload ---

UnitCleanup::Removal UnitCleanup::removeCut(std::string const& folder, std::string const& name,
                                            Clock::time_point deadline, bool storeEnded,
                                            UnitUploadRecords::Record* record) {
    long long size = -1;
    long reply = 0;
    std::string replyLine;
    bool ended = storeEnded;
    Removal removal = Removal::Kept;
    int deletesOfAFileThere = 0;
    for (bool first = true;; first = false) {
        if (!first) {
            if (secondsToGo(deadline) * 1000 < kBusyPause.count() * 2) break;
            std::this_thread::sleep_for(kBusyPause);
        }
        std::vector<long> replies;
        std::string failure;
        long status = 0;
        _judge.runCommands(folder, {"DELE " + name}, deadline, replies, failure, status);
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
        replyLine = _judge.lastRefusalLine();
        Meaning const meaning = unitreplies::meaningOf(reply, replyLine);
        _judge.forgetListings(folder);
        UnitFileJudgement::Said const said = _judge.presence(folder, name, deadline);
        // While the unit may still write the STOR, no answer proves it gone: a unit that writes to
        // a temporary of its own puts the file under the name only as the STOR ends, and one that
        // writes in place may still grow it. The record stays for the next start.
        if (!ended && said.holds != Holds::Yes) break;
        if (ended) {
            if (said.holds == Holds::No || (said.holds == Holds::Unknown && meaning == Meaning::Positive)) {
                removal = Removal::Gone;
                break;
            }
            // A refused delete and no answer about the file: nothing more can be learnt now.
            if (said.holds == Holds::Unknown) break;
            size = said.size;
        }
        // The file is still there. A passing reply may pass, and so may a 250 of a server that puts
        // the file back as it ends writing it; a refusal is the unit's word for good.
        if (meaning == Meaning::Refused || meaning == Meaning::LacksCommand) {
            removal = Removal::RefusedForGood;
            break;
        }
        if (++deletesOfAFileThere >= kMostDeletesOfAFileThere) break;
    }
    settle(record, removal, size, reply, replyLine, folder, name);
    return removal;
}

void UnitCleanup::settle(UnitUploadRecords::Record* record, Removal removal, long long size, long reply,
                         std::string const& replyLine, std::string const& folder, std::string const& name) {
    switch (removal) {
        case Removal::Gone:
        case Removal::Whole:
        case Removal::Spared:
            if (record) record->gone();
            return;
        case Removal::RefusedForGood: {
            // Said once, with the upload's failure and on the screen, and not asked again at every
            // start: the unit will not remove it.
            std::string const why = std::to_string(reply) + unitftp::replyTextOf(replyLine, reply);
            diag::errorf("The unit at %s:%ld will not delete %s%s: %s\n", PeerText::escaped(_host).c_str(),
                         _port > 0 ? _port : 21L, PeerText::escaped(folder).c_str(),
                         PeerText::escaped(name).c_str(), why.c_str());
            _refusalSaid = "the unit will not delete " + PeerText::escaped(folder + name) + ": " + why;
            UnitNotices::post({UnitNotices::kNotDeletedText, _refusalSaid});
            if (record) record->gone();
            return;
        }
        case Removal::Kept:
            if (!record || record->temporary()) return;
            // Under the target's own name: a size of the whole or more is no cut upload of ours.
            if (size >= record->wholeSize()) {
                record->gone();
            } else if (size >= 0) {
                record->setCutSize(size);
            }
            return;
    }
}

// --- At a start ---

bool UnitCleanup::sweep() {
    std::vector<std::unique_ptr<UnitUploadRecords::Record>> leftovers =
        UnitUploadRecords::leftovers(_host, _port);
    if (leftovers.empty()) return true;
    // One session a question, within the bound of a unit delete; what does not fit waits.
    Clock::time_point const deadline = deleteBoundFromNow();
    std::map<std::string, std::vector<UnitUploadRecords::Record*>> byFolder;
    for (auto const& leftover : leftovers) byFolder[leftover->unitFolder()].push_back(leftover.get());
    bool reached = false;
    std::vector<std::string> dropped;
    for (auto const& [folder, records] : byFolder) {
        if (secondsToGo(deadline) <= 0 || cancelled()) break;
        // The unit's SIZE speaks for absence once it answered 213 for a file it holds: a file its
        // name list shows is asked first where that is not known yet.
        std::vector<std::string> names;
        bool probed = false;
        if (!UnitAbilities::of(_host, _port).sizeAnswers) {
            UnitFileJudgement::FolderView const& view = _judge.listings(folder, deadline);
            reached = reached || view.answered;
            if (UnitFileJudgement::Listing const* nameList = view.form("NLST"))
                for (std::string const& listed : unitftp::namesOf(nameList->text))
                    if (!listed.empty() && listed[0] != '.') {
                        names.push_back(listed);
                        probed = true;
                        break;
                    }
        }
        for (UnitUploadRecords::Record* record : records) names.push_back(record->name());
        std::vector<UnitFileJudgement::Said> said = _judge.sizes(folder, names, deadline);
        if (probed) said.erase(said.begin());
        // Where the name says nothing, the folder's listing: asked once for all of them, and read
        // again once every shown dot-name of ours has taught which forms show dot-names.
        for (size_t i = 0; i < records.size(); ++i)
            if (said[i].holds == Holds::Unknown && (said[i].answered || secondsToGo(deadline) > 0)) {
                UnitFileJudgement::Said const listed = _judge.listed(folder, records[i]->name(), deadline);
                if (listed.holds == Holds::Yes) said[i] = listed;
            }
        std::vector<UnitUploadRecords::Record*> doomed;
        std::vector<UnitUploadRecords::Record*> undecidedHere;
        for (size_t i = 0; i < records.size(); ++i) {
            UnitUploadRecords::Record* record = records[i];
            UnitFileJudgement::Said answer = said[i];
            reached = reached || answer.answered;
            // Asked only in part (the bound, a cancel): the next start asks again.
            if (!answer.answered && secondsToGo(deadline) <= 0) continue;
            if (answer.holds == Holds::Unknown) {
                answer = _judge.listed(folder, record->name(), deadline);
                reached = reached || answer.answered;
            }
            // Not there: no upload holds this record, so the STOR that wrote it ended with the run
            // or session that wrote it, long before this start.
            if (answer.holds == Holds::No) {
                record->gone();
                continue;
            }
            if (!record->temporary()) {
                if (answer.holds == Holds::Unknown) {
                    if (answer.answered) undecidedHere.push_back(record);
                    continue;
                }
                Whose const whose = whoseFile(*record, deadline);
                if (whose == Whose::NotOurs) {
                    // Another program's file, or ours whole: spared, and no longer ours to ask after.
                    record->gone();
                    continue;
                }
                if (whose == Whose::Unknown) {
                    undecidedHere.push_back(record);
                    continue;
                }
            }
            // A temporary name is ours whatever it holds: deleted even where no answer shows it.
            doomed.push_back(record);
        }
        if (!doomed.empty() && secondsToGo(deadline) > 0) {
            std::vector<std::string> deletes;
            for (UnitUploadRecords::Record* record : doomed) deletes.push_back("DELE " + record->name());
            std::vector<long> replies;
            std::string failure;
            long status = 0;
            _judge.runCommands(folder, deletes, deadline, replies, failure, status);
            std::string const lastRefusal = _judge.lastRefusalLine();
            std::vector<std::string> doomedNames;
            for (UnitUploadRecords::Record* record : doomed) doomedNames.push_back(record->name());
            std::vector<UnitFileJudgement::Said> after = _judge.sizes(folder, doomedNames, deadline);
            _judge.forgetListings(folder);
            for (size_t i = 0; i < doomed.size(); ++i) {
                UnitUploadRecords::Record* record = doomed[i];
                long const reply = replies[i];
                if (reply == 0) continue;
                UnitFileJudgement::Said answer = after[i];
                if (answer.holds == Holds::Unknown) answer = _judge.listed(folder, record->name(), deadline);
                // Each reply's words are not kept apart: a refusal reads as the last one did.
                Meaning const meaning = unitreplies::meaningOf(reply, lastRefusal);
                Removal removal = Removal::Kept;
                if (answer.holds == Holds::No ||
                    (answer.holds == Holds::Unknown && meaning == Meaning::Positive)) {
                    removal = Removal::Gone;
                } else if (answer.holds == Holds::Yes &&
                           (meaning == Meaning::Refused || meaning == Meaning::LacksCommand)) {
                    // Asked long after the STOR that wrote it ended: a refusal is the unit's word
                    // for good. A passing one ("550 File busy.") waits for the next start.
                    removal = Removal::RefusedForGood;
                }
                if (removal == Removal::Kept) {
                    if (!answer.answered) continue;
                    // Under the target's own name, a size of the whole or more is no cut of ours.
                    if (!record->temporary() && answer.holds == Holds::Yes &&
                        answer.size >= record->wholeSize()) {
                        record->gone();
                        continue;
                    }
                    undecidedHere.push_back(record);
                    continue;
                }
                settle(record, removal, -1, reply, lastRefusal, folder, record->name());
            }
        }
        for (UnitUploadRecords::Record* record : undecidedHere) undecided(*record, dropped);
    }
    if (!dropped.empty()) {
        diag::errorf(
            "The unit at %s:%ld never answered whether %zu file(s) of ours are still there; "
            "their records are dropped, first %s\n",
            PeerText::escaped(_host).c_str(), _port > 0 ? _port : 21L, dropped.size(),
            PeerText::escaped(dropped.front()).c_str());
        UnitNotices::post(
            {UnitNotices::kUndecidedText,
             "the unit never said whether " + PeerText::escaped(dropped.front()) +
                 (dropped.size() > 1 ? " and " + std::to_string(dropped.size() - 1) + " more" : "") +
                 " of ours are still there"});
    }
    return reached;
}

void UnitCleanup::undecided(UnitUploadRecords::Record& record, std::vector<std::string>& dropped) {
    if (record.countStart() < kUndecidedStarts) return;
    // Nothing the unit says decides it: kept for ever, it would cost every start its questions.
    diag::infof("No answer of the unit at %s:%ld decides %s%s: its record is dropped\n",
                PeerText::escaped(_host).c_str(), _port > 0 ? _port : 21L,
                PeerText::escaped(record.unitFolder()).c_str(), PeerText::escaped(record.name()).c_str());
    dropped.push_back(record.unitFolder() + record.name());
    record.gone();
}

// --- Whose a file is ---

UnitCleanup::Whose UnitCleanup::whoseFile(UnitUploadRecords::Record const& record,
                                          Clock::time_point deadline) {
    UnitUploadRecords::Proof const& proof = record.proof();
    UnitFileJudgement::Sent sent;
    sent.size = static_cast<unsigned long long>(record.wholeSize());
    int source = -1;
    if (!proof.bytes.empty()) {
        sent.bytes = reinterpret_cast<unsigned char const*>(proof.bytes.data());
    } else {
        // No proof, or a local file changed since: every byte cannot be compared.
        source = record.openSource();
        if (source < 0) return Whose::NotOurs;
        sent.descriptor = source;
        sent.offset = proof.sourceOffset;
    }
    UnitFileJudgement::Compared const compared =
        _judge.compare(record.unitFolder(), record.name(), sent, deadline);
    if (source >= 0) ::close(source);
    switch (compared.bytes) {
        case UnitFileJudgement::Bytes::StartOnly:
            return Whose::Ours;
        case UnitFileJudgement::Bytes::Same:
            // Ours whole: it is the target's file now, and stays.
        case UnitFileJudgement::Bytes::Other:
            return Whose::NotOurs;
        case UnitFileJudgement::Bytes::Unknown:
            break;
    }
    // A unit that refuses to send it never proves it ours; one cut short may next time.
    return compared.refused ? Whose::NotOurs : Whose::Unknown;
}
