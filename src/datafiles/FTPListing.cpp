#include "datafiles/FTPListing.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "datafiles/FTPFileManager.h"
#include "framework/model/resources/CCFileUtils.h"

FTPListing::FTPListing() {
    actionType = FTP_LISTING;
}

FTPListing::~FTPListing() {
    joinThread(listingThread);
}

void FTPListing::_perform() {
    text.str(std::string());
    text.clear();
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

size_t FTPListing::_curlDirectoryResponse(char* bytes, size_t size, size_t count, void* listing) {
    size_t n = size * count;
    static_cast<FTPListing*>(listing)->text.write(bytes, static_cast<std::streamsize>(n));
    return n;
}

// --- Modes ---

bool FTPListing::listUnitFolder() {
    // Without a handle nothing was listed; an empty text would pass for an empty unit.
    if (!curl) return false;
    std::string url = "ftp://" + host + "/" + path + "/";
    bool ok =
        setUnitOptions(url) && curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &FTPListing::_curlDirectoryResponse) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<void*>(this)) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeLimits.listingSeconds) == CURLE_OK;
    return ok && curl_easy_perform(curl) == CURLE_OK;
}

bool FTPListing::listCloudManifest() {
    bool ok = setStoreOptions(path, &FTPListing::_curlDirectoryResponse) &&
              curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeLimits.listingSeconds) == CURLE_OK;
    if (!ok || curl_easy_perform(curl) != CURLE_OK) return false;
    // An error page or a file of another kind would read as a manifest naming nothing, which says
    // "nothing newer in the store" when the store could not be read at all.
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return false;
    return status >= 200 && status <= 299 && isManifestText(text.str());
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
