#include "datafiles/FTPDelete.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "datafiles/FTPFileManager.h"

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
    bool ok = false;
    {
        // The top folder's listing only carries the command; its bytes go nowhere. The transfer
        // resets the handle when it ends, so nothing points at the list once it is freed.
        auto transfer = unitTransfer("ftp://" + host + "/", TransferLimits::listing());
        transfer->discardReceived();
        transfer->setOption(CURLOPT_POSTQUOTE, commands);
        ok = run(*transfer);
    }
    curl_slist_free_all(commands);
    return ok;
}

bool FTPDelete::deleteLocally() {
    std::string path = FTPFileManager::getInstance()->localRoot + folder + "/" + name;
    // unlink removes files only, never a folder.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    failWith("cannot remove " + path + ": " + std::strerror(errno));
    return false;
}
