/*
 * Carries the steps the concrete actions share. start() stores the callbacks, clears the last
 * result and calls the subclass's _perform(), which builds a transfer with unitTransfer or
 * storeTransfer and passes it to run() or receiveDataFile(). run() copies the result into outcome,
 * failureText and status, and the subclass then calls reportDone or reportError. The transfers
 * work on the one static handle, so they must not overlap.
 */
#include "datafiles/FTPAction.h"

#include <filesystem>
#include <vector>

#include "controls/binding/ControlServices.h"
#include "datafiles/FTPFileManager.h"
#include "formats/datafiles/WizardInfo.h"
#include "framework/model/resources/CCFileUtils.h"
#include "shell/ProxySettings.h"
#include "shell/StoreProxy.h"
#include "shell/TransferProgress.h"
#include "transfer/UnitUpload.h"

CurlHandle FTPAction::curl;

FTPAction::FTPAction()
    : host(ControlServices::_deviceDefinition.address),
      port(static_cast<int>(ControlServices::unitFtpPort)),
      login(CurlTransfer::unitLogin()) {}

FTPAction::~FTPAction() = default;

// --- Running ---

void FTPAction::start(std::function<void()> done, std::function<void(float)> progress,
                      std::function<void()> error) {
    this->done = std::move(done);
    this->progress = std::move(progress);
    this->error = std::move(error);
    // failWith() overwrites only Done, so an outcome left by an earlier run would otherwise
    // survive a refusal in this one.
    outcome = CurlTransfer::Outcome::Done;
    failureText.clear();
    status = 0;
    TransferProgress::Scope showing(progressName());
    _perform();
}

bool FTPAction::reportProgress(long long done, long long total) {
    bool goOn = TransferProgress::report(done, total);
    // 512 of 2048 bytes gives 0.25; an unknown total (0 or less) gives 0 rather than a division by
    // zero.
    float fraction =
        total > 0 ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total)) : 0.f;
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
    // Joining a thread that was never started, or was already joined, would throw.
    if (worker.joinable()) worker.join();
}

std::thread& FTPAction::launch(std::thread& worker) {
    // Assigning over a std::thread that is still joinable terminates the program.
    joinThread(worker);
    worker = std::thread([this] { _perform(); });
    return worker;
}

// --- Checks ---

bool FTPAction::nameIsSafe(std::string const& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length 4 keeps the NUL in the set; without it the literal would end after "\n".
    return name.find_first_of(std::string("/\r\n\0", 4)) == std::string::npos;
}

bool FTPAction::folderIsSafe(std::string const& folder) {
    // "/" is left out of this set, so a nested folder such as "a/b" passes.
    return !folder.empty() && folder.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// --- Transfers ---

std::unique_ptr<CurlTransfer> FTPAction::unitTransfer(std::string const& path, TransferLimits const& limits) {
    auto transfer = CurlTransfer::unit(curl.get(), host, port, path, limits);
    // The callback holds `this`, so the action must outlive the transfer.
    transfer->onProgress([this](long long done, long long total) { return reportProgress(done, total); });
    return transfer;
}

std::unique_ptr<CurlTransfer> FTPAction::storeTransfer(std::string const& url, TransferLimits const& limits) {
    // A fresh handle: nothing of a unit transfer (its login above all) may reach the store.
    renewHandle();
    auto transfer = CurlTransfer::store(curl.get(), url, FTPFileManager::getStoreUrl(),
                                        storeProxyFromSettings(*ProxySettings::getInstance()), limits);
    transfer->onProgress([this](long long done, long long total) { return reportProgress(done, total); });
    return transfer;
}

bool FTPAction::run(CurlTransfer& transfer) {
    UnitUpload upload(transfer);
    upload.perform();
    outcome = transfer.outcome();
    failureText = transfer.failureText();
    status = transfer.status();
    // What a failed upload left on the unit (an earlier file kept or emptied, an empty new file,
    // part of it that may still be there) goes with the failure to the page the user reads.
    std::string const& kept = upload.keptOnUnit();
    // "timed out." with a kept text "part remains" becomes "timed out; part remains"; with no
    // failure text, the kept text stands alone.
    if (!transfer.succeeded() && !kept.empty()) {
        while (!failureText.empty() && failureText.back() == '.') failureText.pop_back();
        failureText += (failureText.empty() ? "" : "; ") + kept;
    }
    return transfer.succeeded();
}

void FTPAction::failWith(std::string text) {
    // A more specific outcome, such as Cancelled, stays; only the text is replaced.
    if (outcome == CurlTransfer::Outcome::Done) outcome = CurlTransfer::Outcome::Failed;
    failureText = std::move(text);
}

bool FTPAction::renewHandle() {
    curl = CurlHandle::make();
    return static_cast<bool>(curl);
}

// --- Received files ---

bool FTPAction::receiveDataFile(CurlTransfer& transfer, std::string const& folder, std::string const& name) {
    std::string directory = FTPFileManager::getInstance()->localRoot + folder;
    std::error_code ec;
    // With `ec` this reports failure instead of throwing, and a folder that already exists is no
    // error.
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        outcome = CurlTransfer::Outcome::LocalFile;
        failureText = "cannot write " + directory + "/" + name + ": " + ec.message();
        return false;
    }
    // An empty result means the file is accepted. The check uses the target's name, since
    // `received` is the path of the file as it arrived.
    transfer.receiveToFile(directory + "/" + name, 0644, [name](std::string const& received) {
        return isDataFile(received, name) ? std::string() : "not a data file: " + name;
    });
    return run(transfer);
}

bool FTPAction::isDataFile(std::string const& path, std::string const& name) {
    std::vector<unsigned char> bytes;
    // The size test protects the cast below: 0x100000001 bytes would otherwise wrap to 1.
    if (fw::CCFileUtils::sharedFileUtils()->readFileUpTo(path, bytes, TransferLimits::dataFile().maxBytes) !=
            fw::CCFileUtils::ReadResult::Read ||
        bytes.empty() || bytes.size() > 0xFFFFFFFFu)
        return false;
    unsigned int payloadOffset = 0;
    return WizardInfo().checkData(bytes.data(), static_cast<unsigned int>(bytes.size()), payloadOffset, name);
}
