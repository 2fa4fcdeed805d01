#include "transfer/UnitUpload.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitCleanup.h"
#include "transfer/UnitFileJudgement.h"
#include "transfer/UnitFtp.h"
#include "transfer/UnitReplies.h"

// In the order it goes: the unit's preparation; the upload under a temporary name, renamed when
// whole, or under the target's own name, each sending saying what it left on the unit; once more
// under its own name when the unit refused the other way; then what a sending left is settled by
// what the unit says of that name.

namespace {

using Clock = std::chrono::steady_clock;
using Outcome = CurlTransfer::Outcome;

UnitFileJudgement::Sent sentOf(CurlTransfer const& transfer) {
    UnitFileJudgement::Sent what;
    what.bytes = transfer.sendBytes();
    what.descriptor = transfer.sendFileStream() ? ::fileno(transfer.sendFileStream()) : -1;
    what.offset = transfer.sendFileStart();
    what.size = transfer.sendSize();
    return what;
}

}  // namespace

UnitUpload::UnitUpload(CurlTransfer& transfer) : _transfer(transfer) {}

Outcome UnitUpload::perform() {
    _removalCancelled = false;
    _holdsAll = false;
    _storeName.clear();
    _keptOnUnit.clear();
    _cancelledAt = {};
    CurlTransfer& t = _transfer;
    if (t.peer() != CurlTransfer::Peer::Unit || t.unitHost().empty()) return t.perform();
    if (!t.uploading()) {
        if (!t.ready()) return t.outcome();
        if (!prepareUnit(false)) return t.outcome();
        return t.perform();
    }
    if (t.unitName().empty()) return t.perform();
    performUpload();
    return t.outcome();
}

// --- Before the first transfer to a unit ---

bool UnitUpload::prepareUnit(bool upload) {
    CurlTransfer& t = _transfer;
    UnitAbilities::Known const known = UnitAbilities::of(t.unitHost(), t.unitPort());
    _renames = known.uploads != UnitAbilities::Uploads::OwnName &&
               known.noTemporaries.count(t.unitFolder()) == 0;
    bool const ask = upload && known.uploads == UnitAbilities::Uploads::Unknown;
    UnitCleanup cleanup(t.handle(), t.unitHost(), t.unitPort(), stillWanted());
    // A unit that answered is swept for this process, whatever it let us do: its records wait for
    // the next start rather than cost every transfer a try. One that did not answer is swept at the
    // next transfer to it.
    if (!known.swept && cleanup.sweep()) UnitAbilities::markSwept(t.unitHost(), t.unitPort());
    if (!ask) return !cancelledMeanwhile();
    // The question, RNFR of a name that is not there: a unit that renames answers that there is no
    // such file; one that cannot says it has no such command.
    std::vector<long> replies;
    std::string failure;
    long status = 0;
    Outcome const ran = cleanup.judgement().runCommands(
        "", {"RNFR " + t.unitFolder() + UnitUploadRecords::newTemporaryName()},
        TransferLimits::commandDeadlineFromNow(), replies, failure, status);
    bool const answered = replies[0] != 0;
    if (answered) {
        bool const renames = !unitftp::lacksCommand(replies[0]);
        _renames = _renames && renames;
        UnitAbilities::learnUploads(t.unitHost(), t.unitPort(),
                                    renames ? UnitAbilities::Uploads::Renamed : UnitAbilities::Uploads::OwnName);
    }
    if (cancelledMeanwhile()) return false;
    // A unit that could not be asked would not take the upload either: that failure is the
    // upload's. One that was asked and said nothing to it gets a temporary name, this time.
    if (!answered && ran != Outcome::Done) {
        t.settle(ran, failure);
        return false;
    }
    return true;
}

bool UnitUpload::cancelledMeanwhile() {
    if (!_removalCancelled) return false;
    _transfer.settle(Outcome::Cancelled, "cancelled");
    return true;
}

// --- The upload ---

void UnitUpload::performUpload() {
    CurlTransfer& t = _transfer;
    if (!t.ready()) return;
    if (!prepareUnit(true)) return;
    if (_renames) {
        Cut cut;
        Sent const sent = settleCut(sendOnce(true, cut), cut);
        if (sent != Sent::WayRefused && sent != Sent::RenameRefused) return;
        // The unit takes no temporary name or no rename (or none onto this target), though it may
        // take the file under its own name: that is the way every unit takes it, so the upload goes
        // once more that way.
        diag::infof("The unit at %s refused %s (%s); it goes under its own name\n", where().c_str(),
                    sent == Sent::WayRefused ? "the upload's temporary name or its rename"
                                             : "the rename onto this file",
                    PeerText::escaped(t.failureText()).c_str());
        _renamesRefused = sent == Sent::WayRefused;
    }
    Cut cut;
    settleCut(sendOnce(false, cut), cut);
}

UnitUpload::Sent UnitUpload::sendOnce(bool temporary, Cut& cut) {
    CurlTransfer& t = _transfer;
    std::string const name = temporary ? UnitUploadRecords::newTemporaryName() : t.unitName();
    _storeName = name;
    _ownNameRecord.reset();
    _ownNameProof = {};
    std::unique_ptr<UnitUploadRecords::Record> record;
    // A temporary name is recorded before it reaches the unit: a run killed from here on leaves the
    // record. A name of the target's own is recorded once the unit takes the STOR, with what proves
    // the unit's file ours, made before a byte goes.
    if (temporary) {
        record = UnitUploadRecords::begin(t.unitHost(), t.unitPort(), t.unitFolder(), name, -1);
    } else if (t.sendBytes()) {
        _ownNameProof = UnitUploadRecords::proofOfBytes(t.sendBytes(), static_cast<size_t>(t.sendSize()));
    } else if (t.sendFileStream()) {
        _ownNameProof = UnitUploadRecords::proofOfFile(::fileno(t.sendFileStream()), t.sendFileStart(),
                                                       static_cast<long long>(t.sendSize()));
    }
    t.onStoreBegan([this, temporary] {
        if (!temporary) recordOwnNameUpload();
    });
    // The rename runs in the target's folder, where the upload left the connection.
    std::vector<std::string> rename;
    if (temporary) rename = {"RNFR " + name, "RNTO " + t.unitName()};
    t.sendUnder(name, rename);
    t.onStoreBegan({});
    _storeWatch.reset();
    if (t.cancelled()) _cancelledAt = t.cancelledAt();
    if (!temporary) {
        record = std::move(_ownNameRecord);
        // The unit took its own name's STOR: a unit that refused the other way takes uploads so.
        if (_renamesRefused && (t.storeBegan() || t.succeeded()))
            UnitAbilities::learnUploads(t.unitHost(), t.unitPort(), UnitAbilities::Uploads::OwnName);
    }
    if (t.succeeded()) {
        if (record) record->gone();
        _holdsAll = true;
        return Sent::Done;
    }
    using unitreplies::Step;
    using unitreplies::Way;
    long const storeReply = t.replyTo("STOR ");
    bool const storeRefused = !t.storeBegan() && storeReply >= 400;
    if (storeRefused || !t.storeSent()) {
        Sent const way = temporary && !t.cancelled() &&
                                 unitreplies::wayAfter(Step::StoreTemporary, storeReply, t.lastRefusalLine()) ==
                                     Way::Refused
                             ? Sent::WayRefused
                             : Sent::Failed;
        // A refusal of the name or of the moment leaves the unit's file as it was. A data
        // connection refused or lost once the unit took the STOR has the unit asked about the name:
        // some servers make (and empty) the file before they refuse the data.
        bool const mayHaveMade = storeRefused && t.peerReached() && (storeReply == 425 || storeReply == 426);
        if (!mayHaveMade) {
            if (record) record->gone();
            return way;
        }
        t.endSessionUnlessSettled();
        if (!record)
            record = UnitUploadRecords::begin(t.unitHost(), t.unitPort(), t.unitFolder(), name,
                                              static_cast<long long>(t.sendSize()), _ownNameProof);
        cut.name = name;
        cut.record = std::move(record);
        cut.storeEnded = true;
        return way;
    }
    // Nothing reached a unit that was never reached.
    if (!t.peerReached()) {
        if (record) record->gone();
        return Sent::Failed;
    }
    cut.name = name;
    cut.record = std::move(record);
    cut.storeEnded = storeReply != 0;
    cut.whole = storeReply >= 200 && storeReply < 300 && t.sent() == t.sendSize();
    if (temporary && !t.cancelled() && renameAnswerLost()) {
        // The session that lost the answer is ended unheard; the unit is asked on one of its own.
        t.dropSession();
        cut.renameAnswerLost = true;
        return Sent::Failed;
    }
    if (temporary && !t.cancelled() && wholeStoreAnswerLost()) {
        t.dropSession();
        cut.storeAnswerLost = true;
        return Sent::Failed;
    }
    Way way = Way::Open;
    if (temporary && storeReply >= 200 && storeReply < 300) {
        long const from = t.replyTo("RNFR ");
        if (from == 350) {
            way = unitreplies::wayAfter(Step::RenameTo, t.replyTo("RNTO "), t.lastRefusalLine());
        } else if (from != 0) {
            way = unitreplies::wayAfter(Step::RenameFrom, from, t.lastRefusalLine());
        }
    }
    t.endSessionUnlessSettled();
    if (way == Way::Open || t.cancelled() || t.outcome() == Outcome::Cancelled) return Sent::Failed;
    return way == Way::Refused ? Sent::WayRefused : Sent::RenameRefused;
}

UnitUpload::Sent UnitUpload::settleCut(Sent sent, Cut& cut) {
    if (cut.name.empty()) return sent;
    CurlTransfer& t = _transfer;
    // Within the bound of a unit delete, counted from the cancel when one ended the upload.
    Clock::time_point const deadline =
        _cancelledAt != Clock::time_point{}
            ? _cancelledAt + (TransferLimits::commandDeadlineFromNow() - Clock::now())
            : TransferLimits::commandDeadlineFromNow();
    UnitCleanup cleanup(t.handle(), t.unitHost(), t.unitPort(), stillWanted());
    if (cut.renameAnswerLost) {
        // What the target holds decides: every byte sent and no more is the upload done, whatever
        // became of the temporary; the start of it, or anything else, is no success.
        if (targetHoldsAll(cleanup, TransferLimits::commandDeadlineFromNow())) {
            // The target's size, which the unit now gives for a file it holds, lets its refusal of
            // SIZE say that the temporary is gone.
            cleanup.judgement().size(t.unitFolder(), t.unitName(), deadline);
            // The temporary, if the rename left it, goes the way of any leftover: removed now where
            // the unit lets us, else by a later start.
            cleanup.removeCut(t.unitFolder(), cut.name, deadline, true, cut.record.get());
            return Sent::Done;
        }
        // Not renamed: the whole temporary is renamed on a session of its own, as after a lost
        // STOR or RNFR answer (unless a cancel came meanwhile).
        cut.storeAnswerLost = !_removalCancelled;
    }
    Clock::time_point removalDeadline = deadline;
    if (cut.storeAnswerLost) {
        if (renameWhole(cleanup, cut, deadline, false)) return Sent::Done;
        // A rename the unit let run to the bound leaves the removal a bound of its own.
        removalDeadline = std::max(deadline, TransferLimits::commandDeadlineFromNow());
    }
    // A cut upload must never pass for the unit's file, nor stay on the unit; what the unit holds
    // under the target's own name is asked before anything there is deleted.
    UnitFileJudgement::Sent what;
    what.bytes = t.sendBytes();
    what.descriptor = t.sendFileStream() ? ::fileno(t.sendFileStream()) : -1;
    what.offset = t.sendFileStart();
    what.size = t.sendSize();
    if (cut.whole && cut.name != t.unitName()) cleanup.removingWholeCopy();
    UnitCleanup::Removal const removal = cleanup.removeCut(t.unitFolder(), cut.name, removalDeadline,
                                                           cut.storeEnded, cut.record.get(), &what);
    if (removal == UnitCleanup::Removal::Whole) {
        // The unit holds every byte sent under that name: under the target's own name the upload
        // is done; a temporary is renamed onto the target.
        if (cut.name == t.unitName()) {
            if (cut.record) cut.record->gone();
            done("the unit holds " + t.unitFolder() + cut.name + " whole");
            return Sent::Done;
        }
        if (renameWhole(cleanup, cut, deadline, true)) return Sent::Done;
    }
    if (removal == UnitCleanup::Removal::Spared) _keptOnUnit = cleanup.sparedSaid();
    if (removal == UnitCleanup::Removal::RefusedForGood) {
        _keptOnUnit = cleanup.refusalSaid();
        // A whole copy the folder will neither rename nor delete: no more temporaries there, so no
        // copy is left beside the target at each upload.
        if (cut.whole && cut.name != t.unitName() && sent == Sent::RenameRefused)
            UnitAbilities::learnNoTemporaries(t.unitHost(), t.unitPort(), t.unitFolder());
    }
    if (cleanup.cancelled() || _removalCancelled) {
        t.settle(Outcome::Cancelled, "cancelled");
        return Sent::Failed;
    }
    return sent;
}

bool UnitUpload::targetHoldsAll(UnitCleanup& cleanup, Clock::time_point deadline) {
    CurlTransfer& t = _transfer;
    long long const sentSoFar = static_cast<long long>(t.sent());
    long long const total = static_cast<long long>(t.sendSize());
    UnitFileJudgement::Compared const target = cleanup.judgement().compare(
        t.unitFolder(), t.unitName(), sentOf(t), deadline, [this, sentSoFar, total](unsigned long long) {
            // The window keeps drawing, and a cancel ends the comparison.
            CurlTransfer::Progress const& progress = _transfer.progress();
            if (progress && !progress(sentSoFar, total)) _removalCancelled = true;
            return !_removalCancelled;
        });
    if (target.bytes != UnitFileJudgement::Bytes::Same || target.received != t.sendSize()) return false;
    done("the unit holds " + t.unitFolder() + t.unitName() + " whole; its answer to the rename was lost");
    return true;
}

bool UnitUpload::renameWhole(UnitCleanup& cleanup, Cut& cut, Clock::time_point deadline, bool knownWhole) {
    CurlTransfer& t = _transfer;
    UnitFileJudgement& judge = cleanup.judgement();
    bool whole = knownWhole;
    if (!whole) {
        // Only this upload writes its temporary name, so what it holds is what was sent: it is whole
        // where it has every byte. Its size says so; a unit that gives none has its bytes compared.
        UnitFileJudgement::Said const said = judge.size(t.unitFolder(), cut.name, deadline);
        whole = said.holds == UnitFileJudgement::Holds::Yes &&
                said.size == static_cast<long long>(t.sendSize());
        if (said.holds == UnitFileJudgement::Holds::Unknown && !judge.cancelled())
            whole = judge.compare(t.unitFolder(), cut.name, sentOf(t), deadline).bytes ==
                    UnitFileJudgement::Bytes::Same;
    }
    if (!whole || judge.cancelled()) return false;
    std::vector<long> replies;
    std::string failure;
    long status = 0;
    judge.runCommands(t.unitFolder(), {"RNFR " + cut.name, "RNTO " + t.unitName()}, deadline, replies, failure,
                      status);
    if (replies.size() != 2 || replies[0] != 350 || replies[1] < 200 || replies[1] >= 300) return false;
    if (cut.record) cut.record->gone();
    done("the unit held " + t.unitFolder() + cut.name + " whole; it was renamed on a new session");
    return true;
}

bool UnitUpload::renameAnswerLost() const {
    CurlTransfer const& t = _transfer;
    long const store = t.replyTo("STOR ");
    bool const renameSent = std::any_of(t.replies().begin(), t.replies().end(), [](auto const& reply) {
        return reply.command.compare(0, 5, "RNTO ") == 0;
    });
    return store >= 200 && store < 300 && t.replyTo("RNFR ") == 350 && renameSent && t.replyTo("RNTO ") == 0 &&
           !t.engineFailed();
}

bool UnitUpload::wholeStoreAnswerLost() const {
    CurlTransfer const& t = _transfer;
    if (!t.storeBegan() || t.sendSize() == 0 || t.sent() != t.sendSize() || t.engineFailed()) return false;
    std::string const lost = t.unansweredCommand();
    long const store = t.replyTo("STOR ");
    return lost == "STOR" || (lost == "RNFR" && store >= 200 && store < 300);
}

void UnitUpload::recordOwnNameUpload() {
    // The unit opened the file for our data: from here on a cut leaves a part of it there.
    // The proof goes to the record whole, not copied inside the library's callback: it is made
    // afresh for each STOR.
    CurlTransfer const& t = _transfer;
    if (_ownNameRecord || t.sendSize() == 0) return;
    _ownNameRecord = UnitUploadRecords::begin(t.unitHost(), t.unitPort(), t.unitFolder(), t.unitName(),
                                              static_cast<long long>(t.sendSize()), std::move(_ownNameProof));
    if (_ownNameRecord)
        _storeWatch = std::make_unique<UnitStoreWatch>(t.unitHost(), t.unitPort(), t.unitFolder(),
                                                       t.unitName(), _ownNameRecord->timeKeeper());
}

std::function<bool()> UnitUpload::stillWanted() {
    // The window keeps drawing through a removal. A cancel asked for meanwhile lets it end within
    // its bound (what a cancel leaves to do), then ends the transfer as cancelled.
    if (!_transfer.progress()) return {};
    long long const sent = static_cast<long long>(_transfer.sent());
    long long const total = static_cast<long long>(_transfer.sendSize());
    return [this, sent, total] {
        bool const wanted = _transfer.progress()(sent, total);
        if (!wanted) _removalCancelled = true;
        return wanted;
    };
}

void UnitUpload::done(std::string const& log) {
    diag::infof("The unit at %s: %s (%s)\n", where().c_str(), PeerText::escaped(log).c_str(),
                PeerText::escaped(_transfer.failureText()).c_str());
    _holdsAll = true;
    _transfer.settle(Outcome::Done, {});
}

std::string UnitUpload::where() const {
    long const port = _transfer.unitPort() > 0 ? _transfer.unitPort() : 21L;
    return PeerText::escaped(_transfer.unitHost()) + ":" + std::to_string(port);
}
