#include "datafiles/CloudDownload.h"

#include <vector>

#include "formats/datafiles/WizardInfo.h"

CloudDownload::CloudDownload() {
    actionType = CLOUD_DOWNLOAD;
}

CloudDownload::~CloudDownload() {
    joinThread(thread);
}

void CloudDownload::_perform() {
    data.clear();
    bool named = !name.empty();
    if (named && (!nameIsSafe(name) || !folderIsSafe(localFolder))) {
        failWith("refused name: " + name);
        reportError();
        return;
    }
    bool ok = transfer();
    if (ok && named) {
        ok = receivedDataFile() && writeLocalFile(localFolder, name, data);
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

bool CloudDownload::transfer() {
    auto transfer = storeTransfer(url, TransferLimits::dataFile());
    transfer->receiveInto(data);
    bool ok = run(*transfer);
    _status = transfer->status();
    return ok;
}

bool CloudDownload::receivedDataFile() {
    // checkData descrambles in place; the file is written as it came, so check a copy.
    std::vector<unsigned char> copy(data.begin(), data.end());
    unsigned int payloadOffset = 0;
    bool ok = _status >= 200 && _status <= 299 && !copy.empty() && copy.size() <= 0xFFFFFFFFu &&
              WizardInfo().checkData(copy.data(), static_cast<unsigned int>(copy.size()), payloadOffset, name);
    if (!ok) failWith("not a data file: " + name);
    return ok;
}
