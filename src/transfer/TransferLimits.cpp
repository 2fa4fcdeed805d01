#include "transfer/TransferLimits.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "core/Diagnostics.h"

namespace {

const char* const kVariable = "RZ4_TRANSFER_LIMITS";
constexpr unsigned long long kMiB = 1024ull * 1024ull;

std::mutex& overrideMutex() {
    static std::mutex mutex;
    return mutex;
}

TransferLimits& overrideHeld() {
    static TransferLimits held;
    return held;
}

/// Reads the variable on the first call only: the limits of a run never change under it.
TransferLimits currentOverride() {
    static std::once_flag read;
    std::call_once(read, [] {
        char const* text = std::getenv(kVariable);
        if (!text || !*text) return;
        std::string refused;
        TransferLimits parsed = TransferLimits::parseOverride(text, refused);
        if (!refused.empty()) diag::errorf("%s: ignored %s\n", kVariable, refused.c_str());
        std::lock_guard<std::mutex> lock(overrideMutex());
        overrideHeld() = parsed;
    });
    std::lock_guard<std::mutex> lock(overrideMutex());
    return overrideHeld();
}

template <class T>
void shrink(T& value, T limit) {
    if (limit > 0) value = value > 0 ? std::min(value, limit) : limit;
}

TransferLimits make(unsigned long long maxBytes, double deadline, long stall, long connect, size_t entries) {
    TransferLimits limits;
    limits.maxBytes = maxBytes;
    limits.deadlineSeconds = deadline;
    limits.stallSeconds = stall;
    limits.connectSeconds = connect;
    limits.maxEntries = entries;
    return limits.shrunk();
}

}  // namespace

TransferLimits TransferLimits::dataFile() {
    return make(16 * kMiB, 120, 10, 10, 0);
}

TransferLimits TransferLimits::listing() {
    return make(4 * kMiB, 5, 5, 5, 10000);
}

TransferLimits TransferLimits::preset() {
    return make(100000, 5, 5, 5, 0);
}

TransferLimits TransferLimits::updateList() {
    return make(kMiB, 60, 30, 15, 0);
}

TransferLimits TransferLimits::firmwareImage() {
    return make(256 * kMiB, 30 * 60, 30, 15, 0);
}

TransferLimits TransferLimits::shrunk() const {
    TransferLimits limits = *this;
    TransferLimits const held = currentOverride();
    shrink(limits.maxBytes, held.maxBytes);
    shrink(limits.deadlineSeconds, held.deadlineSeconds);
    shrink(limits.stallSeconds, held.stallSeconds);
    shrink(limits.connectSeconds, held.connectSeconds);
    // A listing's entry cap shrinks; a kind with no cap stays without one.
    if (limits.maxEntries > 0) shrink(limits.maxEntries, held.maxEntries);
    return limits;
}

TransferLimits TransferLimits::parseOverride(std::string const& text, std::string& refused) {
    TransferLimits parsed;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        if (item.empty()) continue;
        size_t equals = item.find('=');
        std::string key = item.substr(0, equals);
        std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
        char* end = nullptr;
        double number = value.empty() ? 0 : std::strtod(value.c_str(), &end);
        bool ok = !value.empty() && end && *end == '\0' && number > 0 && number < 1e15;
        if (ok && key == "maxBytes") {
            parsed.maxBytes = static_cast<unsigned long long>(number);
        } else if (ok && key == "deadline") {
            parsed.deadlineSeconds = number;
        } else if (ok && key == "stall" && number >= 1) {
            parsed.stallSeconds = static_cast<long>(number);
        } else if (ok && key == "connect" && number >= 1) {
            parsed.connectSeconds = static_cast<long>(number);
        } else if (ok && key == "entries") {
            parsed.maxEntries = static_cast<size_t>(number);
        } else {
            refused += (refused.empty() ? "" : ", ") + item;
        }
    }
    return parsed;
}

void TransferLimits::setOverride(TransferLimits const& override) {
    currentOverride();  // the variable read later must not replace what a test set
    std::lock_guard<std::mutex> lock(overrideMutex());
    overrideHeld() = override;
}
