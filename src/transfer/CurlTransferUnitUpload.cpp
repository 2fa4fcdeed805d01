#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "transfer/CurlEngine.h"
#include "transfer/CurlTransfer.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitCleanup.h"
#include "transfer/UnitFileJudgement.h"
#include "transfer/UnitFtp.h"
#include "transfer/UnitReplies.h"
#include "transfer/UnitUploadRecords.h"

// A unit transfer's way, above the engine (CurlTransfer.cpp), in the order it goes: the removal of
// what earlier runs left on the unit and the question whether the unit renames (prepareUnit); the
// upload under a temporary name, renamed when whole, or under the target's own name, each sending
// returning what it left on the unit; once more under its own name when the unit refused the
// temporary name or the rename; then what a sending left is settled: a cut upload removed once the
// unit has ended its STOR, a lost rename's target read back. What the unit holds, and its removal,
// UnitFileJudgement and UnitCleanup judge and do; they ask the unit through the engine alone.

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// --- Running ---

CurlTransfer::Outcome CurlTransfer::perform() {
    startRun();
    if (!checkBeforeRun()) return _outcome;
    if (isUploadToUnit()) {
        performUploadToUnit();
    } else if (prepareUnit(false)) {
        performPlain();
    }
    logFailure();
    return _outcome;
}

// --- The upload ---

void CurlTransfer::performUploadToUnit() {
    if (unitftp::breaksCommand(_unitName) || unitftp::breaksCommand(_unitFolder)) {
        fail(Outcome::Failed, "refused name: " + _unitName);
        return;
    }
    if (!prepareUnit(true)) return;
    if (_renames) {
        Cut cut;
        Sent const sent = settleCut(sendOnce(true, cut), cut);
        if (sent != Sent::WayRefused && sent != Sent::RenameRefused) return;
        // The unit takes no temporary name or no rename (or none onto this target), though it may
        // take the file under its own name: that is the way every unit takes it, so the upload goes
        // once more that way.
        diag::infof("The unit at %s:%ld refused %s (%s); it goes under its own name\n",
                    PeerText::escaped(_unitHost).c_str(), _port > 0 ? _port : 21L,
                    sent == Sent::WayRefused ? "the upload's temporary name or its rename"
                                             : "the rename onto this file",
                    PeerText::escaped(_failureText).c_str());
        if (!rewind()) return;
        _renamesRefused = sent == Sent::WayRefused;
    }
    Cut cut;
    settleCut(sendOnce(false, cut), cut);
}

bool CurlTransfer::rewind() {
    if (_sendFile && ::fseeko(_sendFile, _sendFileStart, SEEK_SET) != 0) {
        fail(Outcome::LocalFile, std::string("cannot read the file again: ") + std::strerror(errno));
        return false;
    }
    _sent = 0;
    _replies.clear();
    _negativeReply.clear();
    _status = 0;
    _storeBegan = false;
    _storeSent = false;
    _endData = false;
    _failureText.clear();
    _outcome = Outcome::Failed;
    return true;
}

CurlTransfer::Sent CurlTransfer::sendOnce(bool temporary, Cut& cut) {
    std::string const name = temporary ? UnitUploadRecords::newTemporaryName() : _unitName;
    _storeName = name;
    _ownNameRecord.reset();
    _ownNameProof = {};
    std::unique_ptr<UnitUploadRecords::Record> record;
    // A temporary name is recorded before it reaches the unit: a run killed from here on leaves the
    // record. A name of the target's own is recorded once the unit takes the STOR (debugCallback),
    // with what proves the unit's file ours, made before a byte goes.
    if (temporary) {
        record = UnitUploadRecords::begin(_unitHost, _port, _unitFolder, name, -1);
    } else if (_sendBytes) {
        _ownNameProof = UnitUploadRecords::proofOfBytes(_sendBytes, static_cast<size_t>(_sendSize));
    } else if (_sendFile) {
        _ownNameProof = UnitUploadRecords::proofOfFile(
            ::fileno(_sendFile), static_cast<long long>(_sendFileStart), static_cast<long long>(_sendSize));
    }
    // The rename runs in the target's folder, where the upload left the connection.
    std::vector<std::string> rename;
    if (temporary) rename = {"RNFR " + name, "RNTO " + _unitName};
    if (!makeCommands(rename)) {
        fail(Outcome::Failed, "a transfer option was refused");
        if (record) record->gone();
        return Sent::Failed;
    }
    CurlEngine::hearClosing(_handle, _port > 0 ? _port : 21L, finalReplyGraceSeconds());
    CURLcode const code = runTransfer(unitftp::urlOf(_unitHost, _port, _unitFolder + name));
    hearCutReply();
    if (!temporary) {
        record = std::move(_ownNameRecord);
        // The unit took its own name's STOR: a unit that refused the other way takes uploads so.
        if (_renamesRefused && (_storeBegan || _outcome == Outcome::Done))
            UnitAbilities::learnUploads(_unitHost, _port, UnitAbilities::Uploads::OwnName);
    }
    if (_outcome == Outcome::Done) {
        if (record) record->gone();
        return Sent::Done;
    }
    using unitreplies::Step;
    using unitreplies::Way;
    long const storeReply = replyTo("STOR ");
    // Refused before a byte went: nothing of it is on the unit, and the unit's file is as it was.
    bool const storeRefused = !_storeBegan && storeReply >= 400;
    if (storeRefused || !_storeSent) {
        if (record) record->gone();
        if (temporary && !_cancelled &&
            unitreplies::wayAfter(Step::StoreTemporary, storeReply, _negativeReply) == Way::Refused)
            return Sent::WayRefused;
        return Sent::Failed;
    }
    // Nothing reached a unit that was never reached.
    if (!peerReached()) {
        if (record) record->gone();
        return Sent::Failed;
    }
    cut.name = name;
    cut.record = std::move(record);
    cut.storeEnded = replyTo("STOR ") != 0;
    if (temporary && !_cancelled && renameAnswerLost()) {
        // The session that lost the answer is ended unheard; the unit is asked on one of its own.
        CurlEngine::drop(_handle, SHUT_RDWR);
        cut.renameAnswerLost = true;
        return Sent::Failed;
    }
    if (temporary && !_cancelled && wholeStoreAnswerLost()) {
        CurlEngine::drop(_handle, SHUT_RDWR);
        cut.storeAnswerLost = true;
        return Sent::Failed;
    }
    Way way = Way::Open;
    if (temporary && storeReply >= 200 && storeReply < 300) {
        long const from = replyTo("RNFR ");
        if (from == 350) {
            way = unitreplies::wayAfter(Step::RenameTo, replyTo("RNTO "), _negativeReply);
        } else if (from != 0) {
            way = unitreplies::wayAfter(Step::RenameFrom, from, _negativeReply);
        }
    }
    endCutSession(code);
    if (way == Way::Open || _cancelled || _outcome == Outcome::Cancelled) return Sent::Failed;
    return way == Way::Refused ? Sent::WayRefused : Sent::RenameRefused;
}

CurlTransfer::Sent CurlTransfer::settleCut(Sent sent, Cut& cut) {
    if (cut.name.empty()) return sent;
    Clock::time_point const now = Clock::now();
    // Within the bound of a unit delete, counted from the cancel when one ended the upload.
    double const bound = TransferLimits::listing().deadlineSeconds;
    Clock::time_point const deadline =
        (_cancelled && _cancelledAt != Clock::time_point{} ? _cancelledAt : now) +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bound));
    UnitCleanup cleanup(_handle, _unitHost, _port, stillWanted());
    if (cut.renameAnswerLost) {
        // What the target holds decides: every byte sent and no more is the upload done, whatever
        // became of the temporary; the start of it, or anything else, is no success.
        UnitFileJudgement::Sent what;
        what.bytes = _sendBytes;
        what.descriptor = _sendFile ? ::fileno(_sendFile) : -1;
        what.offset = static_cast<long long>(_sendFileStart);
        what.size = _sendSize;
        long long const sentSoFar = static_cast<long long>(_sent);
        long long const total = static_cast<long long>(_sendSize);
        UnitFileJudgement::Compared const target = cleanup.judgement().compare(
            _unitFolder, _unitName, what,
            now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bound)),
            [this, sentSoFar, total](unsigned long long) {
                // The window keeps drawing, and a cancel ends the comparison.
                if (_progress && !_progress(sentSoFar, total)) _removalCancelled = true;
                return !_removalCancelled;
            });
        if (target.bytes == UnitFileJudgement::Bytes::Same && target.received == _sendSize) {
            diag::infof("The unit at %s:%ld holds %s%s whole; its answer to the rename was lost (%s)\n",
                        PeerText::escaped(_unitHost).c_str(), _port > 0 ? _port : 21L,
                        PeerText::escaped(_unitFolder).c_str(), PeerText::escaped(_unitName).c_str(),
                        PeerText::escaped(_failureText).c_str());
            _outcome = Outcome::Done;
            _failureText.clear();
            // The target's size, which the unit now gives for a file it holds, lets its refusal of
            // SIZE say that the temporary is gone.
            cleanup.judgement().size(_unitFolder, _unitName, deadline);
            // The temporary, if the rename left it, goes the way of any leftover: removed now where
            // the unit lets us, else by a later start.
            cleanup.removeCut(_unitFolder, cut.name, deadline, true, cut.record.get());
            return Sent::Done;
        }
        if (_removalCancelled) {
            _cancelled = true;
            fail(Outcome::Cancelled, "cancelled");
        }
    }
    if (cut.storeAnswerLost && renameAfterLostAnswer(cleanup.judgement(), cut, deadline)) return Sent::Done;
    // A cut upload must never pass for the unit's file, nor stay on the unit; what the unit holds
    // under the target's own name is asked before anything there is deleted.
    UnitFileJudgement::Sent what;
    what.bytes = _sendBytes;
    what.descriptor = _sendFile ? ::fileno(_sendFile) : -1;
    what.offset = static_cast<long long>(_sendFileStart);
    what.size = _sendSize;
    UnitCleanup::Removal const removal =
        cleanup.removeCut(_unitFolder, cut.name, deadline, cut.storeEnded, cut.record.get(), &what);
    _keptOnUnit = cleanup.refusalSaid();
    if (cleanup.cancelled()) {
        _cancelled = true;
        fail(Outcome::Cancelled, "cancelled");
        return Sent::Failed;
    }
    if (removal == UnitCleanup::Removal::Whole) {
        diag::infof("The unit at %s:%ld holds %s%s whole after %s\n", PeerText::escaped(_unitHost).c_str(),
                    _port > 0 ? _port : 21L, PeerText::escaped(_unitFolder).c_str(),
                    PeerText::escaped(cut.name).c_str(), PeerText::escaped(_failureText).c_str());
        _outcome = Outcome::Done;
        _failureText.clear();
        return Sent::Done;
    }
    if (removal == UnitCleanup::Removal::Spared) {
        _keptOnUnit = cleanup.sparedSaid();
        _failureText += "; " + cleanup.sparedSaid();
    }
    return sent;
}

void CurlTransfer::hearCutReply() {
    std::string const heard = CurlEngine::heard(_handle);
    if (heard.empty() || _outcome == Outcome::Done || _replies.empty() || _replies.back().second != 0) return;
    // Line by line, as the library would have read them.
    for (size_t start = 0; start < heard.size();) {
        size_t const end = heard.find('\n', start);
        size_t const next = end == std::string::npos ? heard.size() : end + 1;
        std::string line = heard.substr(start, next - start);
        debugCallback(_handle, CURLINFO_HEADER_IN, line.data(), line.size(), this);
        start = next;
    }
    long const answer = _replies.back().second;
    if (!isUnitRefusal(answer)) return;
    _status = answer;
    classify(_lastCode, 0);
}

bool CurlTransfer::renameAnswerLost() const {
    long const store = replyTo("STOR ");
    bool const renameSent = std::any_of(_replies.begin(), _replies.end(), [](auto const& entry) {
        return entry.first.compare(0, 5, "RNTO ") == 0;
    });
    return store >= 200 && store < 300 && replyTo("RNFR ") == 350 && renameSent && replyTo("RNTO ") == 0 &&
           _engineError.empty();
}

bool CurlTransfer::wholeStoreAnswerLost() const {
    if (!_storeBegan || _sendSize == 0 || _sent != _sendSize || !_engineError.empty()) return false;
    std::string const lost = unansweredCommand();
    long const store = replyTo("STOR ");
    return lost == "STOR" || (lost == "RNFR" && store >= 200 && store < 300);
}

bool CurlTransfer::renameAfterLostAnswer(UnitFileJudgement& judge, Cut& cut, Clock::time_point deadline) {
    // Only this upload writes its temporary name, so what it holds is what was sent: it is whole
    // where it has every byte. Its size says so; a unit that gives none has its bytes compared.
    UnitFileJudgement::Said const said = judge.size(_unitFolder, cut.name, deadline);
    bool whole =
        said.holds == UnitFileJudgement::Holds::Yes && said.size == static_cast<long long>(_sendSize);
    if (said.holds == UnitFileJudgement::Holds::Unknown && !judge.cancelled()) {
        UnitFileJudgement::Sent what;
        what.bytes = _sendBytes;
        what.descriptor = _sendFile ? ::fileno(_sendFile) : -1;
        what.offset = static_cast<long long>(_sendFileStart);
        what.size = _sendSize;
        whole = judge.compare(_unitFolder, cut.name, what, deadline).bytes == UnitFileJudgement::Bytes::Same;
    }
    if (!whole || judge.cancelled()) return false;
    std::vector<long> replies;
    std::string failure;
    long status = 0;
    judge.runCommands(_unitFolder, {"RNFR " + cut.name, "RNTO " + _unitName}, deadline, replies, failure,
                      status);
    if (replies.size() != 2 || replies[0] != 350 || replies[1] < 200 || replies[1] >= 300) return false;
    diag::infof("The unit at %s:%ld held %s whole after %s; it was renamed on a new session\n",
                PeerText::escaped(_unitHost).c_str(), _port > 0 ? _port : 21L,
                PeerText::escaped(cut.name).c_str(), PeerText::escaped(_failureText).c_str());
    if (cut.record) cut.record->gone();
    _outcome = Outcome::Done;
    _failureText.clear();
    return true;
}

void CurlTransfer::endCutSession(CURLcode code) {
    // The session is good for another command only when every command on it got its final reply,
    // the STOR's among them: the unit has ended the STOR, and no reply is still due that would be
    // read as the answer to the next command. Otherwise (a stall, a deadline, a cut connection, a
    // cancel that could not wait) the session is dropped, unheard, which ends the STOR; the removal
    // opens one of its own, never beside it, so a unit that takes one session per client takes it
    // too, once it has finished with the dropped one.
    bool const allAnswered =
        std::none_of(_replies.begin(), _replies.end(), [](auto const& entry) { return entry.second == 0; });
    bool const sessionClean =
        allAnswered &&
        (code == CURLE_PARTIAL_FILE || code == CURLE_UPLOAD_FAILED || code == CURLE_QUOTE_ERROR ||
         code == CURLE_REMOTE_ACCESS_DENIED || code == CURLE_REMOTE_DISK_FULL);
    if (!sessionClean) CurlEngine::drop(_handle, SHUT_RDWR);
}

std::function<bool()> CurlTransfer::stillWanted() {
    // The window keeps drawing through a removal. A cancel asked for meanwhile lets it end within
    // its bound (what a cancel leaves to do), then ends the transfer as cancelled.
    if (!_progress) return {};
    long long const sent = static_cast<long long>(_sent);
    long long const total = static_cast<long long>(_sendSize);
    return [this, sent, total] {
        bool const wanted = _progress(sent, total);
        if (!wanted) _removalCancelled = true;
        return wanted;
    };
}

// --- Before the first transfer to a unit ---

bool CurlTransfer::prepareUnit(bool uploadToUnit) {
    if (_peer != Peer::Unit || _unitHost.empty()) return true;
    UnitAbilities::Known const known = UnitAbilities::of(_unitHost, _port);
    _renames = known.uploads != UnitAbilities::Uploads::OwnName;
    bool const ask = uploadToUnit && known.uploads == UnitAbilities::Uploads::Unknown;
    UnitCleanup cleanup(_handle, _unitHost, _port, stillWanted());
    // A unit that answered is swept for this process, whatever it let us do: its records wait for
    // the next start rather than cost every transfer a try. One that did not answer is swept at the
    // next transfer to it.
    if (!known.swept && cleanup.sweep()) UnitAbilities::markSwept(_unitHost, _port);
    if (!ask) return !cancelledWhilePreparing();
    // The question, RNFR of a name that is not there: a unit that renames answers that there is no
    // such file; one that cannot says it has no such command.
    std::vector<long> replies;
    std::string failure;
    long status = 0;
    Clock::time_point const deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(TransferLimits::listing().deadlineSeconds));
    Outcome const ran =
        cleanup.judgement().runCommands("", {"RNFR " + _unitFolder + UnitUploadRecords::newTemporaryName()},
                                        deadline, replies, failure, status);
    bool const answered = replies[0] != 0;
    if (answered) {
        _renames = !unitftp::lacksCommand(replies[0]);
        UnitAbilities::learnUploads(
            _unitHost, _port, _renames ? UnitAbilities::Uploads::Renamed : UnitAbilities::Uploads::OwnName);
    }
    if (cancelledWhilePreparing()) return false;
    // A unit that could not be asked would not take the upload either: that failure is the
    // upload's. One that was asked and said nothing to it gets a temporary name, this time.
    if (!answered && ran != Outcome::Done) {
        fail(ran, failure);
        return false;
    }
    return true;
}

bool CurlTransfer::cancelledWhilePreparing() {
    if (!_removalCancelled) return false;
    _cancelled = true;
    fail(Outcome::Cancelled, "cancelled");
    return true;
}

long CurlTransfer::replyTo(std::string const& command) const {
    for (auto entry = _replies.rbegin(); entry != _replies.rend(); ++entry) {
        if (entry->first.compare(0, command.size(), command) == 0) return entry->second;
    }
    return 0;
}

std::vector<long> CurlTransfer::repliesTo(std::vector<std::string> const& commands) const {
    std::vector<long> replies(commands.size(), 0);
    size_t next = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        for (size_t at = next; at < _replies.size(); ++at) {
            if (_replies[at].first == commands[i]) {
                replies[i] = _replies[at].second;
                next = at + 1;
                break;
            }
        }
    }
    return replies;
}
