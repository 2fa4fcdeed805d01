#include "datafiles/FTPDelete.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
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
    // The top folder's listing only carries the command; its bytes go nowhere.
    auto transfer = unitTransfer("", TransferLimits::listing());
    transfer->discardReceived();
    transfer->commandAfter("DELE " + folder + "/" + name);
    return run(*transfer);
}

bool FTPDelete::deleteLocally() {
    std::string const root = FTPFileManager::getInstance()->localRoot + folder + "/";
    std::string path = root + name;
    // The copy gives way only to a newer one that is in place and whole: a download that failed
    // or brought no data file must not cost the user the copy they had.
    if (!replacement.empty() && !isDataFile(root + replacement, replacement)) {
        // Both names come from the store's listing: shown escaped, as every peer text is.
        diag::errorf("Data files: kept %s, since %s is not in place\n", PeerText::escaped(path).c_str(),
                     PeerText::escaped(replacement).c_str());
        return true;
    }
    // unlink removes files only, never a folder.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    failWith("cannot remove " + path + ": " + std::strerror(errno));
    return false;
}
