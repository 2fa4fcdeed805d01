#include "datafiles/FTPDownload.h"

FTPDownload::FTPDownload() {
    actionType = FTP_DOWNLOAD;
}

FTPDownload::~FTPDownload() {
    joinThread(thread);
}

void FTPDownload::_perform() {
    data.clear();
    if (!curl || !nameIsSafe(name) || !folderIsSafe(localFolder) || !folderIsSafe(remoteFolder)) {
        failWith("refused name: " + name);
        reportError();
        return;
    }
    auto transfer = unitTransfer("ftp://" + host + "/" + remoteFolder + "/" + name, TransferLimits::dataFile());
    transfer->receiveInto(data);
    bool ok = run(*transfer) && writeLocalFile(localFolder, name, data);
    if (ok) {
        reportDone();
    } else {
        reportError();
    }
}

std::thread& FTPDownload::_start() {
    return launch(thread);
}
