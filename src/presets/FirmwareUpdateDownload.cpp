#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "core/Diagnostics.h"
#include "presets/FirmwareImageCheck.h"
#include "presets/FirmwareUpdate.h"
#include "presets/FirmwareUpdateWork.h"
#include "transfer/TransferLimits.h"

// The download worker (phase 3): the image fetched from the store, checked, and kept open for the
// upload.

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
    // The received file is checked under its temporary name and kept open: the upload sends these
    // very bytes and need not read them through again.
    std::string refusal;
    std::shared_ptr<std::FILE> checked;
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
        // Half an image, or an error page, never reaches the unit: the transfer left no file, and an
        // older image would be no better.
        std::remove(_imagePath.c_str());
        if (isCancelled(job)) diag::info("The firmware download was cancelled");
        queueNetworkError(
            job, refusal.empty() ? std::string(kImageText) + ": " + failure : kInvalidImageText + refusal);
        firmwareupdate::printPhaseEnd();
        return;
    }
    struct stat info {};
    if (!checked || ::fstat(fileno(checked.get()), &info) != 0) {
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
