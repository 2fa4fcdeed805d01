// MemberInfo: the naming state an expansion carries down the definition tree: for each of the five
// levels (GroupType) a name, the current instance's text and value, instance names, and the
// separators. Builds the expanded names (Chan_2_Gain, Gain_L). Copied by value per group instance.
#pragma once

#include <cstddef>

#include "core/values/KivString.h"
#include "model/structure/GroupType.h"

namespace OV4 {

class MemberInfo {
public:
    static constexpr unsigned int kLevels = 5;

    MemberInfo();
    virtual ~MemberInfo() = default;
    MemberInfo(MemberInfo const&) = default;
    MemberInfo& operator=(MemberInfo const&) = default;

    // --- Levels (a level above 4 throws "Unknown group type in structure") ---
    void setName(GroupType level, KivString const& name);
    void setSpaceString(GroupType level, KivString const& text);
    void setDelimiterString(GroupType level, KivString const& text);
    /// Comma-separated instance names.
    void setEnums(GroupType level, KivString const& enums);
    /// Sets the value to index and builds the level's text: the enum item, or the number index + start
    /// (after the name and space string, except on the number level).
    void setValue(GroupType level, unsigned int index, unsigned int start);
    KivString getGroupName(GroupType level) const;
    unsigned int getGroupValue(GroupType level) const;
    unsigned int getChannel() const { return _values[GROUP_CHANNEL]; }
    unsigned int getBand() const { return _values[GROUP_BAND]; }
    unsigned int getSlot() const { return _values[GROUP_SLOT]; }
    unsigned int getNumber() const { return _values[GROUP_NUMBER]; }
    unsigned int getId() const { return _values[GROUP_MEMBER]; }
    /// Copies the enum item numbered by the level's value, at most length - 1 bytes, terminated; an
    /// item past the last gives "". Empty enums leave the buffer untouched.
    void getEnumString(GroupType level, char* buffer, unsigned int length) const;

    // --- Names ---
    /// The levels 0 to 3 that have a name around the level-4 name.
    void getFullName(KivString& out) const;
    /// Around a pattern: "band::Q" takes only the band level around Q; no "::" takes every named level.
    void getFullName(KivString& out, KivString const& pattern) const;

private:
    static unsigned int checkedLevel(GroupType level);
    void buildName(KivString& out, bool const (&takesPart)[4], KivString const& base) const;

    KivString _names[kLevels];
    KivString _texts[kLevels];
    unsigned int _values[kLevels];
    KivString _enums[kLevels];
    KivString _spaces[kLevels];
    KivString _delimiters[kLevels];
};

}  // namespace OV4
