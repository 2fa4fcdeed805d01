#include "presets/PresetTransfer.h"

#include <exception>
#include <memory>
#include <utility>

#include "controls/binding/ControlServices.h"
#include "core/streams/KivFileInputStream.h"
#include "formats/presets/FileSystem.h"
#include "formats/presets/OV4Temp/Scene.h"
#include "formats/presets/PresetFile.h"
#include "formats/presets/RZ4File.h"
#include "presets/PresetNameRules.h"
#include "shell/RZ4MessageBox.h"
#include "shell/TransferProgress.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitReplies.h"
#include "transfer/UnitUpload.h"

namespace {

const char* const kPresetFolder = "Presets";

// A preset moves whole through one record: the transfer's cap must never let more through.
static_assert(TransferLimits::kPresetMaxBytes <= static_cast<unsigned long long>(RZ4File::CAPACITY),
              "a preset transfer may move more than one record holds");

}  // namespace

PresetTransfer::PresetTransfer(MessageSink message, ReloadSink reload, DownloadedHook downloaded)
    : _message(std::move(message)),
      _reload(std::move(reload)),
      _downloaded(std::move(downloaded)),
      _port(ControlServices::unitFtpPort) {}

std::string PresetTransfer::slotPath(int slot) {
    return "presets/Preset_" + std::to_string(slot) + ".preset";
}

// --- Transfers ---

bool PresetTransfer::uploadPreset(int slot, std::string const& fileName, std::string const& folder) {
    std::string cause;
    bool unitReached = false;
    try {
        RZ4File record;
        FileSystem::readFile(fileName, record, folder);
        TransferProgress::Scope showing(fileName);
        auto transfer =
            CurlTransfer::unit(nullptr, _address, _port, slotPath(slot), TransferLimits::preset());
        transfer->onProgress(
            [](long long done, long long total) { return TransferProgress::report(done, total); });
        transfer->send(record.data, static_cast<size_t>(record.length));
        UnitUpload upload(*transfer);
        if (upload.perform() == CurlTransfer::Outcome::Done) {
            if (_reload) _reload(slot);
            return true;
        }
        // What the unit holds now, where the cut or refused upload may have changed the slot, is
        // said with the failure: the message is where the user looks.
        cause = uploadFailureCause(slot, transfer->failureText(), upload.keptOnUnit());
        unitReached = transfer->outcome() != CurlTransfer::Outcome::NoConnection;
    } catch (std::exception const& e) {
        // The file could not be read, or is larger than a preset may be.
        cause = e.what();
    } catch (...) {
        // Every failure ends in the one message below.
    }
    // An empty name would make the delete remove the whole folder.
    if (!fileName.empty()) {
        try {
            FileSystem::deleteFile(fileName, folder);
        } catch (...) {
        }
    }
    fail("Error uploading ", fileName, cause);
    // A unit that writes in place holds what came of the cut upload under the slot's name: the list
    // must not go on showing the preset that was there before.
    if (unitReached && _slotRead) _slotRead(slot, readSlot(slot, folder));
    return false;
}

PresetTransfer::SlotHolds PresetTransfer::readSlot(int slot, std::string const& scratchFolder) {
    SlotHolds holds;
    const std::string scratch = ".slot-" + std::to_string(slot);
    try {
        const std::string path = FileSystem::getFilePath(scratch, scratchFolder);
        auto transfer =
            CurlTransfer::unit(nullptr, _address, _port, slotPath(slot), TransferLimits::preset());
        transfer->receiveToFile(path, 0600);
        const CurlTransfer::Outcome outcome = UnitUpload(*transfer).perform();
        if (outcome == CurlTransfer::Outcome::Done) {
            holds.bytes = transfer->received();
            try {
                OV4::KivFileInputStream in(path.c_str());
                OV4::KivString firstText;
                OV4Temp::Scene scene(OV4::KivString(), 0);
                PresetFile::readBody(in, firstText, scene);
                holds.kind = SlotHolds::Preset;
                holds.name = scene.name;
            } catch (std::exception const&) {
                holds.kind = SlotHolds::NotAPreset;
            }
        } else if (outcome == CurlTransfer::Outcome::Refused && transfer->status() == 550 &&
                   unitreplies::meaningOf(550, transfer->lastRefusalLine()) == unitreplies::Meaning::Refused) {
            // The unit answers a fetch of a file it does not hold with 550; a passing one ("550
            // File busy.") says nothing of the slot, and is the unit's reply.
            holds.kind = SlotHolds::Empty;
        } else {
            holds.said = transfer->failureText();
        }
    } catch (std::exception const&) {
        // What the slot holds stays unknown.
    }
    try {
        FileSystem::deleteFile(scratch, scratchFolder);
    } catch (...) {
    }
    return holds;
}

bool PresetTransfer::downloadPreset(int slot, std::string const& fileName) {
    // Only a name the rule takes becomes a file: never a path, a hidden file or the folder itself.
    const std::string refusal = PresetNameRules::refusal(fileName);
    if (!refusal.empty()) {
        fail("Error downloading ", fileName, refusal);
        return false;
    }
    bool saved = false;
    std::string cause;
    try {
        TransferProgress::Scope showing(fileName);
        auto transfer =
            CurlTransfer::unit(nullptr, _address, _port, slotPath(slot), TransferLimits::preset());
        transfer->onProgress(
            [](long long done, long long total) { return TransferProgress::report(done, total); });
        // A preset is no bigger than one record (the static_assert above); it lands whole under a
        // temporary name and replaces nothing before the transfer has ended well.
        transfer->receiveToFile(FileSystem::getFilePath(fileName, kPresetFolder), 0644);
        if (!fileName.empty() && UnitUpload(*transfer).perform() == CurlTransfer::Outcome::Done) {
            saved = true;
            if (_downloaded) _downloaded(fileName);
            return true;
        }
        cause = downloadFailureCause(
            slot, transfer->outcome() == CurlTransfer::Outcome::Refused ? transfer->status() : 0,
            transfer->failureText());
    } catch (std::exception const& e) {
        cause = e.what();
    } catch (...) {
        // Every failure ends in the one message below.
    }
    // Only a file this call wrote is removed: before the transfer ended well nothing of that name
    // was touched, and an empty name would make the delete remove the whole folder.
    if (saved && !fileName.empty()) {
        try {
            FileSystem::deleteFile(fileName, kPresetFolder);
        } catch (...) {
        }
    }
    fail("Error downloading ", fileName, cause);
    return false;
}

std::string PresetTransfer::downloadFailureCause(int slot, long unitReply, std::string const& failureText) {
    const std::string slotText = "slot " + std::to_string(slot);
    // The unit answers a fetch of a file it does not hold with 550: the slot is empty.
    if (unitReply == 550) return "the unit has no preset in " + slotText;
    return failureText.empty() ? slotText : slotText + ": " + failureText;
}

std::string PresetTransfer::uploadFailureCause(int slot, std::string const& failureText,
                                               std::string const& kept) {
    std::string cause = "slot " + std::to_string(slot);
    if (!failureText.empty()) cause += ": " + failureText;
    if (kept.empty()) return cause;
    // The unit's reply may end its sentence where what it holds begins.
    while (!cause.empty() && cause.back() == '.') cause.pop_back();
    return cause + "; " + kept;
}

void PresetTransfer::fail(char const* what, std::string const& fileName, std::string const& cause) {
    // A failed transfer stays until the user acts, like every other failure.
    if (_message) _message(what + fileName, RZ4MessageBox::kUntilDismissed, cause);
}
