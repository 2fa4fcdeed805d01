#include "datafiles/CloudDownload.h"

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
    bool ok = (!named || (nameIsSafe(name) && folderIsSafe(localFolder))) && transfer();
    if (ok && named) {
        ok = receivedDataFile() && writeLocalFile(localFolder, name, data.data(), data.size());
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

size_t CloudDownload::_curlWrite(char* bytes, size_t size, size_t count, void* download) {
    return appendReceived(static_cast<CloudDownload*>(download)->data, bytes, size, count);
}

bool CloudDownload::transfer() {
    bool ok = setStoreOptions(url, &CloudDownload::_curlWrite) && setTransferLimits();
    return ok && curl_easy_perform(curl) == CURLE_OK;
}

bool CloudDownload::receivedDataFile() {
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return false;
    if (status < 200 || status > 299) return false;
    // checkData descrambles in place; the file is written as it came, so check a copy.
    std::vector<unsigned char> copy = data;
    unsigned int payloadOffset = 0;
    if (copy.empty() || copy.size() > 0xFFFFFFFFu) return false;
    return WizardInfo().checkData(copy.data(), static_cast<unsigned int>(copy.size()), payloadOffset, name);
}
