// MemberGroup: a definition member that expands its children once per instance, shifting the ids
// its children define by its offset rules and adding its naming level (Chan_2_Gain, Gain_L). Its
// name is also the script variable holding the current instance number. Works backwards too: from
// an SV id or name to the instance. Current index and count are scratch state of one expansion.
#pragma once

#include "model/structure/GroupType.h"
#include "model/structure/StartDelta.h"
#include "model/structure/StructureMember.h"

namespace OV4 {

class MemberGroup : public StructureMember {
public:
    MemberGroup() = default;
    MemberGroup(GroupType type, unsigned int groupId, KivString const& name, KivString const& countExpression,
                StartDelta svRule, StartDelta daRule, StartDelta indexXRule, StartDelta indexYRule);
    MemberGroup(GroupType type, unsigned int groupId, KivString const& name, unsigned int count,
                StartDelta svRule, StartDelta daRule, StartDelta indexXRule, StartDelta indexYRule);

    // --- Settings ---
    /// Comma-separated instance names; also turns them on.
    void setEnums(KivString const& enums);
    void setStartNumber(unsigned int start) { _startNumber = start; }
    void setSpaceString(KivString const& text) { _spaceString = text; }
    void setDelimiterString(KivString const& text) { _delimiterString = text; }
    unsigned int getGroupId() const { return _groupId; }
    KivString const& getName() const { return _name; }
    unsigned int getCount() const { return _count; }
    unsigned int getCurrentIndex() const { return _currentIndex; }

    // --- Script variable: the group's name gives start number + current index ---
    KivValue getVariable(KivString const& name) override;
    bool hasVariable(KivString const& name) override;

    // --- Member kind ---
    bool calculateSvInfo(unsigned short svId, MemberInfo& info) override;
    bool decodeName(KivString const& name, unsigned int& svId) override;
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 1; }
    void serialize(KivStream& out) const override;
    /// Separators only from version 2 on; older streams keep "_".
    void deserialize(KivStream& in) override;

private:
    /// The count expression's value; NaN, negative or past 32 bits gives no instances.
    unsigned int evaluateCount();

    GroupType _groupType = GROUP_CHANNEL;
    unsigned int _groupId = 0;
    KivString _name = "Chan";
    StartDelta _svRule;
    StartDelta _daRule;
    StartDelta _indexXRule;
    StartDelta _indexYRule;
    unsigned int _count = 0;
    KivString _countExpression;
    unsigned int _currentIndex = 0;
    KivString _enums;
    bool _hasEnums = false;
    unsigned int _startNumber = 1;
    KivString _spaceString = "_";
    KivString _delimiterString = "_";
};

}  // namespace OV4
