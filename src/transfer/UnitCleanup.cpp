#include "transfer/UnitCleanup.h"

#include <unistd.h>

#include <map>
#include <memory>
#include <string>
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
/// Between reading back the start of what was sent and asking its size again: a file another
/// client is still writing has grown by then.
const auto kGrowthPause = std::chrono::milliseconds(300);

/// Waits before the next try, drawing as it waits, when the bound leaves room for it; false when
/// it does not.
bool pauseBeforeAgain(UnitFileJudgement& judge, Clock::time_point deadline) {
    if (TransferLimits::secondsUntil(deadline) * 1000 < kBusyPause.count() * 2) return false;
    judge.waitUntil(Clock::now() + kBusyPause);
    return true;
}

std::string bytesText(long long size) {
    return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

/// A reply as the screen quotes it: "450 Could not delete file.".
std::string replyText(long reply, std::string const& line) {
    return std::to_string(reply) + unitftp::replyTextOf(line, reply);
}

}  // namespace

UnitCleanup::UnitCleanup(CURL* handle, std::string host, long port, std::function<bool()> stillWanted)
    : _host(host), _port(port), _judge(handle, std::move(host), port, std::move(stillWanted)) {}

// --- A cut upload ---

UnitCleanup::Removal UnitCleanup::removeCut(std::string const& folder, std::string const& name,
                                            Clock::time_point deadline, bool storeEnded,
                                            UnitUploadRecords::Record* record,
                                            UnitFileJudgement::Sent const* sent, long long wentOut) {
    _sparedSaid.clear();
    long long size = -1;
    bool ended = storeEnded;
    if (!UnitUploadRecords::isTemporaryName(name)) {
        // Under the target's own name the file may be the upload whole, the earlier file, another
        // program's: the unit is asked what it holds before anything is deleted.
        UnitFileJudgement::Sent kept;
        int descriptor = -1;
        if (!sent && record && sentOf(*record, kept, descriptor)) sent = &kept;
        UnitFileJudgement::Said first;
        for (;;) {
            first = _judge.presence(folder, name, deadline);
            // A unit that turns a session away while it ends the dropped one's STOR takes ours
            // only once that STOR has ended.
            if (!_judge.turnedAway() || !pauseBeforeAgain(_judge, deadline)) break;
            ended = true;
        }
        Judged judged;
        judged.size = first.size;
        if (first.holds == Holds::No) {
            judged.whose = Whose::Gone;
        } else if (first.holds == Holds::Unknown && (!first.answered || _judge.turnedAway())) {
            judged.whose = Whose::Stopped;
        } else {
            // Asked again also while the STOR's end is unheard: the unit may still be writing it.
            judged =
                judgeBytes(folder, name, sent, first.holds == Holds::Yes ? first.size : -1, deadline, true);
            // More than went out on the data connection is no cut of ours, whatever it starts with.
            if (judged.whose == Whose::Ours && wentOut >= 0 && judged.size > wentOut)
                judged.whose = Whose::NotOurs;
            // A file no answer showed, that the unit will not send: it may simply not be there.
            if (judged.whose == Whose::Unreadable && first.holds != Holds::Yes) judged.whose = Whose::Unknown;
        }
        if (descriptor >= 0) ::close(descriptor);
        Removal removal = Removal::Kept;
        switch (judged.whose) {
            case Whose::Ours:
                break;
            case Whose::Whole:
                removal = Removal::Whole;
                break;
            case Whose::Gone:
                // While the unit may still write the STOR, absence proves nothing yet.
                removal = ended ? Removal::Gone : Removal::Kept;
                break;
            case Whose::NotOurs:
            case Whose::Growing:
            case Whose::Unreadable:
                // Until the unit has ended our STOR, what it shows may still become our cut.
                removal = ended ? Removal::Spared : Removal::Kept;
                break;
            case Whose::Unknown:
            case Whose::Stopped:
                break;
        }
        if (judged.whose != Whose::Ours) {
            if (removal == Removal::Spared) {
                _sparedSaid = keptText(name, judged);
                diag::infof("The unit at %s:%ld: %s%s is not ours to delete: %s\n", PeerText::escaped(_host).c_str(),
                            _port > 0 ? _port : 21L, PeerText::escaped(folder).c_str(),
                            PeerText::escaped(name).c_str(), _sparedSaid.c_str());
            }
            settle(record, removal, judged.size, 0, {}, folder, name);
            return removal;
        }
        size = static_cast<long long>(judged.received);
    }
    long reply = 0;
    std::string replyLine;
    Removal removal = Removal::Kept;
    int deletesOfAFileThere = 0;
    for (bool first = true;; first = false) {
        if (!first && !pauseBeforeAgain(_judge, deadline)) break;
        DeleteAsked const asked = deleteAndAsk(folder, name, deadline);
        if (asked.reply == 0) {
            // A unit that takes one session per client turns the new one away (421, or a 530 of
            // too many clients) while it still ends the STOR of the one dropped; such a unit takes
            // a session of ours only once the dropped one, its STOR with it, has ended. Anything
            // else unanswered is no unit to wait for.
            if (_judge.turnedAway()) {
                ended = true;
                continue;
            }
            break;
        }
        reply = asked.reply;
        replyLine = asked.line;
        UnitFileJudgement::Said const& said = asked.said;
        // While the unit may still write the STOR, no answer proves it gone: a unit that writes to
        // a temporary of its own puts the file under the name only as the STOR ends, and one that
        // writes in place may still grow it. The record stays for the next start.
        if (!ended && said.holds != Holds::Yes) break;
        if (ended && said.holds == Holds::Yes) size = said.size;
        removal = deleteOutcome(reply, replyLine, said);
        // A refused delete and no answer about the file: nothing more can be learnt now.
        if (removal != Removal::Kept || said.holds != Holds::Yes) break;
        // The file is still there. A passing reply may pass, and so may a 250 of a server that puts
        // the file back as it ends writing it.
        if (++deletesOfAFileThere >= kMostDeletesOfAFileThere) break;
    }
    settle(record, removal, size, reply, replyLine, folder, name);
    return removal;
}

std::string UnitCleanup::refusedBeforeData(std::string const& folder, std::string const& name,
                                           Clock::time_point deadline) {
    // Some servers make (and empty) the file before they refuse its data connection; others leave
    // it as it was. Only its size is asked: no byte of ours can be there, so nothing is compared.
    UnitFileJudgement::Said const said = _judge.presence(folder, name, deadline);
    if (said.holds != Holds::Yes || said.size != 0) return {};
    Judged judged;
    judged.whose = Whose::NotOurs;
    judged.size = 0;
    std::string const kept = keptText(name, judged);
    diag::infof("The unit at %s:%ld: %s%s, refused before its data: %s\n", PeerText::escaped(_host).c_str(),
                _port > 0 ? _port : 21L, PeerText::escaped(folder).c_str(), PeerText::escaped(name).c_str(),
                kept.c_str());
    return kept;
}

UnitFileJudgement::Said UnitCleanup::afterDelete(std::string const& folder, std::string const& name, long reply,
                                                 std::string const& replyLine,
                                                 UnitFileJudgement::FolderView const* before,
                                                 Clock::time_point deadline) {
    UnitFileJudgement::Said said = _judge.presence(folder, name, deadline, before);
    // A refused delete, yet SIZE says the file is absent: a unit may refuse SIZE for a file it
    // holds, and a listing that shows it outweighs that refusal.
    if (said.holds == Holds::No && unitreplies::meaningOf(reply, replyLine) != Meaning::Positive) {
        UnitFileJudgement::Said const listed = _judge.listed(folder, name, deadline, before);
        if (listed.holds == Holds::Yes) said = listed;
    }
    return said;
}

UnitCleanup::Removal UnitCleanup::deleteOutcome(long reply, std::string const& line,
                                                UnitFileJudgement::Said const& after) {
    Meaning const meaning = unitreplies::meaningOf(reply, line);
    if (after.holds == Holds::No || (after.holds == Holds::Unknown && meaning == Meaning::Positive))
        return Removal::Gone;
    // The file still there: a refusal is the unit's word for good; a passing one ("550 File busy.")
    // may pass.
    if (after.holds == Holds::Yes && (meaning == Meaning::Refused || meaning == Meaning::LacksCommand))
        return Removal::RefusedForGood;
    return Removal::Kept;
}

void UnitCleanup::settle(UnitUploadRecords::Record* record, Removal removal, long long size, long reply,
                         std::string const& replyLine, std::string const& folder, std::string const& name) {
    switch (removal) {
        case Removal::Gone:
        case Removal::Whole:
        case Removal::Spared:
            // Gone, the upload whole, or not ours: nothing of ours is left to ask after.
            if (record) record->gone();
            return;
        case Removal::RefusedForGood: {
            // Said once, with the upload's failure and on the screen, and not asked again at every
            // start: the unit will not remove it.
            std::string const why = replyText(reply, replyLine);
            diag::errorf("The unit at %s:%ld will not delete %s%s: %s\n", PeerText::escaped(_host).c_str(),
                         _port > 0 ? _port : 21L, PeerText::escaped(folder).c_str(),
                         PeerText::escaped(name).c_str(), why.c_str());
            _refusalSaid = "the unit will not delete " + PeerText::escaped(folder + name) +
                           (_wholeCopy ? ", a whole copy of what was sent" : "") + ": " + why;
            UnitNotices::post({_wholeCopy ? UnitNotices::kWholeCopyKeptText : UnitNotices::kNotDeletedText,
                               _refusalSaid});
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
    Clock::time_point const deadline = TransferLimits::commandDeadlineFromNow();
    std::map<std::string, std::vector<UnitUploadRecords::Record*>> byFolder;
    for (auto const& leftover : leftovers) byFolder[leftover->unitFolder()].push_back(leftover.get());
    bool reached = false;
    std::vector<std::string> dropped;
    std::vector<std::string> busyDropped;
    for (auto const& [folder, records] : byFolder) {
        if (TransferLimits::secondsUntil(deadline) <= 0 || cancelled()) break;
        // The unit's SIZE speaks for absence once it answered 213 for a file it holds: a regular
        // file its listing shows is asked first where that is not known yet.
        std::vector<std::string> names;
        if (!UnitAbilities::of(_host, _port).sizeAnswers) {
            UnitFileJudgement::FolderView const& view = _judge.listings(folder, deadline);
            reached = reached || view.answered;
            if (view.folderGone) {
                // The folder is gone, and every file of ours it held with it.
                for (UnitUploadRecords::Record* record : records) record->gone();
                continue;
            }
            names = probeNames(view, records);
        }
        size_t const probes = names.size();
        for (UnitUploadRecords::Record* record : records) names.push_back(record->name());
        std::vector<UnitFileJudgement::Said> said = _judge.sizes(folder, names, deadline);
        said.erase(said.begin(), said.begin() + static_cast<std::ptrdiff_t>(probes));
        // Where the name says nothing, or SIZE says it is absent, the folder's listing: asked once
        // for all of them, and read again once every shown dot-name of ours has taught which forms
        // show dot-names. One that shows the file outweighs a refused SIZE.
        std::vector<UnitFileJudgement::Said> listedFirst(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            if (said[i].holds != Holds::Yes && (said[i].answered || TransferLimits::secondsUntil(deadline) > 0))
                listedFirst[i] = _judge.listed(folder, records[i]->name(), deadline);
        for (size_t i = 0; i < records.size(); ++i) {
            if (said[i].holds == Holds::Yes || (!said[i].answered && TransferLimits::secondsUntil(deadline) <= 0)) continue;
            UnitFileJudgement::Said listed = listedFirst[i].holds == Holds::Unknown
                                                 ? _judge.listed(folder, records[i]->name(), deadline)
                                                 : listedFirst[i];
            listed.answered = listed.answered || said[i].answered;
            if (listed.holds == Holds::Yes || (said[i].holds == Holds::Unknown && listed.holds == Holds::No))
                said[i] = listed;
            else if (said[i].holds == Holds::Unknown)
                said[i].answered = listed.answered;
        }
        std::vector<UnitUploadRecords::Record*> doomed;
        std::vector<std::pair<UnitUploadRecords::Record*, std::string>> undecidedHere;
        // Names of the target's own that hold the start of what was sent: asked again together.
        struct Start {
            UnitUploadRecords::Record* record;
            UnitFileJudgement::Sent sent;
            int descriptor;
            Judged judged;
        };
        std::vector<Start> starts;
        for (size_t i = 0; i < records.size(); ++i) {
            UnitUploadRecords::Record* record = records[i];
            UnitFileJudgement::Said const& answer = said[i];
            reached = reached || answer.answered;
            // Asked only in part (the bound, a cancel): the next start asks again.
            if (!answer.answered && TransferLimits::secondsUntil(deadline) <= 0) continue;
            // Not there: no upload holds this record, so the STOR that wrote it ended with the run
            // or session that wrote it, long before this start.
            if (answer.holds == Holds::No) {
                record->gone();
                continue;
            }
            // A temporary name is ours whatever it holds: deleted even where no answer shows it.
            if (record->temporary()) {
                doomed.push_back(record);
                continue;
            }
            if (answer.holds == Holds::Unknown) {
                if (answer.answered) undecidedHere.emplace_back(record, std::string());
                continue;
            }
            Start start{record, {}, -1, {}};
            UnitFileJudgement::Sent const* sent = sentOf(*record, start.sent, start.descriptor) ? &start.sent : nullptr;
            start.judged = judgeBytes(folder, record->name(), sent, answer.size, deadline, false);
            if (start.judged.whose == Whose::Ours) {
                starts.push_back(start);
                continue;
            }
            if (start.descriptor >= 0) ::close(start.descriptor);
            judgedAtStart(*record, start.judged, undecidedHere);
        }
        for (Start& start : starts) {
            askAgain(folder, start.record->name(), &start.sent, start.judged, deadline);
            if (start.descriptor >= 0) ::close(start.descriptor);
            if (start.judged.whose != Whose::Ours) {
                judgedAtStart(*start.record, start.judged, undecidedHere);
                continue;
            }
            // The start of what was sent, not growing, yet an earlier run's upload: ours only if
            // the unit wrote it while that upload could have.
            When const when = writtenWhileOurs(*start.record, deadline);
            if (when == When::Ours) {
                doomed.push_back(start.record);
            } else if (when == When::After) {
                start.record->gone();
            } else if (when == When::Unsaid) {
                cannotSayWhen(*start.record, start.judged.size);
            }
        }
        if (!doomed.empty() && TransferLimits::secondsUntil(deadline) > 0) {
            UnitFileJudgement::FolderView const* kept = _judge.keptListings(folder);
            UnitFileJudgement::FolderView const before = kept ? *kept : UnitFileJudgement::FolderView{};
            std::vector<std::string> deletes;
            for (UnitUploadRecords::Record* record : doomed) deletes.push_back("DELE " + record->name());
            std::vector<long> replies;
            std::vector<std::string> lines;
            std::string failure;
            long status = 0;
            _judge.runCommands(folder, deletes, deadline, replies, failure, status, &lines);
            std::vector<std::string> doomedNames;
            for (UnitUploadRecords::Record* record : doomed) doomedNames.push_back(record->name());
            std::vector<UnitFileJudgement::Said> after = _judge.sizes(folder, doomedNames, deadline);
            _judge.forgetListings(folder);
            for (size_t i = 0; i < doomed.size(); ++i) {
                UnitUploadRecords::Record* record = doomed[i];
                long const reply = replies[i];
                if (reply == 0) continue;
                // Each delete is read by its own reply: one folder's deletes may be refused apart.
                std::string const& line = lines[i];
                UnitFileJudgement::Said answer = after[i];
                Meaning const meaning = unitreplies::meaningOf(reply, line);
                if (answer.holds == Holds::Unknown ||
                    (answer.holds == Holds::No && meaning != Meaning::Positive)) {
                    UnitFileJudgement::Said listed =
                        _judge.listed(folder, record->name(), deadline, kept ? &before : nullptr);
                    listed.answered = listed.answered || answer.answered;
                    if (listed.holds == Holds::Yes || answer.holds == Holds::Unknown) answer = listed;
                }
                Removal const removal = deleteOutcome(reply, line, answer);
                if (removal == Removal::Kept) {
                    if (!answer.answered) continue;
                    // Under the target's own name, a size of the whole or more is no cut of ours.
                    if (!record->temporary() && answer.holds == Holds::Yes &&
                        answer.size >= record->wholeSize()) {
                        record->gone();
                        continue;
                    }
                    std::string busy;
                    if (meaning == Meaning::Passing) {
                        busy = "the unit refused to delete " + PeerText::escaped(folder + record->name()) +
                               ", busy: " + replyText(reply, line);
                        diag::infof("At %s:%ld, %s; asked again at the next start\n",
                                    PeerText::escaped(_host).c_str(), _port > 0 ? _port : 21L, busy.c_str());
                    }
                    undecidedHere.emplace_back(record, busy);
                    continue;
                }
                settle(record, removal, -1, reply, line, folder, record->name());
            }
        }
        for (auto const& [record, busy] : undecidedHere) undecided(*record, busy, dropped, busyDropped);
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
    if (!busyDropped.empty()) {
        UnitNotices::post({UnitNotices::kNotDeletedText,
                           busyDropped.front() + (busyDropped.size() > 1
                                                      ? " (and " + std::to_string(busyDropped.size() - 1) +
                                                            " more)"
                                                      : "")});
    }
    return reached;
}

UnitCleanup::When UnitCleanup::writtenWhileOurs(UnitUploadRecords::Record const& record,
                                                Clock::time_point deadline) {
    UnitUploadRecords::UnitTime const& ran = record.unitTime();
    if (ran.seconds < 0) return When::Unsaid;
    // The last moment the upload may have written: its last time seen running, and what a killed
    // upload's last data and the next look at it (a second apart) may add.
    long long const end = ran.seconds + (ran.aliveMs + 999) / 1000 + kLateSeconds;
    UnitFileJudgement::Written const written =
        _judge.writtenAt(record.unitFolder(), record.name(), deadline, end);
    if (written.seconds < 0)
        return TransferLimits::secondsUntil(deadline) <= 0 ? When::Stopped : When::Unsaid;
    if (written.seconds >= end) {
        diag::infof("The unit at %s:%ld wrote %s%s after our upload to it ended: not ours\n",
                    PeerText::escaped(_host).c_str(), _port > 0 ? _port : 21L,
                    PeerText::escaped(record.unitFolder()).c_str(), PeerText::escaped(record.name()).c_str());
        return When::After;
    }
    // A listing's date (a minute, in the unit's own zone) never proves a file written in time.
    return written.byListing ? When::Unsaid : When::Ours;
}

void UnitCleanup::cannotSayWhen(UnitUploadRecords::Record& record, long long size) {
    std::string const cause = "the unit cannot say whether it wrote " +
                              PeerText::escaped(record.unitFolder() + record.name()) +
                              (size >= 0 ? " (" + bytesText(size) + ")" : std::string()) +
                              " while our upload to it ran: it may keep a cut upload";
    diag::errorf("The unit at %s:%ld: %s\n", PeerText::escaped(_host).c_str(), _port > 0 ? _port : 21L,
                 cause.c_str());
    UnitNotices::post({UnitNotices::kUndecidedText, cause});
    // Kept, and asked again at the next start; said at each, and no more asked after the last.
    if (record.countStart() >= kUndecidedStarts) record.gone();
}

std::vector<std::string> UnitCleanup::probeNames(UnitFileJudgement::FolderView const& view,
                                                 std::vector<UnitUploadRecords::Record*> const& records) {
    auto usable = [&](std::string const& name) {
        if (name.empty() || name[0] == '.') return false;
        for (UnitUploadRecords::Record const* record : records)
            if (record->name() == name) return false;
        return true;
    };
    // A long listing tells a regular file (a size) from a folder, whose SIZE a unit refuses.
    for (char const* form : {"LIST -a", "LIST"}) {
        UnitFileJudgement::Listing const* listing = view.form(form);
        if (!listing || !listing->came) continue;
        for (unitftp::Entry const& entry : unitftp::readListing(listing->text, unitftp::Form::LongListing).entries)
            if (entry.size >= 0 && usable(entry.name)) return {entry.name};
    }
    // A name list alone tells no folder from a file: a few of its names, one of which may be a file.
    std::vector<std::string> names;
    if (UnitFileJudgement::Listing const* nameList = view.form("NLST"))
        for (std::string const& listed : unitftp::namesOf(nameList->text))
            if (usable(listed) && names.size() < kNameListProbes) names.push_back(listed);
    return names;
}

void UnitCleanup::judgedAtStart(UnitUploadRecords::Record& record, Judged const& judged,
                                std::vector<std::pair<UnitUploadRecords::Record*, std::string>>& undecidedHere) {
    switch (judged.whose) {
        case Whose::Ours:
            return;
        case Whose::Stopped:
            // Cut by the bound or a cancel: the next start asks again, and this one does not count.
            return;
        case Whose::Unknown:
            undecidedHere.emplace_back(&record, std::string());
            return;
        case Whose::Unreadable: {
            // A file that may be a cut of ours, spared: said, never dropped unsaid.
            std::string const cause = "the unit keeps " + PeerText::escaped(record.unitFolder() + record.name()) +
                                      (judged.size >= 0 ? " (" + bytesText(judged.size) + ")" : std::string()) +
                                      ", which may be a cut upload: " + judged.why;
            diag::errorf("The unit at %s:%ld: %s\n", PeerText::escaped(_host).c_str(), _port > 0 ? _port : 21L,
                         cause.c_str());
            UnitNotices::post({UnitNotices::kUndecidedText, cause});
            record.gone();
            return;
        }
        case Whose::Whole:
        case Whose::NotOurs:
        case Whose::Growing:
        case Whose::Gone:
            // Ours whole (the target's file now), another's file or upload, or gone: spared, and
            // no longer ours to ask after.
            record.gone();
            return;
    }
}

void UnitCleanup::undecided(UnitUploadRecords::Record& record, std::string const& busy,
                            std::vector<std::string>& dropped, std::vector<std::string>& busyDropped) {
    if (record.countStart() < kUndecidedStarts) return;
    // Nothing the unit says decides it: kept for ever, it would cost every start its questions.
    diag::infof("%s of the unit at %s:%ld decides %s%s: its record is dropped\n",
                busy.empty() ? "No answer" : "No start but a busy refusal", PeerText::escaped(_host).c_str(),
                _port > 0 ? _port : 21L, PeerText::escaped(record.unitFolder()).c_str(),
                PeerText::escaped(record.name()).c_str());
    if (busy.empty()) {
        dropped.push_back(record.unitFolder() + record.name());
    } else {
        busyDropped.push_back(busy);
    }
    record.gone();
}

// --- Whose a file is ---

bool UnitCleanup::sentOf(UnitUploadRecords::Record const& record, UnitFileJudgement::Sent& sent, int& descriptor) {
    UnitUploadRecords::Proof const& proof = record.proof();
    sent = {};
    sent.size = static_cast<unsigned long long>(record.wholeSize());
    descriptor = -1;
    if (!proof.bytes.empty()) {
        sent.bytes = reinterpret_cast<unsigned char const*>(proof.bytes.data());
        return true;
    }
    // No proof, or a local file changed since: every byte cannot be compared.
    descriptor = record.openSource();
    if (descriptor < 0) return false;
    sent.descriptor = descriptor;
    sent.offset = proof.sourceOffset;
    return true;
}

UnitCleanup::Judged UnitCleanup::judgeBytes(std::string const& folder, std::string const& name,
                                            UnitFileJudgement::Sent const* sent, long long sizeSaid,
                                            Clock::time_point deadline, bool again) {
    Judged judged;
    judged.size = sizeSaid;
    if (!sent || sent->size == 0) {
        judged.whose = Whose::Unreadable;
        judged.why = "what was sent was not kept to compare it with";
        return judged;
    }
    // A cancel lets the questions go on within their bound: what a cancel leaves to do.
    if (TransferLimits::secondsUntil(deadline) <= 0) {
        judged.whose = Whose::Stopped;
        return judged;
    }
    UnitFileJudgement::Compared const compared = _judge.compare(folder, name, *sent, deadline);
    switch (compared.bytes) {
        case UnitFileJudgement::Bytes::Same:
            judged.whose = Whose::Whole;
            judged.size = static_cast<long long>(compared.received);
            return judged;
        case UnitFileJudgement::Bytes::Other:
            judged.whose = Whose::NotOurs;
            return judged;
        case UnitFileJudgement::Bytes::StartOnly:
            break;
        case UnitFileJudgement::Bytes::Unknown:
            if (compared.refused) {
                // A unit that refuses to send it never proves it ours.
                judged.whose = Whose::Unreadable;
                judged.why = compared.why;
            } else {
                judged.whose = TransferLimits::secondsUntil(deadline) <= 0 ? Whose::Stopped : Whose::Unknown;
            }
            return judged;
    }
    judged.received = compared.received;
    judged.readAt = Clock::now();
    if (compared.received == 0) {
        // Nothing is the start of anything: an empty file proves nothing ours.
        judged.whose = Whose::NotOurs;
        judged.size = 0;
        return judged;
    }
    long long const received = static_cast<long long>(compared.received);
    if (sizeSaid >= 0 && sizeSaid != received) {
        // Another size a moment before: written meanwhile (smaller then), or changed.
        judged.whose = sizeSaid < received ? Whose::Growing : Whose::NotOurs;
        judged.size = std::max(sizeSaid, received);
        return judged;
    }
    judged.whose = Whose::Ours;
    judged.size = received;
    if (again) askAgain(folder, name, sent, judged, deadline);
    return judged;
}

void UnitCleanup::askAgain(std::string const& folder, std::string const& name, UnitFileJudgement::Sent const* sent,
                           Judged& judged, Clock::time_point deadline) {
    Clock::time_point const at = judged.readAt + kGrowthPause;
    if (at >= deadline) {
        judged.whose = Whose::Stopped;
        return;
    }
    // The window keeps drawing while the unit is given time to grow the file.
    _judge.waitUntil(at);
    long long const received = static_cast<long long>(judged.received);
    long long now = -1;
    // One session: the size where this unit's SIZE answers, else the bytes read once more.
    if (UnitAbilities::of(_host, _port).sizeAnswers) {
        UnitFileJudgement::Said const again = _judge.size(folder, name, deadline);
        if (again.holds == Holds::No) {
            judged.whose = Whose::Gone;
            return;
        }
        if (again.holds == Holds::Yes) now = again.size;
    }
    if (now < 0 && sent) {
        // No size from this unit: the bytes are read once more.
        UnitFileJudgement::Compared const compared = _judge.compare(folder, name, *sent, deadline);
        if (compared.bytes == UnitFileJudgement::Bytes::StartOnly ||
            compared.bytes == UnitFileJudgement::Bytes::Same) {
            now = static_cast<long long>(compared.received);
        } else if (compared.bytes == UnitFileJudgement::Bytes::Other) {
            judged.whose = Whose::NotOurs;
            return;
        }
    }
    if (now < 0) {
        judged.whose = TransferLimits::secondsUntil(deadline) <= 0 ? Whose::Stopped : Whose::Unknown;
        return;
    }
    if (now == received) return;  // still the start of what was sent: ours
    judged.whose = now > received ? Whose::Growing : Whose::NotOurs;
    judged.size = now;
}

std::string UnitCleanup::keptText(std::string const& name, Judged const& judged) const {
    std::string const shown = PeerText::escaped(name);
    std::string const sized = judged.size >= 0 ? " (" + bytesText(judged.size) + ")" : std::string();
    switch (judged.whose) {
        case Whose::Growing:
            return "the unit kept " + shown + ": another upload to it is under way" +
                   (judged.size >= 0 ? " (" + bytesText(judged.size) + " so far)" : std::string());
        case Whose::Unreadable:
            return "the unit kept " + shown + sized + ", which cannot be compared with what was sent: " +
                   judged.why;
        default:
            // An empty file may be this upload's own, cut before a byte arrived: no "earlier" then.
            if (judged.size == 0) return "the unit kept " + shown + " empty (0 bytes)";
            return "the unit kept its earlier " + shown + sized;
    }
}

std::string UnitCleanup::leftSaid(Removal removal, std::string const& folder, std::string const& name) const {
    std::string const shown = PeerText::escaped(folder + name);
    switch (removal) {
        case Removal::Spared:
            return _sparedSaid;
        case Removal::RefusedForGood:
            return _refusalSaid;
        case Removal::Kept:
        case Removal::Gone:
            // A temporary name changes nothing the user sees: one left stays on record for a later
            // start to remove.
            if (UnitUploadRecords::isTemporaryName(name)) return {};
            // The bound, a busy unit or a cancel ended the removal before the unit proved anything;
            // or the target's name is left empty where an earlier file may have been.
            return removal == Removal::Kept ? "the unit may still hold part of the upload (" + shown + ")"
                                            : "the unit now holds no " + shown;
        case Removal::Whole:
            break;
    }
    return {};
}

UnitCleanup::DeleteAsked UnitCleanup::deleteAndAsk(std::string const& folder, std::string const& name,
                                                   Clock::time_point deadline) {
    DeleteAsked asked;
    // A listing that showed the name before the delete speaks for it after.
    UnitFileJudgement::FolderView const* kept = _judge.keptListings(folder);
    UnitFileJudgement::FolderView const before = kept ? *kept : UnitFileJudgement::FolderView{};
    std::vector<long> replies;
    long status = 0;
    _judge.runCommands(folder, {"DELE " + name}, deadline, replies, asked.failure, status);
    if (replies[0] == 0) return asked;
    asked.reply = replies[0];
    asked.line = _judge.lastRefusalLine();
    _judge.forgetListings(folder);
    asked.said = afterDelete(folder, name, asked.reply, asked.line, kept ? &before : nullptr, deadline);
    return asked;
}

UnitCleanup::Removal UnitCleanup::removeJudged(std::string const& folder, std::string const& name,
                                               Clock::time_point deadline, std::string& why) {
    why.clear();
    // Its answers speak where they were seen to show the file first (a SIZE of it, a listing that
    // shows it): the name itself is asked before the delete.
    if (_judge.size(folder, name, deadline).holds != Holds::Yes) _judge.listings(folder, deadline);
    Removal removal = Removal::Kept;
    for (int deletes = 0; deletes < kMostDeletesOfAFileThere;) {
        if (deletes > 0 && !pauseBeforeAgain(_judge, deadline)) break;
        DeleteAsked const asked = deleteAndAsk(folder, name, deadline);
        if (asked.reply == 0) {
            // A unit busy with another session of ours takes this one a little later.
            if (_judge.turnedAway() && pauseBeforeAgain(_judge, deadline)) continue;
            why = asked.failure.empty() ? "the unit did not answer the delete" : asked.failure;
            break;
        }
        ++deletes;
        long const reply = asked.reply;
        std::string const& line = asked.line;
        UnitFileJudgement::Said const& said = asked.said;
        removal = deleteOutcome(reply, line, said);
        if (removal == Removal::RefusedForGood) {
            why = "the unit answered " + replyText(reply, line);
        } else if (removal == Removal::Kept) {
            bool const refused = unitreplies::meaningOf(reply, line) != Meaning::Positive;
            why = said.holds == Holds::Yes ? (refused ? "the unit answered " + replyText(reply, line)
                                                      : std::string("it is still there"))
                                           : "the unit does not say whether it is gone" +
                                                 (said.why.empty() ? std::string() : ": " + said.why);
        }
        // The file still there after a passing reply (or a 2xx of a server that puts it back as it
        // ends writing it) is asked again; anything else is the answer.
        if (removal != Removal::Kept || said.holds != Holds::Yes) break;
    }
    return removal;
}
