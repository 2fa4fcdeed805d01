/*
 * Fetches the store's update list to a local file, picks its best revision and compares that with
 * the unit's version. Each way out queues a single result for the job and then prints the phase
 * end. The image URL found here is shared under `_mutex` with the download, which reads it once
 * the check has ended.
 */
#include <mutex>
#include <string>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "presets/FirmwareUpdate.h"
#include "presets/FirmwareUpdateWork.h"
#include "transfer/TransferLimits.h"

// The check worker (phases 1 and 2): the store's update list, fetched and read for a firmware
// newer than the unit's.

namespace {

const char* const kUpdateListContainer = "vexo-rz4-update";
const char* const kTestUpdateListContainer = "vexo-rz4-update-test";

}  // namespace

void FirmwareUpdate::runCheck(Job& job) {
    auto farewell = firmwareupdate::threadExitLine("Firmware Update");
    diag::info("VERSION CHECK PHASE STARTS ");
    if (job.storeUrl.empty()) {
        diag::error("No download store is configured");
        queueNetworkError(job, std::string(kCheckFailedText) + "no connection");
        firmwareupdate::printPhaseEnd();
        return;
    }
    std::string url = job.storeUrl + (job.proxy.testMode ? kTestUpdateListContainer : kUpdateListContainer) +
                      "/" + firmwareupdate::kUpdateListName;
    std::string failure = Callbacks::fetch(job, url, _xmlPath, TransferLimits::updateList());
    if (!failure.empty()) {
        queueNetworkError(job, kCheckFailedText + failure);
        firmwareupdate::printPhaseEnd();
        return;
    }
    firmwareVersion best;
    try {
        // Besides malformed XML, a missing "xml.config" or an unnamed entry before the maker's
        // throws; a list without a usable revision returns an empty `imageUrl` instead.
        best = latestVersionFromXML(_xmlPath);
    } catch (std::exception const& e) {
        diag::infof("XML Error: %s\n", PeerText::escaped(e.what()).c_str());
        queueNetworkError(job, kUnreadableListText);
        firmwareupdate::printPhaseEnd();
        return;
    }
    firmwareVersion unit(job.unit.softwareVersion);
    bool available = !best.imageUrl.empty() && best.isNewerThan(unit);
    if (available) {
        // Stored before the report is queued, so whoever acts on the report finds the URL in
        // place.
        std::lock_guard<std::mutex> lock(_mutex);
        _imageUrl = best.imageUrl;
    }
    queueFor(job, {Report::Available, 0, available, available ? best.imageUrl : std::string(),
                   job.phase == PHASE_CHECK_AT_CONNECT});
    firmwareupdate::printPhaseEnd();
}
