#include "presets/PresetTransfer.h"

#include <cstring>
#include <memory>
#include <utility>

#include "controls/binding/ControlServices.h"
#include "formats/presets/FileSystem.h"
#include "formats/presets/RZ4File.h"
#include "shell/RZ4MessageBox.h"
#include "shell/TransferProgress.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"

namespace {

const char* const kPresetFolder = "Presets";
const char* const kPresetFtpLogin = "rz4ftp:wokrunel@907";

}  // namespace

PresetTransfer::PresetTransfer(MessageSink message, ReloadSink reload, DownloadedHook downloaded)
    : _message(std::move(message)),
      _reload(std::move(reload)),
      _downloaded(std::move(downloaded)),
      _port(ControlServices::unitFtpPort) {}

std::string PresetTransfer::slotUrl(int slot) const {
    return "ftp://" + _address + ":" + std::to_string(_port) + "/presets/Preset_" + std::to_string(slot) +
           ".preset";
}

// --- Transfers ---

bool PresetTransfer::uploadPreset(int slot, std::string const& fileName, std::string const& folder) {
    try {
        RZ4File record;
        FileSystem::readFile(fileName, record, folder);
        TransferProgress::Scope showing(fileName);
        CurlTransfer transfer(nullptr, CurlTransfer::Peer::Unit, slotUrl(slot), TransferLimits::preset());
        transfer.setLogin(kPresetFtpLogin);
        transfer.onProgress(
            [](long long done, long long total) { return TransferProgress::report(done, total); });
        transfer.send(record.data, static_cast<size_t>(record.length));
        if (transfer.perform() == CurlTransfer::Outcome::Done) {
            if (_reload) _reload(slot);
            return true;
        }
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
    fail("Error uploading ", fileName);
    return false;
}

bool PresetTransfer::downloadPreset(int slot, std::string const& fileName) {
    bool saving = false;
    try {
        std::string received;
        TransferProgress::Scope showing(fileName);
        CurlTransfer transfer(nullptr, CurlTransfer::Peer::Unit, slotUrl(slot), TransferLimits::preset());
        transfer.setLogin(kPresetFtpLogin);
        transfer.onProgress(
            [](long long done, long long total) { return TransferProgress::report(done, total); });
        transfer.receiveInto(received);
        if (transfer.perform() == CurlTransfer::Outcome::Done && received.size() <= RZ4File::CAPACITY) {
            auto record = std::make_unique<RZ4File>();
            std::memcpy(record->data, received.data(), received.size());
            record->length = static_cast<int32_t>(received.size());
            saving = true;
            FileSystem::saveFile(fileName, *record, kPresetFolder);
            if (_downloaded) _downloaded(fileName);
            return true;
        }
    } catch (...) {
        // Every failure ends in the one message below.
    }
    // Only a file this call wrote is removed: before the save nothing of that name was touched, and
    // an empty name would make the delete remove the whole folder.
    if (saving && !fileName.empty()) {
        try {
            FileSystem::deleteFile(fileName, kPresetFolder);
        } catch (...) {
        }
    }
    fail("Error downloading ", fileName);
    return false;
}

void PresetTransfer::fail(char const* what, std::string const& fileName) {
    // A failed transfer stays until the user acts, like every other failure.
    if (_message) _message(what + fileName, RZ4MessageBox::kUntilDismissed);
}
