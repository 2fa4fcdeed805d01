#include "datafiles/FTPDownload.h"

#include <string>

#include "transfer/UnitReplies.h"
#include "transfer/UnitUpload.h"

FTPDownload::FTPDownload() {
    actionType = FTP_DOWNLOAD;
}

FTPDownload::~FTPDownload() {
    joinThread(thread);
}

void FTPDownload::_perform() {
    abortedAfter = -1;
    if (!curl || !nameIsSafe(name) || !folderIsSafe(localFolder) || !folderIsSafe(remoteFolder)) {
        failWith("refused name: " + name);
        reportError();
        return;
    }
    long long declared = -1;
    long long abortedWithoutSize = -1;  ///< a unit without SIZE sent that many bytes, then 426
    long long endedShort = -1;          ///< the data ended orderly at that many bytes, short of SIZE's
    {
        auto transfer = unitTransfer(remoteFolder + "/" + name, TransferLimits::dataFile());
        if (receiveDataFile(*transfer, localFolder, name)) {
            reportDone();
            return;
        }
        // An empty file declared empty is read once. The library closes the file's data connection
        // at the declared size: a unit that had sent it all by then answers as for a whole file (and
        // the cut file fails its check), one still sending says the transfer was aborted (426).
        bool const stoppedAtDeclared =
            transfer->declaredSize() > 0 &&
            transfer->received() == static_cast<unsigned long long>(transfer->declaredSize());
        if (stoppedAtDeclared && (outcome == CurlTransfer::Outcome::Refused || transfer->status() == 426))
            declared = transfer->declaredSize();
        else if (transfer->declaredSize() < 0 && transfer->status() == 426 && transfer->received() > 0)
            abortedWithoutSize = static_cast<long long>(transfer->received());
        else if (outcome == CurlTransfer::Outcome::Refused &&
                 transfer->declaredSize() > static_cast<long long>(transfer->received()) &&
                 !unitreplies::isRefusal(transfer->status()))
            endedShort = static_cast<long long>(transfer->received());
    }
    if (declared > 0) tellShortTransfer(declared, true);
    if (endedShort >= 0 && readWholeAfterEndedShort(endedShort)) {
        reportDone();
        return;
    }
    if (abortedWithoutSize > 0) tellShortTransfer(abortedWithoutSize, false);
    reportError();
}

void FTPDownload::tellShortTransfer(long long declared, bool sizeDeclared) {
    // The library stops reading at the declared size, so a unit that declares too little hands over
    // a cut file that fails its check like a foreign one. Counted, not kept: a unit whose word on
    // the size is wrong does not get its file taken. A unit without SIZE was read to its end
    // already: the second read tells a unit that aborts at the same byte every time from a
    // connection cut once.
    auto whole = readToTheEnd();
    if (!whole) return;
    CurlTransfer::Outcome const read = whole->outcome();
    auto const sent = whole->received();
    if (read != CurlTransfer::Outcome::Done) {
        // The same bytes again, and again the unit says it aborted: not a connection cut short by
        // the library, since this read waited for the unit's end.
        if (whole->status() == 426 && sent == static_cast<unsigned long long>(declared)) {
            abortedAfter = declared;
            failureText = "the unit answered 426 after " + std::string(sizeDeclared ? "all " : "") +
                          std::to_string(declared) + " bytes";
        }
        return;
    }
    if (!sizeDeclared || sent <= static_cast<unsigned long long>(declared)) return;
    // The unit's word on the size failed, not the network: the file costs only itself.
    outcome = CurlTransfer::Outcome::Refused;
    failureText = "the unit declared " + std::to_string(declared) + " bytes and sent " + std::to_string(sent);
}

bool FTPDownload::readWholeAfterEndedShort(long long ended) {
    // A data connection that ends early reads the same whether the unit ended it or the link lost
    // it (the unit's 426 after it is never read): only the same end again is the unit's word. A
    // second read that comes whole is the file, and is kept.
    CurlTransfer::Outcome const firstOutcome = outcome;
    std::string const firstFailure = failureText;
    long const firstStatus = status;
    auto again = unitTransfer(remoteFolder + "/" + name, TransferLimits::dataFile());
    if (receiveDataFile(*again, localFolder, name)) return true;
    // The user stopped it: that ends the operation, as a cancel of the first read would.
    if (outcome == CurlTransfer::Outcome::Cancelled) return false;
    bool const endedShortAgain = again->declaredSize() > static_cast<long long>(again->received());
    if (outcome == CurlTransfer::Outcome::Refused && !endedShortAgain) return false;  // the file's own fault
    if (outcome == CurlTransfer::Outcome::Refused &&
        again->received() == static_cast<unsigned long long>(ended)) {
        outcome = firstOutcome;
        failureText = firstFailure;
        status = firstStatus;
        return false;
    }
    outcome = CurlTransfer::Outcome::Failed;
    failureText = "the file's data was cut at " + std::to_string(ended) + " bytes, then at " +
                  std::to_string(again->received());
    return false;
}

std::unique_ptr<CurlTransfer> FTPDownload::readToTheEnd() {
    auto transfer = unitTransfer(remoteFolder + "/" + name, TransferLimits::dataFile());
    transfer->readToTheEnd();
    transfer->discardReceived();
    if (UnitUpload(*transfer).perform() != CurlTransfer::Outcome::Cancelled) return transfer;
    // The user stopped it: that ends the operation, as a cancel of the first read would.
    outcome = transfer->outcome();
    failureText = transfer->failureText();
    return nullptr;
}

std::thread& FTPDownload::_start() {
    return launch(thread);
}
