/*
 * Builds the limits of each transfer kind and shrinks them by one process-wide override, which is
 * held behind a mutex. Each kind's function passes its numbers through makeTransferLimits, which
 * ends in shrunk(). That asks currentLimitsOverride for a copy of the override, and the first such
 * call parses the environment variable. setOverride writes the same held value, so limits built
 * later follow it while those already handed out stay as they were.
 */
#include "transfer/TransferLimits.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "core/Diagnostics.h"

namespace {

const char* const kLimitsOverrideVariable = "RZ4_TRANSFER_LIMITS";
constexpr unsigned long long kBytesPerMiB = 1024ull * 1024ull;

// A function-local static is built on first use, so limits may be asked for even during another
// file's static initialisation.
std::mutex& limitsOverrideMutex() {
    static std::mutex mutex;
    return mutex;
}

TransferLimits& limitsOverrideHeld() {
    static TransferLimits held;
    return held;
}

/// Reads the variable on the first call only: the limits of a run never change under it.
TransferLimits currentLimitsOverride() {
    static std::once_flag read;
    // Threads arriving during the first read wait here until the parsed override is stored, so
    // none gets limits without it.
    std::call_once(read, [] {
        char const* text = std::getenv(kLimitsOverrideVariable);
        if (!text || !*text) return;
        std::string refused;
        // parseOverride must not ask for any limits itself: that would enter call_once again on
        // the same flag and deadlock.
        TransferLimits parsed = TransferLimits::parseOverride(text, refused);
        if (!refused.empty()) diag::errorf("%s: ignored %s\n", kLimitsOverrideVariable, refused.c_str());
        std::lock_guard<std::mutex> lock(limitsOverrideMutex());
        limitsOverrideHeld() = parsed;
    });
    std::lock_guard<std::mutex> lock(limitsOverrideMutex());
    return limitsOverrideHeld();
}

// Zero means "not set" on either side: a zero limit leaves the value alone, and a zero value takes
// the limit. A deadline of 120 becomes 2.5 under an override of 2.5 but stays 120 under 500.
template <class T>
void shrinkLimitTo(T& value, T limit) {
    if (limit > 0) value = value > 0 ? std::min(value, limit) : limit;
}

TransferLimits makeTransferLimits(unsigned long long maxBytes, double deadline, long stall, long connect,
                                  size_t entries) {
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
    return makeTransferLimits(16 * kBytesPerMiB, 120, 10, 10, 0);
}

TransferLimits TransferLimits::listing() {
    return makeTransferLimits(4 * kBytesPerMiB, 5, 5, 5, 10000);
}

TransferLimits TransferLimits::preset() {
    return makeTransferLimits(kPresetMaxBytes, 5, 5, 5, 0);
}

TransferLimits TransferLimits::updateList() {
    return makeTransferLimits(kBytesPerMiB, 60, 30, 15, 0);
}

TransferLimits TransferLimits::firmwareImage() {
    return makeTransferLimits(256 * kBytesPerMiB, 30 * 60, 30, 15, 0);
}

TransferLimits TransferLimits::shrunk() const {
    TransferLimits limits = *this;
    // One copy serves all the fields, so a setOverride on another thread cannot mix two overrides
    // in one result.
    TransferLimits const held = currentLimitsOverride();
    shrinkLimitTo(limits.maxBytes, held.maxBytes);
    shrinkLimitTo(limits.deadlineSeconds, held.deadlineSeconds);
    shrinkLimitTo(limits.stallSeconds, held.stallSeconds);
    shrinkLimitTo(limits.connectSeconds, held.connectSeconds);
    // A listing's entry cap shrinks; a kind with no cap stays without one.
    if (limits.maxEntries > 0) shrinkLimitTo(limits.maxEntries, held.maxEntries);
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
        // An item without '=' becomes a key with an empty value and ends up among the refused.
        std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
        char* end = nullptr;
        double number = value.empty() ? 0 : std::strtod(value.c_str(), &end);
        // The whole value must be a number, so "5s" is refused, and NaN fails the comparisons. The
        // upper bound keeps the cast to maxBytes in range.
        bool ok = !value.empty() && end && *end == '\0' && number > 0 && number < 1e15;
        if (ok && key == "maxBytes") {
            parsed.maxBytes = static_cast<unsigned long long>(number);
        } else if (ok && key == "deadline") {
            parsed.deadlineSeconds = number;
        } else if (ok && key == "stall" && number >= 1) {
            // The cast drops the fraction, so 2.7 gives 2. A value below 1 would become 0, meaning
            // no override, and is therefore refused.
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
    currentLimitsOverride();  // the variable read later must not replace what a test set
    std::lock_guard<std::mutex> lock(limitsOverrideMutex());
    limitsOverrideHeld() = override;
}

std::chrono::steady_clock::time_point TransferLimits::commandDeadlineFromNow() {
    // listing() is already shrunk, so this is 5 seconds ahead, or 2.5 under deadline=2.5. The cast
    // is needed because fractional seconds do not convert implicitly to the clock's ticks.
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(listing().deadlineSeconds));
}

double TransferLimits::secondsUntil(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
}
