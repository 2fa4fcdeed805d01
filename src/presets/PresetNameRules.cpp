#include "presets/PresetNameRules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/presets/FileSystem.h"

namespace {

/// The marks a name may hold beside ASCII letters, digits and the blank.
constexpr const char* kPresetNameMarks = "!#$%&'()+,-.=@[]^_`{}~";

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isOnlyBlanks(std::string const& name) {
    return name.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

// --- The rule ---

bool PresetNameRules::isNameCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isAsciiDigit(c) || c == ' ') return true;
    return c != '\0' && std::strchr(kPresetNameMarks, c) != nullptr;
}

std::string PresetNameRules::refusal(std::string const& name) {
    if (name.empty()) return kEmpty;
    if (isOnlyBlanks(name)) return kOnlyBlanks;
    if (name[0] == '.') return kStartsWithDot;
    if (name.size() > kLongestName) return kTooLong;
    return "";
}

std::string PresetNameRules::takenText(std::string const& name) {
    return "File \"" + name + "\" already exists";
}

std::string PresetNameRules::refusalInFolder(std::string const& name, std::string const& folder) {
    std::string reason = refusal(name);
    if (reason.empty() && FileSystem::fileExists(name, folder)) reason = takenText(name);
    return reason;
}

// --- Proposals ---

std::string PresetNameRules::freeName(std::string const& name, std::string const& folder) {
    // What the name dialog would keep of the name anyway, so the proposal is what it shows.
    std::string base;
    for (char c : name)
        if (isNameCharacter(c)) base += c;
    // A leading dot would hide the file.
    base.erase(0, std::min(base.find_first_not_of('.'), base.size()));

    long number = 2;
    const size_t n = base.size();
    if (n >= 4 && base[n - 3] == ' ' && isAsciiDigit(base[n - 2]) && isAsciiDigit(base[n - 1])) {
        number = std::strtol(base.c_str() + n - 2, nullptr, 10) + 1;
        base.resize(n - 3);
    }
    for (;; ++number) {
        char digits[24];
        std::snprintf(digits, sizeof digits, " %02ld", number);
        const size_t room = kLongestName - std::strlen(digits);
        const std::string candidate = base.substr(0, room) + digits;
        if (refusalInFolder(candidate, folder).empty()) return candidate;
    }
}
