/*
 * Repeats a subtree of the definition once per instance and maps SV ids and names back to the
 * instance they belong to. Expansion settles the condition and the count, prepares one naming
 * level, then gives the children a shifted set of offsets for each instance. The reverse lookups
 * undo that arithmetic and depend on the count the last expansion, constructor or stream left
 * behind. The current index is shared state: expansion and the id lookup set it, and script
 * expressions evaluated further down read it through the group's name.
 */
#include "model/structure/MemberGroup.h"

#include <cmath>

#include "core/OV4Exception.h"
#include "core/streams/KivStream.h"
#include "core/streams/KivStreamProperties.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/ExpandInfo.h"
#include "model/structure/MemberInfo.h"
#include "model/structure/StructureBudget.h"

namespace OV4 {

namespace {

// The separators joined the group's stream form in version 2.
constexpr unsigned int kSeparatorVersion = 2;

// Slot groups without names of their own name up to eight instances after speaker positions.
char const* defaultSlotNames(unsigned int count) {
    // Indexed by the instance count. The lone comma for 0 and 1 is a list of empty items, so a
    // single slot gets an empty text and adds nothing to the name.
    static char const* const names[] = {
        ",",
        ",",
        "L,R",
        "L,R,Sub",
        "Front L,Front R,Back L,Back R",
        "Front L,Front R,Back L,Back R,Sub",
        "Front L,Front R,Center,Back L,Back R,Sub",
        "Front L,Front R,Front Center,Back L,Back R,Back Center,Sub",
        "Front L,Front R,Front Center,Side L,Side R,Back L,Back R,Sub",
    };
    // A count of 2 gives "L,R"; from 9 on the result is null and the caller sets no default names.
    return count < sizeof(names) / sizeof(names[0]) ? names[count] : nullptr;
}

}  // namespace

MemberGroup::MemberGroup(GroupType type, unsigned int groupId, KivString const& name,
                         KivString const& countExpression, StartDelta svRule, StartDelta daRule,
                         StartDelta indexXRule, StartDelta indexYRule)
    : _groupType(type),
      _groupId(groupId),
      _name(name),
      _svRule(svRule),
      _daRule(daRule),
      _indexXRule(indexXRule),
      _indexYRule(indexYRule),
      _countExpression(countExpression) {}

MemberGroup::MemberGroup(GroupType type, unsigned int groupId, KivString const& name, unsigned int count,
                         StartDelta svRule, StartDelta daRule, StartDelta indexXRule, StartDelta indexYRule)
    : MemberGroup(type, groupId, name, KivString(), svRule, daRule, indexXRule, indexYRule) {
    // The expression stays empty, which is what makes expand keep this fixed count instead of
    // evaluating one.
    _count = count;
}

void MemberGroup::setEnums(KivString const& enums) {
    _enums = enums;
    // An empty string raises the flag too: a slot group then takes no default names and its
    // instances are numbered.
    _hasEnums = true;
}

// --- Script variable ---

KivValue MemberGroup::getVariable(KivString const&) {
    // The name is not checked here, since hasVariable has already accepted it. Start number 1 and
    // index 2 give 3.
    return KivValue(static_cast<double>(_startNumber + _currentIndex));
}

bool MemberGroup::hasVariable(KivString const& name) {
    return name == _name;
}

// --- Member kind ---

bool MemberGroup::calculateSvInfo(unsigned short svId, MemberInfo& info) {
    // With start 10 and delta 4, id 17 has offset 7, so it is id 3 within instance 1. An id below
    // the start wraps to a huge offset, which with a small delta lands past the count.
    unsigned int offset = svId - _svRule.getStart();
    unsigned int delta = _svRule.getDelta();
    // A delta of 0 puts every id in the first instance rather than dividing by zero.
    unsigned int q = delta == 0 ? 0 : offset / delta;
    unsigned int r = (delta == 0 ? offset : offset % delta) & 0xFFFFu;
    // Set before the children are asked, so a script lookup made during their search sees this
    // instance.
    _currentIndex = q;
    if (q >= _count) return false;
    for (StructureMember* child : getChildren()) {
        if (child->calculateSvInfo(static_cast<unsigned short>(r), info)) {
            info.setName(_groupType, _name);
            info.setValue(_groupType, q, 1);
            return true;
        }
    }
    return false;
}

bool MemberGroup::decodeName(KivString const& name, unsigned int& svId) {
    // For "Chan_2_Gain" and the name "Chan" the number starts at position 5; reading stops at the
    // next separator and yields 2.
    size_t found = name.find(_name);
    if (found == KivString::npos) return false;
    // One separator follows the group's name; a name ending there has no number.
    size_t digits = found + _name.size() + 1;
    if (digits > name.size()) return false;
    KivStringIStream in(name.substr(digits));
    unsigned int number = 0;
    in >> number;
    if (in.fail()) return false;
    // Unsigned on purpose of the check below: with start number 1, a 0 in the name wraps to
    // 4294967295 and fails the same comparison as a number past the last instance.
    unsigned int n = number - _startNumber;
    if (n >= _count) return false;
    for (StructureMember* child : getChildren()) {
        if (child->decodeName(name, svId)) {
            // The child has set an id relative to one instance. Each enclosing group adds its own
            // offset on the way out: start 10 and delta 4 add 14 for index 1.
            svId += _svRule.offsetOf(n);
            return true;
        }
    }
    return false;
}

unsigned int MemberGroup::evaluateCount() {
    double value = ScriptManager::getScriptManager()->evaluate(_countExpression, this, 0.0);
    // Converting a double outside the target range is undefined in C++, so such values are sorted
    // out first; NaN needs its own test because it fails both comparisons.
    if (std::isnan(value) || value < 0 || value >= 4294967296.0) return 0;
    // Fractions are cut off: 2.9 gives two instances.
    return static_cast<unsigned int>(value);
}

void MemberGroup::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                         bool reevaluate) {
    // Opened before the condition is evaluated, because that already takes a unit; groups nested
    // inside share this budget.
    StructureBudget budget(StructureBudget::EXPANSION);
    if (!evaluateCondition(reevaluate)) return;
    // Stored in the member rather than a local, since the reverse lookups check against it later.
    if (!_countExpression.empty()) _count = evaluateCount();
    // A copy, so that this group's level does not leak into the names of its siblings.
    MemberInfo levels(info);
    levels.setName(_groupType, _name);
    levels.setSpaceString(_groupType, _spaceString);
    levels.setDelimiterString(_groupType, _delimiterString);
    // The group's own names take precedence over the speaker positions.
    if (_hasEnums) {
        levels.setEnums(_groupType, _enums);
    } else if (_groupType == GROUP_SLOT) {
        char const* names = defaultSlotNames(_count);
        if (names) levels.setEnums(_groupType, names);
    }
    // The member itself is the loop counter, so conditions and counts of the children see the
    // instance being expanded.
    for (_currentIndex = 0; _currentIndex < _count; ++_currentIndex) {
        // Charged per instance, so even a group without children and a count in the billions stops
        // at the limit.
        StructureBudget::take(StructureBudget::EXPANSION);
        levels.setValue(_groupType, _currentIndex, _startNumber);
        // Started afresh from the caller's offsets, since adding to a running copy would
        // accumulate them. With start 0 and delta 4, instance 2 lies 8 past the outer offset.
        ExpandInfo instance = expandInfo;
        instance.svOffset += _svRule.offsetOf(_currentIndex);
        instance.daOffset += _daRule.offsetOf(_currentIndex);
        instance.indexXOffset += _indexXRule.offsetOf(_currentIndex);
        instance.indexYOffset += _indexYRule.offsetOf(_currentIndex);
        expandChildren(structure, instance, levels);
    }
}

void MemberGroup::serialize(KivStream& out) const {
    // The base part, including the children, comes first; deserialize reads the fields in exactly
    // this order.
    StructureMember::serialize(out);
    out.writeKivULong(_groupType);
    out.writeKivULong(_groupId);
    out.writeKivString(_name);
    _svRule.serialize(out);
    _daRule.serialize(out);
    _indexXRule.serialize(out);
    _indexYRule.serialize(out);
    out.writeKivULong(_count);
    out.writeKivString(_countExpression);
    out.writeKivString(_enums);
    // Kept apart from the text because an empty list that was set differs from none set.
    out.writeKivUByte(_hasEnums ? 1 : 0);
    out.writeKivULong(_startNumber);
    out.writeKivString(_spaceString);
    out.writeKivString(_delimiterString);
}

void MemberGroup::deserialize(KivStream& in) {
    StructureMember::deserialize(in);
    _groupType = static_cast<GroupType>(in.readKivULong());
    _groupId = in.readKivULong();
    in.readKivString(_name);
    _svRule.deserialize(in);
    _daRule.deserialize(in);
    _indexXRule.deserialize(in);
    _indexYRule.deserialize(in);
    _count = in.readKivULong();
    in.readKivString(_countExpression);
    in.readKivString(_enums);
    _hasEnums = in.readKivUByte() != 0;
    _startNumber = in.readKivULong();
    // Reading separators from an older stream would consume bytes that belong to whatever follows
    // the group.
    if (in.getProperty(PROPERTY_VERSION_ID) >= kSeparatorVersion) {
        in.readKivString(_spaceString);
        in.readKivString(_delimiterString);
    }
}

}  // namespace OV4
