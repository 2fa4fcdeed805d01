#include "datafiles/FTPUpload.h"

#include <algorithm>
#include <cstring>

#include "datafiles/FTPFileManager.h"
#include "framework/model/resources/CCFileUtils.h"

FTPUpload::FTPUpload() {
    actionType = FTP_UPLOAD;
}

FTPUpload::~FTPUpload() {
    joinThread(thread);
}

void FTPUpload::_perform() {
    data = Source();
    if (!nameIsSafe(name) || !folderIsSafe(localFolder) || !folderIsSafe(remoteFolder)) {
        reportError();
        return;
    }
    FTPFileManager const& manager = *FTPFileManager::getInstance();
    std::string source = (fromBundle ? manager.bundleRoot : manager.localRoot) + localFolder + "/" + name;
    // An unreadable source would otherwise go out as an empty file over the unit's copy.
    if (!fw::CCFileUtils::sharedFileUtils()->readFile(source, data.bytes) || !curl) {
        data = Source();
        reportError();
        return;
    }
    std::string url = "ftp://" + host + "/" + remoteFolder + "/" + name;
    bool ok = setUnitOptions(url) && curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_READFUNCTION, &FTPUpload::_curlRead) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_READDATA, static_cast<void*>(this)) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK && setTransferLimits();
    ok = ok && curl_easy_perform(curl) == CURLE_OK;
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

size_t FTPUpload::_curlRead(char* buffer, size_t size, size_t count, void* upload) {
    Source& source = static_cast<FTPUpload*>(upload)->data;
    size_t left = source.bytes.size() - std::min(source.position, source.bytes.size());
    size_t n = std::min(size * count, left);
    if (n > 0) std::memcpy(buffer, source.bytes.data() + source.position, n);
    source.position += n;
    return n;
}
