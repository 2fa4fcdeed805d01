#include "presets/PresetNameRules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/values/Blanks.h"
#include "formats/presets/FileSystem.h"

namespace {

/// The marks a name may hold beside ASCII letters, digits and the blank.
constexpr const char* kPresetNameMarks = "!#$%&'()+,-.=@[]^_`{}~";
/// What a proposal starts from when nothing of the name it is made from can be kept.
constexpr const char* kPresetProposalStart = "Preset";

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

void dropTrailingBlanks(std::string& name) {
    name = Blanks::trimEnd(name);
}

}  // namespace

// --- The rule ---

bool PresetNameRules::isNameCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isAsciiDigit(c) || c == ' ') return true;
    return c != '\0' && std::strchr(kPresetNameMarks, c) != nullptr;
}

std::string PresetNameRules::refusal(std::string const& name) {
    if (name.empty()) return kEmpty;
    // Before the length: with only ASCII left, 128 bytes are 128 characters.
    const auto outside = std::find_if_not(name.begin(), name.end(), isNameCharacter);
    if (outside != name.end()) {
        const auto byte = static_cast<unsigned char>(*outside);
        if (byte >= 0x80) return kBeyondAscii;
        if (byte < 0x20 || byte == 0x7f) return kControlCharacter;
        return cannotHoldText(*outside);
    }
    if (Blanks::isBlank(name)) return kOnlyBlanks;
    if (name.front() == ' ' || name.back() == ' ') return kBlankAtAnEnd;
    if (name[0] == '.') return kStartsWithDot;
    if (name.size() > kLongestName) return kTooLong;
    return "";
}

std::string PresetNameRules::nameOf(std::string const& text) {
    if (Blanks::isBlank(text)) return text;
    return Blanks::trim(text);
}

std::string PresetNameRules::cannotHoldText(char c) {
    return std::string("A name cannot hold \"") + c + "\"";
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

std::string PresetNameRules::admittedPart(std::string const& name) {
    // Every byte of a character beyond ASCII is outside the set, so such a character goes whole.
    std::string kept;
    for (char c : name)
        if (isNameCharacter(c)) kept += c;
    // A leading dot would hide the file; blanks at either end are easily missed in a file name.
    kept.erase(0, std::min(kept.find_first_not_of(". "), kept.size()));
    if (kept.size() > kLongestName) kept.resize(kLongestName);
    dropTrailingBlanks(kept);
    return kept;
}

std::string PresetNameRules::freeName(std::string const& name, std::string const& folder) {
    std::string base = admittedPart(name);
    if (base.empty()) base = kPresetProposalStart;

    long number = 2;
    const size_t n = base.size();
    if (n >= 4 && base[n - 3] == ' ' && isAsciiDigit(base[n - 2]) && isAsciiDigit(base[n - 1])) {
        number = std::strtol(base.c_str() + n - 2, nullptr, 10) + 1;
        base.resize(n - 3);
        dropTrailingBlanks(base);
    }
    for (;; ++number) {
        char digits[24];
        std::snprintf(digits, sizeof digits, " %02ld", number);
        std::string start = base;
        if (start.size() + std::strlen(digits) > kLongestName) {
            // Cut short of the name's own end, and said so: "v12" cut to "v1" before " 02" would read
            // as another name's copy.
            start.resize(kLongestName - std::strlen(digits) - std::strlen(kCutMark));
            dropTrailingBlanks(start);
            start += kCutMark;
        }
        dropTrailingBlanks(start);
        const std::string candidate = start + digits;
        if (refusalInFolder(candidate, folder).empty()) return candidate;
    }
}

std::string PresetNameRules::proposedName(std::string const& name, std::string const& fallback,
                                          std::string const& folder) {
    std::string kept = admittedPart(name);
    if (kept.empty()) kept = fallback;
    return refusalInFolder(kept, folder).empty() ? kept : freeName(kept, folder);
}
