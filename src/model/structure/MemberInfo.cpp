/*
 * Keeps the naming state of each level and assembles expanded names from it. A level's name, space
 * string and enums have to be set before its value, because setValue renders them into a finished
 * text that later changes do not touch. The full-name methods then choose which levels take part
 * and join their texts around a base name. The level number is the index into every array, so the
 * setters and lookups that take a level check it first.
 */
#include "model/structure/MemberInfo.h"

#include <algorithm>
#include <string>

#include "core/OV4Exception.h"

namespace OV4 {

namespace {

constexpr char kScopeSeparator[] = "::";
// The position is the level number, so the order has to follow GroupType.
char const* const kScopePrefixes[4] = {"channel::", "band::", "slot::", "number::"};
// Instance names are taken into a buffer of this size, so longer ones are cut.
constexpr unsigned int kEnumBuffer = 200;

}  // namespace

MemberInfo::MemberInfo() {
    for (unsigned int level = 0; level < kLevels; ++level) {
        // Plain integers in an array get no value by themselves, unlike the strings.
        _values[level] = 0;
        _spaces[level] = " ";
        _delimiters[level] = " ";
    }
}

// A type past the five levels would index beyond them.
unsigned int MemberInfo::checkedLevel(GroupType level) {
    // The cast to unsigned turns a negative code into a large one, so one comparison covers both
    // ends.
    if (static_cast<unsigned int>(level) >= kLevels) throw OV4Exception("Unknown group type in structure");
    return level;
}

// --- Levels ---

void MemberInfo::setName(GroupType level, KivString const& name) {
    _names[checkedLevel(level)] = name;
}

void MemberInfo::setSpaceString(GroupType level, KivString const& text) {
    _spaces[checkedLevel(level)] = text;
}

void MemberInfo::setDelimiterString(GroupType level, KivString const& text) {
    _delimiters[checkedLevel(level)] = text;
}

void MemberInfo::setEnums(GroupType level, KivString const& enums) {
    _enums[checkedLevel(level)] = enums;
}

void MemberInfo::setValue(GroupType level, unsigned int index, unsigned int start) {
    unsigned int i = checkedLevel(level);
    // The zero-based index is stored; the start number affects only the text.
    _values[i] = index;
    if (!_enums[i].empty()) {
        // Zero-filled, and at most 199 bytes of the item are copied, so the text is terminated in
        // every case.
        char buffer[kEnumBuffer] = {0};
        getEnumString(level, buffer, kEnumBuffer);
        _texts[i] = buffer;
    } else if (level == GROUP_NUMBER) {
        _texts[i] = std::to_string(index + start);
    } else {
        // Name "Chan", space string "_", index 1 and start 1 give "Chan_2"; the number level above
        // would give just "2".
        _texts[i] = _names[i] + _spaces[i] + std::to_string(index + start);
    }
}

KivString MemberInfo::getGroupName(GroupType level) const {
    return _names[checkedLevel(level)];
}

unsigned int MemberInfo::getGroupValue(GroupType level) const {
    return _values[checkedLevel(level)];
}

void MemberInfo::getEnumString(GroupType level, char* buffer, unsigned int length) const {
    unsigned int i = checkedLevel(level);
    KivString const& enums = _enums[i];
    // The test for length 0 also keeps length - 1 below from wrapping.
    if (enums.empty() || length == 0) return;
    size_t begin = 0;
    // Skips one comma per step: in "L,R,Sub" value 2 moves the beginning to 2 and then 4, leaving
    // "Sub".
    for (unsigned int item = 0; item < _values[i]; ++item) {
        size_t comma = enums.find(',', begin);
        if (comma == KivString::npos) {
            buffer[0] = '\0';
            return;
        }
        begin = comma + 1;
    }
    size_t end = enums.find(',', begin);
    KivString text = enums.substr(begin, end == KivString::npos ? KivString::npos : end - begin);
    size_t count = std::min<size_t>(text.size(), length - 1);
    text.copy(buffer, count);
    buffer[count] = '\0';
}

// --- Names ---

void MemberInfo::getFullName(KivString& out) const {
    bool takesPart[4];
    // A level nobody named stays out entirely, separators included.
    for (unsigned int level = 0; level < 4; ++level) takesPart[level] = !_names[level].empty();
    buildName(out, takesPart, _names[GROUP_MEMBER]);
}

void MemberInfo::getFullName(KivString& out, KivString const& pattern) const {
    bool takesPart[4];
    // The last separator ends the scope part, so "channel::band::Q" selects two levels and leaves
    // "Q" as the base.
    size_t scope = pattern.rfind(kScopeSeparator);
    if (scope == KivString::npos) {
        for (unsigned int level = 0; level < 4; ++level) takesPart[level] = !_names[level].empty();
        buildName(out, takesPart, pattern);
        return;
    }
    for (unsigned int level = 0; level < 4; ++level)
        takesPart[level] = pattern.find(kScopePrefixes[level]) != KivString::npos;
    buildName(out, takesPart, pattern.substr(scope + 2));
}

// Channel, band and slot numbers go before the base name; instance names and numbers after it,
// innermost level first.
void MemberInfo::buildName(KivString& out, bool const (&takesPart)[4], KivString const& base) const {
    // A numbered channel "Chan_2" with delimiter "_" goes in front of "Gain" as "Chan_2_Gain"; a
    // slot with instance names goes behind it as "Gain_L".
    KivString prefixes[4];
    KivString suffixes[4];
    for (unsigned int level = 0; level < 4; ++level) {
        if (!takesPart[level]) continue;
        if (!_enums[level].empty()) {
            // An empty item drops its separator too, so a lone slot leaves plain "Gain" without a
            // trailing "_".
            if (!_texts[level].empty()) suffixes[level] = _spaces[level] + _texts[level];
        } else if (level == GROUP_NUMBER) {
            suffixes[level] = _spaces[level] + _texts[level];
        } else {
            prefixes[level] = _texts[level] + _delimiters[level];
        }
    }
    // There is no fourth prefix because the number level produces only suffixes.
    out = prefixes[0] + prefixes[1] + prefixes[2] + base + suffixes[3] + suffixes[2] + suffixes[1] +
          suffixes[0];
}

}  // namespace OV4
