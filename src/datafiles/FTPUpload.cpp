/*
 * Checks the names, reads the whole source into memory, then runs one transfer to the unit, and
 * ends in either reportDone or reportError.
 */
#include "datafiles/FTPUpload.h"

#include "datafiles/FTPFileManager.h"
#include "framework/model/resources/CCFileUtils.h"

FTPUpload::FTPUpload() {
    actionType = FTP_UPLOAD;
}

FTPUpload::~FTPUpload() {
    joinThread(thread);
}

void FTPUpload::_perform() {
    // Empties the buffer a previous attempt may have left, so that a retry holds only the bytes it
    // reads itself.
    data = Source();
    if (!nameIsSafe(name) || !folderIsSafe(localFolder) || !folderIsSafe(remoteFolder)) {
        failWith("refused name: " + name);
        reportError();
        return;
    }
    FTPFileManager const& manager = *FTPFileManager::getInstance();
    std::string source = (fromBundle ? manager.bundleRoot : manager.localRoot) + localFolder + "/" + name;
    // An unreadable source would otherwise go out as an empty file over the unit's copy.
    if (fw::CCFileUtils::sharedFileUtils()->readFileUpTo(source, data.bytes, TransferLimits::dataFile().maxBytes) !=
            fw::CCFileUtils::ReadResult::Read ||
        !curl) {
        data = Source();
        failWith("cannot read " + source);
        reportError();
        return;
    }
    auto transfer = unitTransfer(remoteFolder + "/" + name, TransferLimits::dataFile());
    // The transfer gets a pointer into data.bytes, so the buffer is kept until run returns and
    // released only after that.
    transfer->send(data.bytes.data(), data.bytes.size());
    bool ok = run(*transfer);
    data = Source();
    if (ok) {
        reportDone();
    } else {
        reportError();
    }
}

std::thread& FTPUpload::_start() {
    return launch(thread);
}
