#include "datafiles/FTPListing.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "datafiles/FTPFileManager.h"
#include "framework/model/resources/CCFileUtils.h"
#include "transfer/UnitFtp.h"

FTPListing::FTPListing() {
    actionType = FTP_LISTING;
}

FTPListing::~FTPListing() {
    joinThread(listingThread);
}

void FTPListing::_perform() {
    text.str(std::string());
    text.clear();
    pastNameCap = false;
    bool ok = true;
    switch (mode) {
        case CLOUD:
            ok = listCloudManifest();
            break;
        case LOCAL:
            listLocalFolder();
            break;
        case FACTORY:
            listFactoryManifest();
            break;
        case UNIT:
        default:
            ok = listUnitFolder();
            break;
    }
    if (!ok) {
        reportError();
        return;
    }
    result = text.str();
    reportDone();
}

std::thread& FTPListing::_start() {
    return launch(listingThread);
}

// --- Modes ---

bool FTPListing::listUnitFolder() {
    // Without a handle nothing was listed; an empty text would pass for an empty unit.
    if (!curl) return false;
    std::string body;
    auto transfer = unitTransfer(path + "/", TransferLimits::listing());
    transfer->listNamesOnly();
    // As the unit sent it: a lone CR inside a name must stay there, so that the name is refused
    // rather than read as two.
    transfer->receiveListingInto(body);
    if (!run(*transfer) || !withinEntryCap(body, transfer->limits().maxEntries)) return false;
    text << body;
    return true;
}

bool FTPListing::listCloudManifest() {
    std::string body;
    auto transfer = storeTransfer(path, TransferLimits::listing());
    transfer->receiveInto(body);
    if (!run(*transfer)) return false;
    // An error page or a file of another kind would read as a manifest naming nothing, which says
    // "nothing newer in the store" when the store could not be read at all.
    long status = transfer->status();
    if (status < 200 || status > 299 || !isManifestText(body)) {
        failWith("not a manifest: " + path);
        return false;
    }
    if (!withinEntryCap(body, transfer->limits().maxEntries)) return false;
    text << body;
    return true;
}

bool FTPListing::withinEntryCap(std::string const& body, size_t maxEntries) {
    if (maxEntries == 0) return true;
    // Counted as the names are read later: an empty line names nothing and costs nothing, while a
    // line of CRs is a name (one that is refused) like any other.
    size_t const lines = unitftp::linesOf(body, unitftp::Lines::WithoutEmpty).size();
    if (lines <= maxEntries) return true;
    outcome = CurlTransfer::Outcome::TooLarge;
    pastNameCap = true;
    failureText = "more than " + std::to_string(maxEntries) + " names in " + path;
    return false;
}

bool FTPListing::isManifestText(std::string const& body) {
    for (char c : body) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == '\n' || byte == '\r' || byte == '\t') continue;
        if (byte < 0x20 || byte == 0x7f || c == '<' || c == '>') return false;
    }
    return true;
}

void FTPListing::listFactoryManifest() {
    std::string file = FTPFileManager::getInstance()->bundleRoot + path + "/" + "Manifest";
    std::vector<unsigned char> bytes;
    if (!fw::CCFileUtils::sharedFileUtils()->readFile(file, bytes)) return;
    auto end = std::find(bytes.begin(), bytes.end(), static_cast<unsigned char>(0));
    text << std::string(bytes.begin(), end);
}

void FTPListing::listLocalFolder() {
    namespace fs = std::filesystem;
    fs::path folder = FTPFileManager::getInstance()->localRoot + path + "/";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        // status() follows links, so a link to a regular file is listed like the file.
        if (!fs::is_regular_file(it->status(statusError))) continue;
        std::string name = it->path().filename().string();
        name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
        text << name << "\n";
    }
}
