#include "presets/PresetTransfer.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <utility>

#include "controls/binding/ControlServices.h"
#include "core/OV4Exception.h"
#include "formats/presets/FileSystem.h"
#include "formats/presets/RZ4File.h"
#include "shell/TransferProgress.h"
#include "transfer/CurlTranscript.h"

namespace {

static_assert(CURL_ERROR_SIZE == 256, "the error buffer holds the transfer library's error text");

const char* const kPresetFolder = "Presets";
const char* const kLogin = "rz4ftp:wokrunel@907";
const char* const kNoHandle = "Transfer handle unavailable";

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;

void initTransferLibrary() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)result;
}

// An option the library refuses would run the transfer with a different meaning (another protocol,
// no time-out); treat it as a failed transfer.
template <class Value>
void set(CURL* handle, CURLoption option, Value value) {
    if (curl_easy_setopt(handle, option, value) != CURLE_OK) throw OV4::OV4Exception(kNoHandle);
}

// The window stays alive while a transfer blocks the GUI thread. An upload announces no size, so its
// record's length is the whole.
int showUploadProgress(void* record, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
    TransferProgress::report(ulnow, static_cast<RZ4File*>(record)->length);
    return 0;
}

int showDownloadProgress(void*, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    TransferProgress::report(dlnow, dltotal);
    return 0;
}

void setCommonOptions(CURL* handle, std::string const& url) {
    set(handle, CURLOPT_URL, url.c_str());
    set(handle, CURLOPT_USERPWD, kLogin);
    set(handle, CURLOPT_PROTOCOLS_STR, "ftp");
    set(handle, CURLOPT_TIMEOUT, PresetTransfer::TIMEOUT_SECONDS);
}

}  // namespace

PresetTransfer::PresetTransfer(MessageSink message, ReloadSink reload, DownloadedHook downloaded)
    : _message(std::move(message)),
      _reload(std::move(reload)),
      _downloaded(std::move(downloaded)),
      _port(ControlServices::unitFtpPort) {
    initTransferLibrary();
}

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
        Easy handle(curl_easy_init());
        if (!handle) throw OV4::OV4Exception(kNoHandle);
        std::string url = slotUrl(slot);
        setCommonOptions(handle.get(), url);
        set(handle.get(), CURLOPT_UPLOAD, 1L);
        set(handle.get(), CURLOPT_READFUNCTION, &PresetTransfer::readCallback);
        set(handle.get(), CURLOPT_READDATA, static_cast<void*>(&record));
        set(handle.get(), CURLOPT_NOPROGRESS, 0L);
        set(handle.get(), CURLOPT_XFERINFOFUNCTION, &showUploadProgress);
        set(handle.get(), CURLOPT_XFERINFODATA, static_cast<void*>(&record));
        if (!CurlTranscript::attach(handle.get())) throw OV4::OV4Exception(kNoHandle);
        set(handle.get(), CURLOPT_ERRORBUFFER, _errorBuffer.data());
        if (curl_easy_perform(handle.get()) == CURLE_OK) {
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
        RZ4File record;
        TransferProgress::Scope showing(fileName);
        Easy handle(curl_easy_init());
        if (!handle) throw OV4::OV4Exception(kNoHandle);
        std::string url = slotUrl(slot);
        setCommonOptions(handle.get(), url);
        set(handle.get(), CURLOPT_WRITEFUNCTION, &PresetTransfer::writeCallback);
        set(handle.get(), CURLOPT_WRITEDATA, static_cast<void*>(&record));
        set(handle.get(), CURLOPT_NOPROGRESS, 0L);
        set(handle.get(), CURLOPT_XFERINFOFUNCTION, &showDownloadProgress);
        if (!CurlTranscript::attach(handle.get())) throw OV4::OV4Exception(kNoHandle);
        set(handle.get(), CURLOPT_ERRORBUFFER, _errorBuffer.data());
        if (curl_easy_perform(handle.get()) == CURLE_OK) {
            saving = true;
            FileSystem::saveFile(fileName, record, kPresetFolder);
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
    if (_message) _message(what + fileName, 0);
}

// --- Transfer callbacks ---

size_t PresetTransfer::readCallback(char* buffer, size_t size, size_t count, void* user) {
    RZ4File& record = *static_cast<RZ4File*>(user);
    size_t wanted = size * count;
    size_t remaining = record.remaining > 0 ? static_cast<size_t>(record.remaining) : 0;
    size_t n = wanted < remaining ? wanted : remaining;
    if (n) std::memcpy(buffer, record.cursor, n);
    record.cursor += n;
    record.remaining -= static_cast<int32_t>(n);
    return n;
}

size_t PresetTransfer::writeCallback(char* data, size_t size, size_t count, void* user) {
    RZ4File& record = *static_cast<RZ4File*>(user);
    size_t room = static_cast<size_t>(RZ4File::CAPACITY - record.length);
    if (count != 0 && size > room / count) return 0;
    size_t n = size * count;
    if (n) std::memcpy(record.cursor, data, n);
    record.cursor += n;
    record.length += static_cast<int32_t>(n);
    return n;
}
