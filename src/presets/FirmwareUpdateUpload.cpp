#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "presets/FirmwareImageCheck.h"
#include "presets/FirmwareUpdate.h"
#include "presets/FirmwareUpdateWork.h"
#include "transfer/CurlHandle.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitReplies.h"
#include "transfer/UnitUpload.h"

// The upload worker (phase 4): the image sent to the unit, the unit asked what it holds
// (FirmwareUpdateUnitImage.cpp), and the reboot on the very bytes sent.

namespace {

/// The unit's reason in a transfer's failure text, without the words that say it refused.
std::string unitReason(std::string const& failure) {
    const std::string refused = "the unit refused: ";
    return failure.compare(0, refused.size(), refused) == 0 ? failure.substr(refused.size()) : failure;
}

/// True when the unit itself said no to the upload: a refusal, or a negative FTP reply (4xx, 5xx) that
/// was its last word. A unit never reached, gone silent or out of time did not refuse anything, nor
/// did one whose data connection failed (425, 426) or was reset: a refusal an earlier sending heard
/// (the temporary name's) is not what ended this one.
bool unitRefusedFirmware(CurlTransfer const& transfer) {
    switch (transfer.outcome()) {
        case CurlTransfer::Outcome::Refused:
            return true;
        case CurlTransfer::Outcome::Failed:
            return unitreplies::isRefusal(transfer.status()) && !transfer.engineFailed() &&
                   !transfer.replies().empty() && transfer.replies().back().code == transfer.status();
        default:
            return false;
    }
}

/// `said`, then what the upload left on the unit (`kept`, UnitUpload::keptOnUnit()) where there is
/// any; the unit's reply may end its sentence where that begins.
std::string withKept(std::string said, std::string const& kept) {
    if (kept.empty()) return said;
    while (!said.empty() && said.back() == '.') said.pop_back();
    return said + "; " + kept;
}

}  // namespace

void FirmwareUpdate::runUpload(Job& job) {
    auto farewell = firmwareupdate::threadExitLine("UtilitiesLayer");
    std::string url = "ftp://" + job.unit.address + "/" + firmwareupdate::kUnitImageName;
    diag::info("UPLOAD PHASE STARTS \nSource " + _imagePath + "\nDestination " + url);

    std::shared_ptr<std::FILE> image;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        image = std::move(_checkedImage);
        _checkedImage.reset();
        job.imageSize = _checkedImageSize;
    }
    if (!image) {
        // No download checked an image in this run (one put there some other way, or left by an
        // earlier run): the file opened is checked, and what is sent is read from the same open file.
        image = firmwareupdate::openImage(_imagePath);
        struct stat info {};
        if (!image || ::fstat(fileno(image.get()), &info) != 0) {
            diag::info("Couldnt open '" + _imagePath + "': " + std::strerror(errno));
            queueNetworkError(job, kImageText);
            return;
        }
        std::string refusal =
            FirmwareImageCheck::problem(fileno(image.get()), TransferLimits::firmwareImage().maxBytes,
                                        [this, &job] { return isCancelled(job); });
        if (!refusal.empty()) {
            queueNetworkError(job, kInvalidImageText + refusal);
            return;
        }
        job.imageSize = info.st_size;
    }
    if (std::fseek(image.get(), 0, SEEK_SET) != 0) {
        queueNetworkError(job, kImageText);
        return;
    }
    diag::info("Local file size: " + std::to_string(job.imageSize) + " bytes.\nPath = '" + _imagePath +
               "': ");
    // The application ended while this worker waited for the one before it: nothing was sent.
    if (isEnding()) return;

    // On a unit that renames, the image goes to a name of its own and is renamed to the unit's
    // name only when whole: a second copy updating the same unit never writes into this one's
    // file, and a cut upload leaves nothing under the name the unit flashes. A cut upload is
    // removed either way. Every command after it (the read-back, the size, a removal) goes on the
    // upload's session: a unit that takes one session per client turns a second one away, so
    // without a handle to keep the session on nothing is sent at all.
    CurlHandle const session = CurlHandle::make();
    if (!session) {
        diag::error("Firmware upload: no transfer handle");
        queueNetworkError(job, kNoSessionText);
        return;
    }
    auto transfer = CurlTransfer::unit(session.get(), job.unit.address, static_cast<long>(job.ftpPort),
                                       firmwareupdate::kUnitImageName,
                                       Callbacks::limitsFor(TransferLimits::firmwareImage()));
    transfer->sendFile(image.get(), job.imageSize);
    transfer->onProgress(
        [&job](long long done, long long total) { return Callbacks::progress(job, done, total); });
    std::string why;
    Proof proof = Proof::ReadBack;
    UnitImage found = UnitImage::NotConfirmed;
    UnitUpload upload(*transfer);
    if (upload.perform() != CurlTransfer::Outcome::Done) {
        // The transfer has deleted what reached the unit, so no half image stays there.
        if (isEnding()) diag::info("The firmware upload was cut: the application ends");
        // Cancelled before its first byte went: the screen has ended the update already.
        if (isCancelled(job)) {
            diag::info("The firmware upload was cancelled");
            return;
        }
        // The unit keeps its firmware and its connection: no reboot, and the screen shows why. Only
        // a refusal of the unit is called one, with the unit's own reason; an unreachable or silent
        // unit is not. What the upload left on the unit (another program's image emptied, a part
        // of ours the unit may still hold) is said with it.
        const std::string failure = transfer->failureText();
        const std::string kept = upload.keptOnUnit();
        if (unitRefusedFirmware(*transfer)) {
            queueNetworkError(job,
                              withKept(std::string(kUnitRefusedText) + ": " + unitReason(failure), kept));
            return;
        }
        const bool sentEveryByte =
            job.imageSize > 0 && transfer->sent() == static_cast<unsigned long long>(job.imageSize);
        if (!sentEveryByte || isEnding()) {
            queueNetworkError(job, withKept(kUploadFailedText + failure, kept));
            return;
        }
        // Every byte went, and the answer that would say the unit has them did not come (lost with
        // the connection, a rename's among them). Only the unit can say whether it holds the image
        // whole: it is read back on a session of its own, and one it holds whole is rebooted on.
        // Under the image's own name, a removal the unit refused for good is not asked again; one
        // that ended undecided is, and what it ends with is said in place of the upload's word.
        const bool keptIsImage = upload.removalRefused() && upload.landedUnderOwnName();
        const std::string keptSaid = keptIsImage || !upload.landedUnderOwnName() ? kept : std::string();
        transfer.reset();
        found = unitHolds(job, session, image.get(), proof, why);
        if (found != UnitImage::Same) {
            refuseFailedUpload(job, session, image.get(), found, why, failure, keptSaid, keptIsImage);
            return;
        }
        diag::infof("The unit holds the image whole, though the upload ended so: %s\n",
                    PeerText::escaped(failure).c_str());
    } else {
        transfer.reset();
        diag::info("0 response (success)");
        // Another copy may have written the unit's image at the same time (a plain unit mixes two
        // uploads into one file), or put its own in place since: the unit is rebooted only on the
        // bytes this one sent. The local image stays until then (a next try sends it again).
        found = unitHolds(job, session, image.get(), proof, why);
        if (found != UnitImage::Same) {
            refuseReboot(job, session, image.get(), found, why);
            return;
        }
    }
    queueFor(job, {Report::Progress, 100, false, {}});
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _imageUrl.clear();
    }
    // The screen says that the unit restarts; it stays readable for a while before the reboot drops
    // the connection and the start screen replaces it. An application that ends meanwhile sends the
    // reboot at once: the screen said it, and the unit must not keep an image it never flashes.
    waitBeforeReboot(job.restartDelay);
    // The pause left room for another copy to replace the image: the unit is asked once more, and
    // the screen then says what it answered instead of the restart. The session that asked is
    // closed only after the reboot, so a unit slow to answer its QUIT never holds the reboot back.
    found = confirmBeforeReboot(job, session, proof, image.get(), why);
    if (found != UnitImage::Same) {
        refuseReboot(job, session, image.get(), found, why);
        return;
    }
    try {
        if (job.reboot) job.reboot(job.unit.address);
    } catch (std::exception const& e) {
        diag::errorf("Reboot request failed: %s\n", PeerText::escaped(e.what()).c_str());
        queueNetworkError(job,
                          kNotConfirmedText + std::string(kRebootNotSentText) + PeerText::escaped(e.what()));
        return;
    } catch (...) {
        diag::error("Reboot request failed");
        queueNetworkError(job, kNotConfirmedText + std::string(kRebootNotSentText) + "unknown failure");
        return;
    }
    // The unit has the image and flashes it: a copy kept would only fill the cache. One another copy
    // of the application put under its name since stays.
    firmwareupdate::forgetImage(_imagePath, fileno(image.get()));
    image.reset();
    // The unit comes back with other firmware: what was learnt of its FTP server is asked again.
    CurlTransfer::forgetUnit(job.unit.address, static_cast<long>(job.ftpPort));
    queueFor(job, {Report::ReturnToStart, 0, false, {}});
}
