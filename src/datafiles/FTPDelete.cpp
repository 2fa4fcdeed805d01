#include "datafiles/FTPDelete.h"

#include <errno.h>
#include <unistd.h>

#include "datafiles/FTPFileManager.h"

namespace {

/// The top folder's listing only carries the command; its bytes go nowhere.
size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

}  // namespace

FTPDelete::FTPDelete() {
    actionType = FTP_DELETE;
}

FTPDelete::~FTPDelete() {
    joinThread(thread);
}

void FTPDelete::_perform() {
    bool ok = nameIsSafe(name) && folderIsSafe(folder) && (isLocal ? deleteLocally() : deleteOnUnit());
    if (ok) {
        reportDone();
    } else {
        reportError();
    }
}

std::thread& FTPDelete::_start() {
    return launch(thread);
}

bool FTPDelete::deleteOnUnit() {
    if (!curl) return false;
    std::string command = "DELE " + folder + "/" + name;
    curl_slist* commands = curl_slist_append(nullptr, command.c_str());
    if (!commands) return false;
    bool ok = setUnitOptions("ftp://" + host + "/") &&
              curl_easy_setopt(curl, CURLOPT_POSTQUOTE, commands) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard) == CURLE_OK && setTransferLimits();
    ok = ok && curl_easy_perform(curl) == CURLE_OK;
    // The handle must not keep pointing at the list once it is freed.
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(commands);
    return ok;
}

bool FTPDelete::deleteLocally() const {
    std::string path = FTPFileManager::getInstance()->localRoot + folder + "/" + name;
    // unlink removes files only, never a folder.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}
