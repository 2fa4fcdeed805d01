// The firmware update's own work, shared by the files it is split into: what a worker copies when
// its phase starts (Job), what it queues for the GUI thread (Report), the transfers with the
// store (Callbacks), and the names and helpers of more than one phase. Included by
// FirmwareUpdate*.cpp only.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "core/Diagnostics.h"
#include "framework/model/base/ccScopeExit.h"
#include "presets/FirmwareImageCheck.h"
#include "presets/FirmwareUpdate.h"
#include "shell/ProxySettings.h"
#include "shell/StoreProxy.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"

namespace firmwareupdate {

/// The update list's name, in the store's container and in the cache.
inline const char* const kUpdateListName = "update.xml";
/// The image's name on the unit.
inline const char* const kUnitImageName = "updRZ4Tar";

/// The worker's farewell line, written when its phase ends, however it ends.
inline auto threadExitLine(const char* where) {
    return fw::ccScopeExit(
        [where] { diag::info(std::string("\n============ Thread Exit in ") + where + " ============\n"); });
}

inline void printPhaseEnd() {
    diag::info("PHASE END ");
}

/// An image file held open: the bytes it holds stay those checked, whatever happens to its name.
inline std::shared_ptr<std::FILE> openImage(std::string const& path) {
    // Held through the upload: a child the application starts meanwhile must not inherit it.
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) return nullptr;
    return std::shared_ptr<std::FILE>(file, [](std::FILE* f) { std::fclose(f); });
}

// --- The checked image kept in the cache (FirmwareUpdateDownload.cpp) ---
// A checked image stays in the cache until the unit has confirmed it, with a record beside it of
// the URL it came from, of the size and modification time it had when checked and of the digest of
// its bytes: a later try of the same update sends it again rather than fetching it again, only
// while it holds those very bytes, and the start's sweep can still compare a cut copy on the unit
// with it.

/// Records that the checked image open at `fd`, now under `imagePath`, came from `url`; false when
/// the record could not be written (the image is then fetched again next time).
bool recordImage(std::string const& imagePath, std::string const& url, int fd);
/// The URL the image open at `fd` was recorded for; empty without a record, or with a record of
/// other bytes (another size, modification time or digest) or of none (an earlier record's form).
std::string recordedUrl(std::string const& imagePath, int fd);
/// Removes the image and its record, but only while `imagePath` still names the file open at `fd`
/// (`fd` -1: whatever it names): an image another copy of the application put there since stays.
void forgetImage(std::string const& imagePath, int fd);

}  // namespace firmwareupdate

// --- Jobs and reports ---

struct FirmwareUpdate::Job {
    FirmwareUpdate* owner;
    updatePhase phase;
    Unit unit;
    ProxySettings proxy;
    std::string storeUrl;
    unsigned int ftpPort;
    RebootSender reboot;
    double restartDelay;
    unsigned long long number = 0;  ///< counts the starts; cancel() stops every number up to its own
    long long imageSize = 0;        ///< size of the image being uploaded
    int lastPercent = 0;            ///< the percent last queued; only changes are, and 0 goes without saying
    bool readingBack = false;       ///< the upload reads the unit's image back
    bool quietReadBack = false;     ///< and queues no progress for it (the screen says the restart)
};

struct FirmwareUpdate::Report {
    enum Kind { Progress, Available, NetworkError, ReturnToStart, Step };
    Kind kind;
    int percent = 0;
    bool available = false;
    std::string imageUrl;  ///< Available: the image; NetworkError: what went wrong; Step: what it does
    bool atConnect = false;
    unsigned long long job = 0;  ///< the number of the job that queued it; 0 for start() itself
    bool upload = false;         ///< queued by an upload, which cancel() stops only before its first byte
};

// --- Transfers ---

struct FirmwareUpdate::Callbacks {
    /// Queues the percent of a download (of a known size) or of the upload when it changed.
    /// 100 is kept for the worker: it says that the phase ended well (the image passed its check,
    /// the unit answered that it has it), which the last byte moved does not. A check or a download
    /// that was cancelled stops here.
    static bool progress(Job& job, long long done, long long total) {
        // The application ends: an upload is cut too, and the transfer deletes what reached the unit.
        if (job.owner->isEnding()) return false;
        if (job.phase == PHASE_UPLOAD) {
            // Until its first byte goes an upload can be cancelled; its read-back has a stop of its
            // own (stopUnitCheck).
            if (!job.readingBack && !job.owner->commitUpload(job, done > 0)) return false;
            total = job.imageSize;
        } else if (job.owner->isCancelled(job)) {
            return false;
        }
        if (job.phase != PHASE_DOWNLOAD && job.phase != PHASE_UPLOAD) return true;
        if (total <= 0) return true;
        // 99 only once every byte is there: it then stands while the image is checked or the unit
        // answers.
        const double ceiling = done < total ? 98.0 : 99.0;
        int percent =
            static_cast<int>(std::min(std::max(100.0 * double(done) / double(total), 0.0), ceiling));
        if (percent != job.lastPercent) {
            job.lastPercent = percent;
            job.owner->queueFor(job, {Report::Progress, percent, false, {}});
        }
        return true;
    }

    /// The kind's limits (already shrunk by RZ4_TRANSFER_LIMITS) within the update's own connection
    /// and stall limits.
    static TransferLimits limitsFor(TransferLimits limits) {
        limits.connectSeconds = std::min(limits.connectSeconds, CONNECT_TIMEOUT_SECONDS);
        limits.stallSeconds = std::min(limits.stallSeconds, STALL_SECONDS);
        return limits;
    }

    /// Fetches `url` from the store (HTTP or HTTPS only, redirects included, since the image URL
    /// comes from the list) into `path` within `limits`; the file replaces the old one only when
    /// whole and, when there is a `check`, accepted by it. Empty on success, else what went wrong.
    static std::string fetch(Job& job, std::string const& url, std::string const& path, TransferLimits limits,
                             CurlTransfer::FileCheck check = {}) {
        auto transfer = CurlTransfer::store(nullptr, url, job.storeUrl, storeProxyFromSettings(job.proxy),
                                            limitsFor(limits));
        transfer->onProgress([&job](long long done, long long total) { return progress(job, done, total); });
        // Only a whole answer to the request is the file: a part (206), a choice of places (300) or
        // any other status that is no error is no list and no image.
        CurlTransfer* running = transfer.get();
        transfer->receiveToFile(path, 0644, [running, check](std::string const& received) {
            if (running->status() != 200) {
                return "the store answered with status " + std::to_string(running->status()) +
                       " instead of the file";
            }
            return check ? check(received) : std::string();
        });
        if (transfer->perform() == CurlTransfer::Outcome::TooLarge)
            return "the answer is larger than " + FirmwareImageCheck::sizeText(transfer->limits().maxBytes);
        return transfer->failureText();
    }
};
