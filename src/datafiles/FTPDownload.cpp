#include "datafiles/FTPDownload.h"

FTPDownload::FTPDownload() {
    actionType = FTP_DOWNLOAD;
}

FTPDownload::~FTPDownload() {
    joinThread(thread);
}

void FTPDownload::_perform() {
    if (!curl || !nameIsSafe(name) || !folderIsSafe(localFolder) || !folderIsSafe(remoteFolder)) {
        failWith("refused name: " + name);
        reportError();
        return;
    }
    auto transfer = unitTransfer(remoteFolder + "/" + name, TransferLimits::dataFile());
    if (receiveDataFile(*transfer, localFolder, name)) {
        reportDone();
    } else {
        reportError();
    }
}

std::thread& FTPDownload::_start() {
    return launch(thread);
}
