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
        reportError();
        return;
    }
    std::string url = "ftp://" + host + "/" + remoteFolder + "/" + name;
    bool ok = setUnitOptions(url) &&
              curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &FTPDownload::_curlWrite) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<void*>(this)) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK && setTransferLimits();
    ok = ok && curl_easy_perform(curl) == CURLE_OK;
    ok = ok && writeLocalFile(localFolder, name, data.data(), data.size());
    if (ok) {
        reportDone();
    } else {
        reportError();
    }
}

std::thread& FTPDownload::_start() {
    return launch(thread);
}

size_t FTPDownload::_curlWrite(char* bytes, size_t size, size_t count, void* download) {
    return appendReceived(static_cast<FTPDownload*>(download)->data, bytes, size, count);
}
