#include "datafiles/FTPAction.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "controls/binding/ControlServices.h"
#include "datafiles/FTPFileManager.h"
#include "framework/io/AtomicFile.h"
#include "shell/ProxySettings.h"
#include "shell/TransferProgress.h"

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
    outcome = CurlTransfer::Outcome::Done;
    failureText.clear();
    TransferProgress::Scope showing(progressName());
    _perform();
}

bool FTPAction::reportProgress(long long done, long long total) {
    bool goOn = TransferProgress::report(done, total);
    float fraction = total > 0 ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total)) : 0.f;
    if (progress) progress(fraction);
    return goOn;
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

// --- Checks ---

bool FTPAction::nameIsSafe(std::string const& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\r\n\0", 4)) == std::string::npos;
}

bool FTPAction::folderIsSafe(std::string const& folder) {
    return !folder.empty() && folder.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// --- Handle options ---

namespace {

/// The kind's limits with the manager's time limits (which tests shorten) where they are tighter.
TransferLimits tightened(TransferLimits limits, bool listing) {
    FTPAction::TimeLimits const& time = FTPAction::timeLimits;
    auto tighten = [](auto& value, auto limit) {
        if (limit > 0 && limit < value) value = limit;
    };
    tighten(limits.connectSeconds, time.connectSeconds);
    tighten(limits.stallSeconds, time.idleSeconds);
    if (listing) tighten(limits.deadlineSeconds, static_cast<double>(time.listingSeconds));
    return limits;
}

}  // namespace

std::unique_ptr<CurlTransfer> FTPAction::unitTransfer(std::string const& url, TransferLimits limits) {
    auto transfer = std::make_unique<CurlTransfer>(curl, CurlTransfer::Peer::Unit, url,
                                                   tightened(limits, actionType == FTP_LISTING));
    transfer->setLogin(login);
    transfer->setPort(port);
    transfer->onProgress([this](long long done, long long total) { return reportProgress(done, total); });
    return transfer;
}

std::unique_ptr<CurlTransfer> FTPAction::storeTransfer(std::string const& url, TransferLimits limits) {
    // A fresh handle: nothing of a unit transfer (its login above all) may reach the store.
    renewHandle();
    auto transfer = std::make_unique<CurlTransfer>(curl, CurlTransfer::Peer::Store, url,
                                                   tightened(limits, actionType == FTP_LISTING));
    ProxySettings const& settings = *ProxySettings::getInstance();
    if (settings.proxyEnable) {
        // The port is typed by the user; a number that is no port means libcurl's default.
        long proxyPort = settings.getProxyPortNumber();
        if (proxyPort < 0 || proxyPort > kHighestPort) proxyPort = 0;
        if (settings.proxyAuthentication) {
            transfer->setProxy(settings.proxyIP, proxyPort, settings.proxyUser, settings.proxyPassword);
        } else {
            transfer->setProxy(settings.proxyIP, proxyPort);
        }
    }
    transfer->onProgress([this](long long done, long long total) { return reportProgress(done, total); });
    return transfer;
}

bool FTPAction::run(CurlTransfer& transfer) {
    transfer.perform();
    outcome = transfer.outcome();
    failureText = transfer.failureText();
    return transfer.succeeded();
}

void FTPAction::failWith(std::string text) {
    if (outcome == CurlTransfer::Outcome::Done) outcome = CurlTransfer::Outcome::Failed;
    failureText = std::move(text);
}

bool FTPAction::renewHandle() {
    if (curl) curl_easy_cleanup(curl);
    curl = curl_easy_init();
    return curl != nullptr;
}

// --- Local files ---

bool FTPAction::writeLocalFile(std::string const& folder, std::string const& name, std::string const& data) {
    std::string directory = FTPFileManager::getInstance()->localRoot + folder;
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    std::string target = directory + "/" + name;
    if (ec) {
        outcome = CurlTransfer::Outcome::LocalFile;
        failureText = "cannot write " + target + ": " + ec.message();
        return false;
    }
    if (fw::writeFileAtomically(target, data, 0644)) return true;
    outcome = CurlTransfer::Outcome::LocalFile;
    failureText = "cannot write " + target + ": " + std::strerror(errno);
    return false;
}
