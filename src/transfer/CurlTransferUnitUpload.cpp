#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "transfer/CurlEngine.h"
#include "transfer/CurlTransfer.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitFtp.h"
#include "transfer/UnitRefusals.h"
#include "transfer/UnitUploadRecords.h"

// A unit upload's way, in the order it goes: the removal of what earlier runs left on the unit and
// the question whether the unit renames (prepareUnit); the upload under a temporary name, renamed
// when whole, or under the target's own name; once more under its own name when the unit refused
// the temporary name or the rename; the removal of a cut upload once the unit has ended its STOR,
// confirmed by the unit's listing.

namespace {

using Clock = std::chrono::steady_clock;

/// Between two tries of a busy unit (a second session turned away, a file still being written).
const auto kBusyPause = std::chrono::milliseconds(150);

double secondsUntil(Clock::time_point deadline) {
    return std::chrono::duration<double>(deadline - Clock::now()).count();
}

}  // namespace

// --- The upload ---

void CurlTransfer::performUploadToUnit() {
    if (unitftp::breaksCommand(_unitName) || unitftp::breaksCommand(_unitFolder)) {
        fail(Outcome::Failed, "refused name: " + _unitName);
        return;
    }
    if (!prepareUnit(true)) return;
    if (_renames) {
        Sent const sent = sendOnce(true);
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
    sendOnce(false);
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

CurlTransfer::Sent CurlTransfer::sendOnce(bool temporary) {
    std::string const name = temporary ? UnitUploadRecords::newTemporaryName() : _unitName;
    _storeName = name;
    _ownNameRecord.reset();
    std::unique_ptr<UnitUploadRecords::Record> record;
    // A temporary name is recorded before it reaches the unit: a run killed from here on leaves the
    // record. A name of the target's own is recorded once the unit takes the STOR (debugCallback).
    if (temporary) record = UnitUploadRecords::begin(_unitHost, _port, _unitFolder, name, -1);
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
    using unitrefusals::Step;
    using unitrefusals::Way;
    long const storeReply = replyTo("STOR ");
    // Refused before a byte went: nothing of it is on the unit, and the unit's file is as it was.
    bool const storeRefused = !_storeBegan && storeReply >= 400;
    if (storeRefused || !_storeSent) {
        if (record) record->gone();
        if (temporary && !_cancelled &&
            unitrefusals::wayAfter(Step::StoreTemporary, storeReply, _negativeReply) == Way::Refused)
            return Sent::WayRefused;
        return Sent::Failed;
    }
    if (temporary && !_cancelled && renameAnswerLost()) return judgeLostRename(name, code, record.get());
    Way way = Way::Open;
    if (temporary && storeReply >= 200 && storeReply < 300) {
        long const from = replyTo("RNFR ");
        if (from == 350) {
            way = unitrefusals::wayAfter(Step::RenameTo, replyTo("RNTO "), _negativeReply);
        } else if (from != 0) {
            way = unitrefusals::wayAfter(Step::RenameFrom, from, _negativeReply);
        }
    }
    // A cut upload must never pass for the unit's file, nor stay on the unit.
    removeCutUpload(name, code, record.get());
    if (way == Way::Open || _cancelled || _outcome == Outcome::Cancelled) return Sent::Failed;
    return way == Way::Refused ? Sent::WayRefused : Sent::RenameRefused;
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

CurlTransfer::Sent CurlTransfer::judgeLostRename(std::string const& name, CURLcode code,
                                                 UnitUploadRecords::Record* record) {
    // The session that lost the answer is ended unheard; the unit is asked on one of its own.
    CurlEngine::drop(_handle, SHUT_RDWR);
    if (!unitHoldsWhatWasSent()) {
        removeCutUpload(name, code, record);
        return Sent::Failed;
    }
    Clock::time_point const deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(TransferLimits::listing().deadlineSeconds));
    long long listedSize = -1;
    long reply = 0;
    Removal const removal = removeFromUnit(_unitFolder, name, deadline, true, listedSize, reply);
    settleRecord(record, removal, listedSize, reply, _unitFolder, name);
    if (removal != Removal::Gone) {
        if (_removalCancelled) {
            _cancelled = true;
            fail(Outcome::Cancelled, "cancelled");
        }
        return Sent::Failed;
    }
    diag::infof("The unit at %s:%ld holds %s%s whole; its answer to the rename was lost (%s)\n",
                PeerText::escaped(_unitHost).c_str(), _port > 0 ? _port : 21L,
                PeerText::escaped(_unitFolder).c_str(), PeerText::escaped(_unitName).c_str(),
                PeerText::escaped(_failureText).c_str());
    _outcome = Outcome::Done;
    _failureText.clear();
    return Sent::Done;
}

bool CurlTransfer::unitHoldsWhatWasSent() {
    if (_sendFile ? ::fseeko(_sendFile, _sendFileStart, SEEK_SET) != 0 : !_sendBytes && _sendSize > 0)
        return false;
    // One byte more than was sent is already another file.
    TransferLimits limits = _limits;
    limits.maxBytes = _sendSize + 1;
    auto run = unit(_handle, _unitHost, _port, _unitFolder + _unitName, limits);
    run->_auxiliary = true;
    run->readToTheEnd();
    std::string arrived;
    run->receiveInto(arrived);
    // Compared as it comes, so a large image is never held whole.
    unsigned long long compared = 0;
    bool same = true;
    auto compare = [&] {
        same = same && sourceMatches(arrived, compared);
        compared += arrived.size();
        arrived.clear();
        return same;
    };
    long long const sent = static_cast<long long>(_sent);
    long long const total = static_cast<long long>(_sendSize);
    run->onProgress([&](long long, long long) {
        // The window keeps drawing, and a cancel ends the comparison.
        if (_progress && !_progress(sent, total)) _removalCancelled = true;
        return compare() && !_removalCancelled;
    });
    Outcome const outcome = run->perform();
    bool const matched = compare();
    if (outcome != Outcome::Done) CurlEngine::drop(_handle, SHUT_RDWR);
    return outcome == Outcome::Done && matched && compared == _sendSize;
}

bool CurlTransfer::sourceMatches(std::string const& bytes, unsigned long long at) {
    if (bytes.empty()) return true;
    if (at > _sendSize || bytes.size() > _sendSize - at) return false;
    if (_sendBytes) return std::memcmp(_sendBytes + at, bytes.data(), bytes.size()) == 0;
    if (!_sendFile) return false;
    std::vector<char> source(bytes.size());
    return std::fread(source.data(), 1, source.size(), _sendFile) == source.size() &&
           std::memcmp(source.data(), bytes.data(), bytes.size()) == 0;
}

// --- A cut upload ---

void CurlTransfer::removeCutUpload(std::string const& name, CURLcode code,
                                   UnitUploadRecords::Record* record) {
    // Nothing reached a unit that was never reached.
    if (!peerReached()) {
        if (record) record->gone();
        return;
    }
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
    // Within the bound of a unit delete, counted from the cancel when one ended the upload.
    double const bound = TransferLimits::listing().deadlineSeconds;
    Clock::time_point const deadline =
        (_cancelled && _cancelledAt != Clock::time_point{} ? _cancelledAt : Clock::now()) +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bound));
    long long listedSize = -1;
    long reply = 0;
    // The STOR's final reply says the unit has ended it; unheard, the unit may still be writing.
    bool const storeEnded = replyTo("STOR ") != 0;
    Removal const removal = removeFromUnit(_unitFolder, name, deadline, storeEnded, listedSize, reply);
    settleRecord(record, removal, listedSize, reply, _unitFolder, name);
    if (_removalCancelled) {
        _cancelled = true;
        fail(Outcome::Cancelled, "cancelled");
    }
}

void CurlTransfer::settleRecord(UnitUploadRecords::Record* record, Removal removal, long long listedSize,
                                long reply, std::string const& folder, std::string const& name) {
    switch (removal) {
        case Removal::Gone:
            if (record) record->gone();
            return;
        case Removal::RefusedForGood:
            // Said once, and not asked again at every start: the unit will not remove it.
            diag::errorf("The unit at %s:%ld will not delete %s%s: %ld%s\n",
                         PeerText::escaped(_unitHost).c_str(), _port > 0 ? _port : 21L,
                         PeerText::escaped(folder).c_str(), PeerText::escaped(name).c_str(), reply,
                         unitftp::replyTextOf(_removalReply, reply).c_str());
            if (record) record->gone();
            return;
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

CurlTransfer::Removal CurlTransfer::removeFromUnit(std::string const& folder, std::string const& name,
                                                   Clock::time_point deadline, bool storeEnded,
                                                   long long& listedSize, long& reply) {
    listedSize = -1;
    reply = 0;
    bool ended = storeEnded;
    for (bool first = true;; first = false) {
        if (!first) {
            if (secondsUntil(deadline) * 1000 < kBusyPause.count() * 2) return Removal::Kept;
            std::this_thread::sleep_for(kBusyPause);
        }
        std::vector<long> replies;
        std::string failure;
        long status = 0;
        runUnitCommands(folder, {"DELE " + name}, deadline, replies, failure, status);
        if (replies[0] == 0) {
            // A unit that takes one session per client turns the new one away (421) while it still
            // ends the STOR of the one dropped; anything else unanswered is no unit to wait for.
            if (status == 421) {
                // Such a unit takes a session of ours only once the dropped one, its STOR with it,
                // has ended.
                ended = true;
                continue;
            }
            return Removal::Kept;
        }
        reply = replies[0];
        std::string listing;
        bool answered = false;
        if (!listUnitFolder(folder, deadline, listing, answered)) return Removal::Kept;
        unitftp::Listed const listed = unitftp::findInListing(listing, name);
        // While the unit may still write the STOR, its listing proves nothing: a unit that writes
        // to a temporary of its own puts the file under the name only as the STOR ends, and one
        // that writes in place may still grow it. The record stays, with no cut size, for the
        // next start to remove what appears.
        if (!ended) {
            if (!listed.present) return Removal::Kept;
        } else {
            if (!listed.present) return Removal::Gone;
            listedSize = listed.size;
        }
        // A 550 ("File busy") or a 4xx while the file is still listed may pass; so may a 250 of a
        // server that puts the file back as it ends writing it. Another refusal is for good.
        if (reply >= 500 && reply != 550) return Removal::RefusedForGood;
    }
}

CurlTransfer::Outcome CurlTransfer::runUnitCommands(std::string const& folder,
                                                    std::vector<std::string> const& commands,
                                                    Clock::time_point deadline, std::vector<long>& replies,
                                                    std::string& failure, long& status) {
    auto run = unit(_handle, _unitHost, _port, folder, limitsUntil(deadline));
    run->_auxiliary = true;
    run->_commandsOnly = true;
    run->discardReceived();
    // Each may fail without failing the others: its answer is read from its reply.
    for (std::string const& command : commands) run->commandAfter("*" + command);
    drawThrough(*run);
    Outcome const outcome = run->perform();
    // Cut short, the session may still owe a reply: the transfer after these must not read it.
    if (outcome != Outcome::Done) CurlEngine::drop(_handle, SHUT_RDWR);
    replies.clear();
    for (std::string const& command : commands) replies.push_back(run->replyTo(command));
    failure = run->failureText();
    status = run->status();
    if (!run->_negativeReply.empty()) _removalReply = run->_negativeReply;
    return outcome;
}

bool CurlTransfer::listUnitFolder(std::string const& folder, Clock::time_point deadline, std::string& listing,
                                  bool& answered) {
    answered = false;
    // Hidden names too ("-a"): a temporary name of ours starts with a dot, and so may the server's
    // own. A unit that does not know the option lists without it.
    for (char const* command : {"LIST -a", "LIST"}) {
        listing.clear();
        auto run = unit(_handle, _unitHost, _port, folder, limitsUntil(deadline));
        run->_auxiliary = true;
        run->_listCommand = command;
        run->receiveListingInto(listing);
        drawThrough(*run);
        Outcome const outcome = run->perform();
        answered = answered || run->_peerAnswered;
        if (outcome == Outcome::Done) return true;
        bool const knowsNoOption = run->status() >= 500 && run->status() <= 504;
        if (!knowsNoOption || outcome != Outcome::Refused) {
            // Cut short, the session may still owe a reply.
            CurlEngine::drop(_handle, SHUT_RDWR);
            return false;
        }
    }
    return false;
}

TransferLimits CurlTransfer::limitsUntil(Clock::time_point deadline) const {
    TransferLimits limits = TransferLimits::listing();
    limits.deadlineSeconds = std::max(0.05, std::min(limits.deadlineSeconds, secondsUntil(deadline)));
    return limits;
}

void CurlTransfer::drawThrough(CurlTransfer& run) {
    // The window keeps drawing through a removal. A cancel asked for meanwhile lets it end within
    // its bound (what a cancel leaves to do), then ends the transfer as cancelled.
    if (!_progress) return;
    long long const sent = static_cast<long long>(_sent);
    long long const total = static_cast<long long>(_sendSize);
    run.onProgress([this, sent, total](long long, long long) {
        if (!_progress(sent, total)) _removalCancelled = true;
        return true;
    });
}

// --- Before the first transfer to a unit ---

bool CurlTransfer::prepareUnit(bool uploadToUnit) {
    if (_peer != Peer::Unit || _auxiliary || _unitHost.empty()) return true;
    UnitAbilities::Known const known = UnitAbilities::of(_unitHost, _port);
    _renames = known.uploads != UnitAbilities::Uploads::OwnName;
    bool const ask = uploadToUnit && known.uploads == UnitAbilities::Uploads::Unknown;
    if (!known.swept) sweepLeftovers();
    if (!ask) return !cancelledWhilePreparing();
    // The question, RNFR of a name that is not there: a unit that renames answers that there is no
    // such file; one that cannot says it has no such command.
    std::vector<long> replies;
    std::string failure;
    long status = 0;
    Clock::time_point const deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(TransferLimits::listing().deadlineSeconds));
    Outcome const ran = runUnitCommands("", {"RNFR " + _unitFolder + UnitUploadRecords::newTemporaryName()},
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

void CurlTransfer::sweepLeftovers() {
    std::vector<std::unique_ptr<UnitUploadRecords::Record>> leftovers =
        UnitUploadRecords::leftovers(_unitHost, _port);
    if (leftovers.empty()) {
        UnitAbilities::markSwept(_unitHost, _port);
        return;
    }
    // Before the transfer and on its session, all within the bound of a unit delete.
    Clock::time_point const deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(TransferLimits::listing().deadlineSeconds));
    std::map<std::string, std::vector<UnitUploadRecords::Record*>> byFolder;
    for (auto const& leftover : leftovers) byFolder[leftover->unitFolder()].push_back(leftover.get());
    bool reached = false;
    for (auto const& [folder, records] : byFolder) {
        std::string listing;
        bool answered = false;
        // What is not listed now is not there; a folder that cannot be listed keeps its records.
        bool const haveListing = listUnitFolder(folder, deadline, listing, answered);
        reached = reached || answered;
        if (!haveListing) continue;
        for (UnitUploadRecords::Record* record : records) {
            unitftp::Listed const listed = unitftp::findInListing(listing, record->name());
            // Not listed: gone. No upload holds this record, so its STOR ended with the run or the
            // session that wrote it, long before this start; a unit that had yet to put the file
            // under its name has done so by now. Kept instead, it would be asked after at every start.
            if (!listed.present) {
                record->gone();
                continue;
            }
            if (!record->mayRemove(listed.size)) {
                // Under the target's own name, at another size: a file put there since, not ours.
                record->gone();
                continue;
            }
            long long listedSize = -1;
            long reply = 0;
            Removal const removal = removeFromUnit(folder, record->name(), deadline, true, listedSize, reply);
            settleRecord(record, removal, listedSize, reply, folder, record->name());
        }
    }
    // A unit that answered is swept for this process, whatever it let us do: its records wait for
    // the next start rather than cost every transfer a try.
    if (reached) UnitAbilities::markSwept(_unitHost, _port);
}

long CurlTransfer::replyTo(std::string const& command) const {
    for (auto entry = _replies.rbegin(); entry != _replies.rend(); ++entry) {
        if (entry->first.compare(0, command.size(), command) == 0) return entry->second;
    }
    return 0;
}
