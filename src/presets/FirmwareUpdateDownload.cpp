#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "core/Diagnostics.h"
#include "framework/io/AtomicFile.h"
#include "presets/FirmwareImageCheck.h"
#include "presets/FirmwareUpdate.h"
#include "presets/FirmwareUpdateWork.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitUploadRecords.h"

// The download worker (phase 3): the image fetched from the store, checked, and kept open for the
// upload; an image of the same URL kept from an earlier try is checked again and taken instead.

namespace {

const char* const kRecordSuffix = ".source";

/// The record's text for the image `info` describes, from `url`, without its digest line.
std::string recordHead(std::string const& url, struct stat const& info) {
    return url + "\n" + std::to_string(static_cast<long long>(info.st_size)) + "\n" +
           std::to_string(static_cast<long long>(info.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(info.st_mtim.tv_nsec)) + "\n";
}

/// The digest of every byte of the image open at `fd` (`info` describes it); "" when it cannot be
/// read. A size and a time can be kept while a byte changes: only the bytes tell the image fetched.
std::string imageDigest(int fd, struct stat const& info) {
    return UnitUploadRecords::digestOf(fd, 0, static_cast<long long>(info.st_size));
}

}  // namespace

namespace firmwareupdate {

bool recordImage(std::string const& imagePath, std::string const& url, int fd) {
    struct stat info {};
    if (url.find('\n') != std::string::npos || ::fstat(fd, &info) != 0) return false;
    std::string const digest = imageDigest(fd, info);
    if (digest.empty()) return false;
    return fw::writeFileAtomically(imagePath + kRecordSuffix, recordHead(url, info) + digest + "\n", 0644);
}

std::string recordedUrl(std::string const& imagePath, int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {};
    std::ifstream in(imagePath + kRecordSuffix, std::ios::binary);
    // A record is a few short lines; anything longer is no record of ours.
    std::string text(4096, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    const size_t end = text.find('\n');
    if (end == std::string::npos) return {};
    std::string url = text.substr(0, end);
    // A record of another size or time is of other bytes, and one without a digest (an earlier
    // form) proves nothing: the image is fetched again. Only a match so far has its bytes read.
    std::string const head = recordHead(url, info);
    if (text.compare(0, head.size(), head) != 0) return {};
    std::string const digest = imageDigest(fd, info);
    return !digest.empty() && text == head + digest + "\n" ? url : std::string();
}

void forgetImage(std::string const& imagePath, int fd) {
    struct stat held {};
    struct stat named {};
    if (fd >= 0 && (::fstat(fd, &held) != 0 || ::stat(imagePath.c_str(), &named) != 0 ||
                    held.st_dev != named.st_dev || held.st_ino != named.st_ino))
        return;
    std::remove(imagePath.c_str());
    std::remove((imagePath + kRecordSuffix).c_str());
}

}  // namespace firmwareupdate

void FirmwareUpdate::runDownload(Job& job) {
    auto farewell = firmwareupdate::threadExitLine("Firmware Update");
    diag::info("DOWNLOAD PHASE STARTS ");
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _checkedImage.reset();
    }
    // Read only now: the check this download follows has ended, so its URL is in place.
    std::string url = getImageUrl();
    if (url.empty()) {
        // Nothing to fetch (the update button went straight to the download, or the check found
        // nothing): the screen that waits for the image must hear it.
        queueNetworkError(job, kNoImageUrlText);
        firmwareupdate::printPhaseEnd();
        return;
    }
    // The image of this very URL, kept from an earlier try that the unit did not confirm, is taken
    // again: checked once more (another program may have changed the cache), it is what the store would
    // send.
    std::shared_ptr<std::FILE> checked = firmwareupdate::openImage(_imagePath);
    if (checked && firmwareupdate::recordedUrl(_imagePath, fileno(checked.get())) == url) {
        diag::info("Checking the firmware image kept from an earlier try");
        const std::string problem =
            FirmwareImageCheck::problem(fileno(checked.get()), TransferLimits::firmwareImage().maxBytes,
                                        [this, &job] { return isCancelled(job); });
        if (problem.empty()) return keepChecked(job, std::move(checked));
        if (problem == FirmwareImageCheck::kStoppedText) {
            diag::info("The firmware image check was stopped");
            queueNetworkError(job, kInvalidImageText + problem);
            return;
        }
        diag::infof("The image kept is refused (%s): it is fetched again\n", problem.c_str());
        firmwareupdate::forgetImage(_imagePath, fileno(checked.get()));
    }
    checked.reset();
    // The received file is checked under its temporary name and kept open: the upload sends these
    // very bytes and need not read them through again.
    std::string refusal;
    auto check = [this, &job, &refusal, &checked](std::string const& received) {
        std::shared_ptr<std::FILE> file = firmwareupdate::openImage(received);
        if (!file) return refusal = "cannot read the received file: " + std::string(std::strerror(errno));
        diag::info("Checking the firmware image");
        refusal = FirmwareImageCheck::problem(fileno(file.get()), TransferLimits::firmwareImage().maxBytes,
                                              [this, &job] { return isCancelled(job); });
        if (refusal == FirmwareImageCheck::kStoppedText) diag::info("The firmware image check was stopped");
        if (refusal.empty()) checked = std::move(file);
        return refusal;
    };
    std::string failure =
        Callbacks::fetch(job, url, _imagePath, TransferLimits::firmwareImage(), std::move(check));
    if (!failure.empty()) {
        // Half an image, or an error page, never reaches the unit: the transfer left no file, and the
        // image already there stays only where it is one that was checked (its record says so).
        std::shared_ptr<std::FILE> earlier = firmwareupdate::openImage(_imagePath);
        if (!earlier || firmwareupdate::recordedUrl(_imagePath, fileno(earlier.get())).empty())
            firmwareupdate::forgetImage(_imagePath, earlier ? fileno(earlier.get()) : -1);
        if (isCancelled(job)) diag::info("The firmware download was cancelled");
        queueNetworkError(
            job, refusal.empty() ? std::string(kImageText) + ": " + failure : kInvalidImageText + refusal);
        firmwareupdate::printPhaseEnd();
        return;
    }
    if (!checked) {
        diag::info("Couldnt open '" + _imagePath + "': " + std::strerror(errno));
        queueNetworkError(job, kImageText);
        return;
    }
    if (!firmwareupdate::recordImage(_imagePath, url, fileno(checked.get())))
        diag::errorf("The firmware image's record could not be written: %s\n", std::strerror(errno));
    keepChecked(job, std::move(checked));
}

void FirmwareUpdate::keepChecked(Job& job, std::shared_ptr<std::FILE> checked) {
    struct stat info {};
    if (::fstat(fileno(checked.get()), &info) != 0) {
        diag::info("Couldnt open '" + _imagePath + "': " + std::strerror(errno));
        queueNetworkError(job, kImageText);
        return;
    }
    diag::info("Size of " + _imagePath + " = " + std::to_string(info.st_size));
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _checkedImage = std::move(checked);
        _checkedImageSize = info.st_size;
    }
    // The image is whole and checked: only now is the download done. Without a known size the
    // progress function stayed silent, so this may be the only report.
    queueFor(job, {Report::Progress, 100, false, {}});
    firmwareupdate::printPhaseEnd();
}
