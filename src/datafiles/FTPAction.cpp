#include "datafiles/FTPAction.h"

#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "controls/binding/ControlServices.h"
#include "datafiles/FTPFileManager.h"
#include "shell/ProxySettings.h"
#include "shell/TransferProgress.h"
#include "transfer/CurlTranscript.h"

namespace {

const char* const kLogin = "rz4ftp:wokrunel@907";
const long kHighestPort = 65535;

}  // namespace

CURL* FTPAction::curl = nullptr;
FTPAction::TimeLimits FTPAction::timeLimits;

FTPAction::FTPAction()
    : host(ControlServices::_deviceDefinition.address),
      port(static_cast<int>(ControlServices::unitFtpPort)),
      login(kLogin) {}

FTPAction::~FTPAction() = default;

// --- Running ---

void FTPAction::start(std::function<void()> done, std::function<void(float)> progress,
                      std::function<void()> error) {
    this->done = std::move(done);
    this->progress = std::move(progress);
    this->error = std::move(error);
    TransferProgress::Scope showing(progressName());
    _perform();
}

int FTPAction::_curlProgress(void* action, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                             curl_off_t ulnow) {
    auto* self = static_cast<FTPAction*>(action);
    TransferProgress::report(dltotal != 0 ? dlnow : ulnow, dltotal != 0 ? dltotal : ultotal);
    float fraction = 0.f;
    if (dltotal != 0) {
        fraction = static_cast<float>(static_cast<double>(dlnow) / static_cast<double>(dltotal));
    } else if (ultotal != 0) {
        fraction = static_cast<float>(static_cast<double>(ulnow) / static_cast<double>(ultotal));
    }
    if (self && self->progress) self->progress(fraction);
    return 0;
}

void FTPAction::reportDone() {
    if (done) done();
}

void FTPAction::reportError() {
    if (error) error();
}

void FTPAction::joinThread(std::thread& worker) {
    if (worker.joinable()) worker.join();
}

std::thread& FTPAction::launch(std::thread& worker) {
    joinThread(worker);
    worker = std::thread([this] { _perform(); });
    return worker;
}

size_t FTPAction::appendReceived(std::vector<unsigned char>& data, char const* bytes, size_t size,
                                 size_t count) {
    size_t n = size * count;
    data.insert(data.end(), reinterpret_cast<unsigned char const*>(bytes),
                reinterpret_cast<unsigned char const*>(bytes) + n);
    return n;
}

// --- Checks ---

bool FTPAction::nameIsSafe(std::string const& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\r\n\0", 4)) == std::string::npos;
}

bool FTPAction::folderIsSafe(std::string const& folder) {
    return !folder.empty() && folder.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// --- Handle options ---

bool FTPAction::setUnitOptions(std::string const& url) {
    curl_easy_reset(curl);
    return curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_PORT, static_cast<long>(port)) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp") == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_USERPWD, login.c_str()) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &FTPAction::_curlProgress) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_XFERINFODATA, static_cast<void*>(this)) == CURLE_OK;
}

bool FTPAction::setStoreOptions(std::string const& url, curl_write_callback write) {
    if (!renewHandle()) return false;
    return curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<void*>(this)) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &FTPAction::_curlProgress) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_XFERINFODATA, static_cast<void*>(this)) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
           CurlTranscript::attach(curl) && setProxyOptions();
}

bool FTPAction::setProxyOptions() {
    ProxySettings const& settings = *ProxySettings::getInstance();
    if (!settings.proxyEnable) return true;
    // The port is typed by the user; a number that is no port means libcurl's default.
    long proxyPort = settings.getProxyPortNumber();
    if (proxyPort < 0 || proxyPort > kHighestPort) proxyPort = 0;
    if (curl_easy_setopt(curl, CURLOPT_PROXY, settings.proxyIP.c_str()) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, proxyPort) != CURLE_OK) {
        return false;
    }
    if (!settings.proxyAuthentication) return true;
    return curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, settings.proxyUser.c_str()) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, settings.proxyPassword.c_str()) == CURLE_OK;
}

bool FTPAction::setTransferLimits() {
    // An FTP command's reply is waited for outside the data transfer, where the speed limit does not
    // look; the reply limit covers that wait.
    return curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeLimits.connectSeconds) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeLimits.idleSeconds) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeLimits.idleSeconds) == CURLE_OK;
}

bool FTPAction::renewHandle() {
    if (curl) curl_easy_cleanup(curl);
    curl = curl_easy_init();
    return curl != nullptr;
}

// --- Local files ---

bool FTPAction::writeLocalFile(std::string const& folder, std::string const& name, unsigned char const* data,
                               size_t size) {
    std::string directory = FTPFileManager::getInstance()->localRoot + folder;
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) return false;
    std::string target = directory + "/" + name;
    // Written beside the target and renamed over it, so a failed write never leaves a partial file
    // nor spoils the copy already there.
    std::string temporary = target + ".part";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return false;
    bool written = (size == 0 || std::fwrite(data, 1, size, out) == size);
    written = (std::fflush(out) == 0) && written;
    written = (std::fclose(out) == 0) && written;
    if (written && std::rename(temporary.c_str(), target.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}
