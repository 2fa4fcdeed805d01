/*
 * Fetches one store file: a named run goes through receiveDataFile and its data-file check, an
 * unnamed one fills `data`, and either ends in one callback.
 */
#include "datafiles/CloudDownload.h"

CloudDownload::CloudDownload() {
    actionType = CLOUD_DOWNLOAD;
}

CloudDownload::~CloudDownload() {
    joinThread(thread);
}

void CloudDownload::_perform() {
    data.clear();
    bool named = !name.empty();
    // Checked before storeTransfer, so a refused name never replaces the shared handle.
    if (named && (!nameIsSafe(name) || !folderIsSafe(localFolder))) {
        failWith("refused name: " + name);
        reportError();
        return;
    }
    auto transfer = storeTransfer(url, TransferLimits::dataFile());
    bool ok = false;
    if (named) {
        ok = receiveDataFile(*transfer, localFolder, name);
    } else {
        transfer->receiveInto(data);
        ok = run(*transfer);
    }
    if (ok) {
        reportDone();
    } else {
        reportError();
    }
}

std::thread& CloudDownload::_start() {
    return launch(thread);
}
