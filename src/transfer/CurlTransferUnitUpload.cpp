#include "transfer/CurlTransfer.h"

#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "transfer/CurlEngine.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitFtp.h"
#include "transfer/UnitUploadRecords.h"

// A unit upload's way: the question whether the unit renames, the temporary name and its record,
// the rename, and the removal of a cut upload; with the removal of what earlier runs left there.

void CurlTransfer::performUploadToUnit() {
    if (unitftp::breaksCommand(_unitName) || unitftp::breaksCommand(_unitFolder)) {
        fail(Outcome::Failed, "refused name: " + _unitName);
        return;
    }
    _temporaryName.clear();
    if (!prepareUnit(true)) return;
    std::unique_ptr<UnitUploadRecords::Record> record;
    std::string url = _url;
    std::vector<std::string> rename;
    if (_renames) {
        _temporaryName = UnitUploadRecords::newTemporaryName();
        url = unitftp::urlOf(_unitHost, _port, _unitFolder + _temporaryName);
        // Written before the name reaches the unit: a run killed from here on leaves the record.
        record = UnitUploadRecords::begin(_unitHost, _port, _unitFolder, _temporaryName);
        // The rename runs in the target's folder, where the upload left the connection.
        rename = {"RNFR " + _temporaryName, "RNTO " + _unitName};
    }
    if (!makeCommands(rename)) {
        fail(Outcome::Failed, "a transfer option was refused");
        if (record) record->gone();
        return;
    }
    CURLcode const code = runTransfer(url);
    if (_outcome == Outcome::Done) {
        if (record) record->gone();
        return;
    }
    // The session is good for another command only when the unit's refusal ended the upload:
    // after a cancel, a stall, a deadline or a cut connection a reply may still be due on it
    // (the 226 of a unit still writing), which would be read as the answer to the next one.
    bool const sessionClean =
        !_cancelled && isUnitRefusal(_status) &&
        (code == CURLE_UPLOAD_FAILED || code == CURLE_QUOTE_ERROR || code == CURLE_REMOTE_ACCESS_DENIED);
    // A cut upload must never pass for the unit's file, nor stay on the unit. Under the target's
    // own name the file goes once the STOR went out, unless the unit refused it outright: then
    // the unit's file is as it was.
    bool const storeSent = std::any_of(_replies.begin(), _replies.end(), [](auto const& entry) {
        return entry.first.compare(0, 5, "STOR ") == 0;
    });
    bool const storeRefused = !_storeBegan && replyTo("STOR ") >= 400;
    if (_renames || (storeSent && !storeRefused)) {
        if (removeCutUpload(_renames ? _temporaryName : _unitName, sessionClean) && record) record->gone();
    } else if (record) {
        record->gone();
    }
}

bool CurlTransfer::prepareUnit(bool uploadToUnit) {
    if (_peer != Peer::Unit || _auxiliary || _unitHost.empty()) return true;
    UnitAbilities::Known const known = UnitAbilities::of(_unitHost, _port);
    bool const sweep = !known.swept;
    _renames = known.uploads != UnitAbilities::Uploads::OwnName;
    bool const ask = uploadToUnit && known.uploads == UnitAbilities::Uploads::Unknown;
    std::vector<std::unique_ptr<UnitUploadRecords::Record>> leftovers;
    if (sweep) leftovers = UnitUploadRecords::leftovers(_unitHost, _port);
    if (!ask && leftovers.empty()) {
        if (sweep) UnitAbilities::markSwept(_unitHost, _port);
        return true;
    }
    // From the unit's first folder, in one session with the transfer: what was left there goes
    // first, then the question, RNFR of a name that is not there. A unit that renames answers that
    // there is no such file; one that cannot says it has no such command.
    std::vector<std::string> commands;
    for (auto const& leftover : leftovers)
        commands.push_back("DELE " + leftover->unitFolder() + leftover->name());
    if (ask) commands.push_back("RNFR " + _unitFolder + UnitUploadRecords::newTemporaryName());
    std::vector<long> replies;
    std::string failure;
    Outcome const ran = runUnitCommands("", commands, replies, failure);
    for (size_t i = 0; i < leftovers.size(); ++i) {
        // 550: it is gone already. Any other answer leaves the record for a later try.
        if (replies[i] == 250 || replies[i] == 550) leftovers[i]->gone();
    }
    bool const answered = !replies.empty() && replies.back() != 0;
    if (answered) {
        UnitAbilities::markSwept(_unitHost, _port);
        if (ask) {
            _renames = !unitftp::lacksCommand(replies.back());
            UnitAbilities::learnUploads(
                _unitHost, _port,
                _renames ? UnitAbilities::Uploads::Renamed : UnitAbilities::Uploads::OwnName);
        }
    }
    if (ran == Outcome::Cancelled) {
        _cancelled = true;
        fail(Outcome::Cancelled, "cancelled");
        return false;
    }
    // A unit that could not be asked would not take the upload either: that failure is the
    // upload's. One that was asked and said nothing to it gets a temporary name, this time.
    if (ask && !answered && ran != Outcome::Done) {
        fail(ran, failure);
        return false;
    }
    return true;
}

CurlTransfer::Outcome CurlTransfer::runUnitCommands(std::string const& folder,
                                                    std::vector<std::string> const& commands,
                                                    std::vector<long>& replies, std::string& failure) {
    auto run = unit(_handle, _unitHost, _port, folder, TransferLimits::listing());
    run->_auxiliary = true;
    run->_commandsOnly = true;
    run->discardReceived();
    // Each may fail without failing the others: its answer is read from its reply.
    for (std::string const& command : commands) run->commandAfter("*" + command);
    // The window keeps drawing through them. A cancel asked for meanwhile lets them end within
    // their own limits (what a cancel leaves to do), then ends the transfer as cancelled.
    bool cancelAsked = false;
    if (_progress) {
        long long const sent = static_cast<long long>(_sent);
        long long const total = static_cast<long long>(_sendSize);
        Progress const& progress = _progress;
        run->onProgress([&progress, &cancelAsked, sent, total](long long, long long) {
            if (!progress(sent, total)) cancelAsked = true;
            return true;
        });
    }
    Outcome const outcome = run->perform();
    // Cut short, the session may still owe a reply: the transfer after these must not read it.
    if (outcome != Outcome::Done) CurlEngine::drop(_handle, SHUT_RDWR);
    replies.clear();
    for (std::string const& command : commands) replies.push_back(run->replyTo(command));
    failure = run->failureText();
    return cancelAsked ? Outcome::Cancelled : outcome;
}

bool CurlTransfer::removeCutUpload(std::string const& name, bool sessionClean) {
    // Nothing reached a unit that was never reached.
    if (!peerReached()) return true;
    // A session that may still owe a reply is dropped, unheard: the removal then opens one of its
    // own, never beside it, so a unit that takes one session per client takes it too.
    if (!sessionClean) CurlEngine::drop(_handle, SHUT_RDWR);
    std::vector<long> replies;
    std::string failure;
    // The upload's failure is what the caller learns, not the removal's.
    if (runUnitCommands(_unitFolder, {"DELE " + name}, replies, failure) == Outcome::Cancelled) {
        _cancelled = true;
        fail(Outcome::Cancelled, "cancelled");
    }
    return replies[0] == 250 || replies[0] == 550;
}

long CurlTransfer::replyTo(std::string const& command) const {
    for (auto entry = _replies.rbegin(); entry != _replies.rend(); ++entry) {
        if (entry->first.compare(0, command.size(), command) == 0) return entry->second;
    }
    return 0;
}
