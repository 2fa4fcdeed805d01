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
    _removalRefused = false;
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
    std::vector<std::string> lines;
    std::string failure;
    long status = 0;
    Outcome const ran = cleanup.judgement().runCommands(
        "", {"RNFR " + t.unitFolder() + UnitUploadRecords::newTemporaryName()},
        TransferLimits::commandDeadlineFromNow(), replies, failure, status, &lines);
    bool const answered = unitreplies::meaningOf(replies[0], lines[0]) != unitreplies::Meaning::None;
    if (answered) {
        bool const renames =
            unitreplies::meaningOf(replies[0], lines[0]) != unitreplies::Meaning::LacksCommand;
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
        sendOnce(true, cut);
        Sent const sent = settle(cut);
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
    sendOnce(false, cut);
    settle(cut);
}

void UnitUpload::sendOnce(bool temporary, Cut& cut) {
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
    // The rename is not sent behind the STOR: it waits for the unit's word that it holds the whole.
    t.sendUnder(CurlTransfer::UploadKey(), name, {});
    t.onStoreBegan({});
    _storeWatch.reset();
    if (t.cancelled()) _cancelledAt = t.cancelledAt();
    if (!temporary) {
        record = std::move(_ownNameRecord);
        // The unit took its own name's STOR: a unit that refused the other way takes uploads so.
        if (_renamesRefused && (t.storeBegan() || t.succeeded()))
            UnitAbilities::learnUploads(t.unitHost(), t.unitPort(), UnitAbilities::Uploads::OwnName);
    }
    cut.name = name;
    cut.record = std::move(record);
    cut.stand = standAfterStore(temporary);
    cut.wentOut = t.storeBegan() ? t.sent() : 0;
    // The session that lost an answer is ended unheard; the unit is asked on one of its own.
    if (cut.stand == Stand::StoreAnswerLost) {
        t.dropSession();
    } else if (cut.stand != Stand::Untouched && cut.stand != Stand::Stored) {
        t.endSessionUnlessSettled();
    }
}

UnitUpload::Stand UnitUpload::standAfterStore(bool temporary) const {
    CurlTransfer const& t = _transfer;
    long const store = t.replyTo("STOR ");
    bool const everyByte = t.sent() == t.sendSize();
    if (unitreplies::completed(store) && everyByte && !t.cancelled()) return Stand::Stored;
    if (!t.storeBegan() && unitreplies::negative(store)) {
        // A refusal of the name or of the moment leaves the unit's file as it was; one of the data
        // connection may follow the file's making (and emptying) by the server.
        return t.peerReached() && unitreplies::dataConnectionFailed(store) ? Stand::RefusedBeforeData
                                                                           : Stand::Untouched;
    }
    if (!t.storeSent() || !t.peerReached()) return Stand::Untouched;
    if (temporary && !t.cancelled() && t.storeBegan() && t.sendSize() > 0 && everyByte && !t.engineFailed() &&
        t.unansweredCommand() == "STOR")
        return Stand::StoreAnswerLost;
    return store != 0 ? Stand::Cut : Stand::CutUnheard;
}

UnitUpload::Sent UnitUpload::settle(Cut& cut) {
    CurlTransfer& t = _transfer;
    bool const temporary = cut.name != t.unitName();
    Sent sent = Sent::Failed;
    if (cut.stand == Stand::Untouched || cut.stand == Stand::RefusedBeforeData) {
        // What the refusal says of the way: a temporary name refused as such is.
        long const store = t.replyTo("STOR ");
        if (temporary && !t.cancelled() &&
            unitreplies::wayAfter(unitreplies::Step::StoreTemporary, store, t.lastRefusalLine()) ==
                unitreplies::Way::Refused)
            sent = Sent::WayRefused;
    }
    // Within the bound of a unit delete, counted from the cancel when one ended the upload.
    Clock::time_point const deadline =
        _cancelledAt != Clock::time_point{}
            ? _cancelledAt + (TransferLimits::commandDeadlineFromNow() - Clock::now())
            : TransferLimits::commandDeadlineFromNow();
    UnitCleanup cleanup(t.handle(), t.unitHost(), t.unitPort(), stillWanted());
    // Each row moves the upload on by the unit's answers until it rests; the rows that rest settle
    // what it left.
    for (;;) {
        switch (cut.stand) {
            case Stand::Untouched:
                if (cut.record) cut.record->gone();
                return sent;
            case Stand::Done:
                return Sent::Done;
            case Stand::RefusedBeforeData:
                if (temporary) return removeWhatIsOurs(cleanup, cut, sent, deadline);
                // Not one byte went: nothing under the target's own name is ours, whatever it holds.
                if (cut.record) cut.record->gone();
                _keptOnUnit = cleanup.refusedBeforeData(t.unitFolder(), cut.name, deadline);
                return sent;
            case Stand::Stored:
                checkStored(cleanup, cut, deadline);
                continue;
            case Stand::Whole:
                if (!temporary) {
                    if (cut.record) cut.record->gone();
                    _holdsAll = true;
                    return Sent::Done;
                }
                sent = renameOnto(cut);
                continue;
            case Stand::StoreAnswerLost:
            case Stand::RenameFromLost:
                if (renameWhole(cleanup, cut, deadline)) return Sent::Done;
                // A rename the unit let run to the bound leaves the removal a bound of its own.
                return removeWhatIsOurs(cleanup, cut, sent,
                                        std::max(deadline, TransferLimits::commandDeadlineFromNow()));
            case Stand::RenameAnswerLost:
                // What the target holds decides: every byte sent and no more is the upload done,
                // whatever became of the temporary; the start of it, or anything else, is no success.
                if (targetHoldsAll(cleanup, TransferLimits::commandDeadlineFromNow())) {
                    // The target's size, which the unit now gives for a file it holds, lets its
                    // refusal of SIZE say that the temporary is gone.
                    cleanup.judgement().size(t.unitFolder(), t.unitName(), deadline);
                    // The temporary, if the rename left it, goes the way of any leftover: removed now
                    // where the unit lets us, else by a later start.
                    cleanup.removeCut(t.unitFolder(), cut.name, deadline, true, cut.record.get());
                    return Sent::Done;
                }
                // Not renamed: the whole temporary is renamed on a session of its own, as after a
                // lost STOR or RNFR answer (unless a cancel came meanwhile).
                if (_removalCancelled) return removeWhatIsOurs(cleanup, cut, sent, deadline);
                cut.stand = Stand::RenameFromLost;
                continue;
            case Stand::Short:
            case Stand::NotRenamed:
            case Stand::Cut:
            case Stand::CutUnheard:
                return removeWhatIsOurs(cleanup, cut, sent, deadline);
        }
    }
}

void UnitUpload::checkStored(UnitCleanup& cleanup, Cut& cut, Clock::time_point deadline) {
    CurlTransfer& t = _transfer;
    // The 226 says the data ended, not that the unit kept it: a path that closed the data
    // connection early has the unit store what came. Its size of the name written decides, where
    // it gives one; a unit that gives none is taken at its 226.
    UnitFileJudgement::Said const said = cleanup.judgement().size(t.unitFolder(), cut.name, deadline);
    long long const total = static_cast<long long>(t.sendSize());
    if (said.holds == UnitFileJudgement::Holds::Unknown ||
        (said.holds == UnitFileJudgement::Holds::Yes && said.size == total)) {
        cut.stand = Stand::Whole;
        return;
    }
    cut.held = said.holds == UnitFileJudgement::Holds::Yes ? said.size : 0;
    if (cut.held > total && cut.name == t.unitName()) {
        // More than was sent under the target's own name: another program wrote it as the STOR
        // ended. The STOR stands, but the unit does not say it holds what was sent
        // (unitHoldsAll() stays false), and the caller judges the file by its own proof.
        diag::errorf("The unit at %s answered 226 to %s%s but holds %lld bytes, not the %lld sent\n",
                     where().c_str(), PeerText::escaped(t.unitFolder()).c_str(),
                     PeerText::escaped(cut.name).c_str(), cut.held, total);
        if (cut.record) cut.record->gone();
        cut.stand = Stand::Done;
        return;
    }
    cut.stand = Stand::Short;
    diag::errorf("The unit at %s answered 226 to %s%s but holds %lld of the %lld bytes sent\n",
                 where().c_str(), PeerText::escaped(t.unitFolder()).c_str(),
                 PeerText::escaped(cut.name).c_str(), cut.held, total);
    t.settle(Outcome::Failed, cut.held < total
                                  ? "the unit holds only " + std::to_string(cut.held) + " of the " +
                                        std::to_string(total) + " bytes sent"
                                  : "the unit holds " + std::to_string(cut.held) + " bytes, not the " +
                                        std::to_string(total) + " bytes sent");
}

UnitUpload::Sent UnitUpload::renameOnto(Cut& cut) {
    CurlTransfer& t = _transfer;
    // The rename runs in the target's folder, within the upload's own limits and on the session it
    // left good, the window drawing and a cancel heard as through the upload.
    std::vector<std::string> const commands = {"RNFR " + cut.name, "RNTO " + t.unitName()};
    auto rename = CurlTransfer::unit(t.handle(), t.unitHost(), t.unitPort(), t.unitFolder(), t.limits());
    rename->commandsOnly();
    rename->discardReceived();
    // A refused RNFR ends the pair, and the run says it in the unit's words.
    for (std::string const& command : commands) rename->commandAfter(command);
    if (std::function<bool()> wanted = stillWanted())
        rename->onProgress([wanted](long long, long long) { return wanted(); });
    Outcome const ran = rename->perform();
    // Cut short, the session may still owe a reply: the questions after it must not read it.
    if (ran != Outcome::Done) rename->endSessionUnlessSettled();
    std::vector<long> replies;
    std::vector<std::string> lines;
    for (CurlTransfer::Reply const& answer : rename->answersTo(commands)) {
        replies.push_back(answer.code);
        lines.push_back(answer.line);
    }
    std::string const failure = rename->failureText();
    long const from = replies[0];
    long const to = replies[1];
    using unitreplies::Step;
    using unitreplies::Way;
    // One row for each answer the unit gave the pair.
    if (unitreplies::awaitsNext(from) && unitreplies::completed(to)) {
        if (cut.record) cut.record->gone();
        _holdsAll = true;
        t.settle(Outcome::Done, {});
        cut.stand = Stand::Done;
        return Sent::Done;
    }
    if (!unitreplies::negative(from) && !unitreplies::negative(to)) {
        // An answer lost with its session: the unit is asked what it holds.
        cut.stand = unitreplies::awaitsNext(from) ? Stand::RenameAnswerLost : Stand::RenameFromLost;
        t.settle(ran == Outcome::Done ? Outcome::Failed : ran, failure);
        return Sent::Failed;
    }
    bool const fromRefused = unitreplies::negative(from);
    long const code = fromRefused ? from : to;
    std::string const& line = fromRefused ? lines[0] : lines[1];
    t.settle(ran, failure);
    cut.stand = Stand::NotRenamed;
    Way const way = unitreplies::wayAfter(fromRefused ? Step::RenameFrom : Step::RenameTo, code, line);
    if (way == Way::Refused) return Sent::WayRefused;
    return way == Way::ThisUpload ? Sent::RenameRefused : Sent::Failed;
}

UnitUpload::Sent UnitUpload::removeWhatIsOurs(UnitCleanup& cleanup, Cut& cut, Sent sent,
                                              Clock::time_point deadline) {
    CurlTransfer& t = _transfer;
    // A cut upload must never pass for the unit's file, nor stay on the unit; what the unit holds
    // under the target's own name is asked before anything there is deleted, and is ours only up to
    // what went out.
    UnitFileJudgement::Sent const what = sentOf(t);
    // A temporary the unit answered 226 for, every byte in it, is a whole copy beside the target.
    bool const wholeCopy = cut.stand == Stand::NotRenamed || cut.stand == Stand::RenameFromLost;
    if (wholeCopy) cleanup.removingWholeCopy();
    bool const storeEnded = cut.stand != Stand::CutUnheard && cut.stand != Stand::StoreAnswerLost;
    UnitCleanup::Removal const removal =
        cleanup.removeCut(t.unitFolder(), cut.name, deadline, storeEnded, cut.record.get(), &what,
                          static_cast<long long>(cut.wentOut));
    if (removal == UnitCleanup::Removal::Whole) {
        // The unit holds every byte sent under that name: under the target's own name the upload
        // is done; a temporary is renamed onto the target.
        if (cut.name == t.unitName()) {
            if (cut.record) cut.record->gone();
            done("the unit holds " + t.unitFolder() + cut.name + " whole");
            return Sent::Done;
        }
        if (!wholeCopy && renameWhole(cleanup, cut, deadline)) return Sent::Done;
    }
    _keptOnUnit = cleanup.leftSaid(removal, t.unitFolder(), cut.name);
    if (removal == UnitCleanup::Removal::RefusedForGood) {
        _removalRefused = true;
        // A whole copy the folder will neither rename nor delete: no more temporaries there, so no
        // copy is left beside the target at each upload.
        if (wholeCopy && sent == Sent::RenameRefused)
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

bool UnitUpload::renameWhole(UnitCleanup& cleanup, Cut& cut, Clock::time_point deadline) {
    CurlTransfer& t = _transfer;
    UnitFileJudgement& judge = cleanup.judgement();
    // Only this upload writes its temporary name, so what it holds is what was sent: it is whole
    // where it has every byte. Its size says so; a unit that gives none has its bytes compared.
    UnitFileJudgement::Said const said = judge.size(t.unitFolder(), cut.name, deadline);
    bool whole =
        said.holds == UnitFileJudgement::Holds::Yes && said.size == static_cast<long long>(t.sendSize());
    if (said.holds == UnitFileJudgement::Holds::Unknown && !judge.cancelled())
        whole = judge.compare(t.unitFolder(), cut.name, sentOf(t), deadline).bytes ==
                UnitFileJudgement::Bytes::Same;
    if (!whole || judge.cancelled()) return false;
    std::vector<long> replies;
    std::string failure;
    long status = 0;
    judge.runCommands(t.unitFolder(), {"RNFR " + cut.name, "RNTO " + t.unitName()}, deadline, replies,
                      failure, status);
    if (!unitreplies::awaitsNext(replies[0]) || !unitreplies::completed(replies[1])) return false;
    if (cut.record) cut.record->gone();
    done("the unit held " + t.unitFolder() + cut.name + " whole; it was renamed on a new session");
    return true;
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
