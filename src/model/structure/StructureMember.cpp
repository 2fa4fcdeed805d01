/*
 * Implements the tree of definition members: each owns its children, and the base versions of the
 * searches and of initialization pass the call down to them. On a stream a member is its type code
 * followed by its body, with a value type code in between for the typed kinds. Reading picks the
 * class from the code and recurses through the children in the body, under one nesting counter and
 * one budget. Expansion passes down through expandChildren, while script lookups climb the parent
 * links that addMember sets.
 */
#include "model/structure/StructureMember.h"

#include <memory>

#include "core/OV4Exception.h"
#include "core/streams/KivStream.h"
#include "core/streams/KivStreamProperties.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/KivObjectDefinition.h"
#include "model/structure/MemberGroup.h"
#include "model/structure/StructureBudget.h"
#include "model/structure/members/AttributeDefinitionBase.h"
#include "model/structure/members/AttributeValueDefinition.h"
#include "model/structure/members/DAParameterValueDefinitionBase.h"
#include "model/structure/members/EnumDefinition.h"
#include "model/structure/members/PropertyInstanceDefinitionBase.h"
#include "model/structure/members/SVDefinitionBase.h"
#include "model/structure/wiring/BindingDefinition.h"
#include "model/structure/wiring/DAReferenceDefinition.h"
#include "model/structure/wiring/DeviceAbstractionDefinition.h"
#include "model/structure/wiring/FromDADefinition.h"
#include "model/structure/wiring/FromInputDefinition.h"
#include "model/structure/wiring/IfDefinition.h"
#include "model/structure/wiring/InputDefinition.h"
#include "model/structure/wiring/LayoutDADefinition.h"
#include "model/structure/wiring/LayoutDefinition.h"
#include "model/structure/wiring/OutputDefinition.h"
#include "model/structure/wiring/ToDADefinition.h"
#include "model/structure/wiring/ToOutputDefinition.h"

namespace OV4 {

namespace {

// Definitions may come from outsiders' streams; nesting is bounded so that reading cannot exhaust
// the stack.
constexpr int kMaxNestingBelowOutermost = 100;
// Shared by all reads in progress, which therefore have to run on one thread.
int readDepth = -1;  // levels below the outermost member being read; -1 when none is

// The debug info joined the member's stream form in version 3.
constexpr unsigned int kDebugInfoVersion = 3;

// Member kinds join this table as they are built; a code without a kind is not a definition.
StructureMember* createMember(unsigned int memberType) {
    // Codes 3, 17, 19 and 20 have no case because readTypedMember handles them first. Each code
    // has to equal the getMemberType of its class, as that is what serializeMember writes.
    switch (memberType) {
        case 1:
            return new MemberGroup;
        case 2:
            return new IfDefinition;
        case 4:
            return new DeviceAbstractionDefinition;
        case 5:
            return new DAReferenceDefinition;
        case 6:
            return new KivObjectDefinition;
        case 7:
            return new BindingDefinition;
        case 8:
            return new InputDefinition;
        case 9:
            return new OutputDefinition;
        case 10:
            return new LayoutDefinition;
        case 11:
            return new FromInputDefinition;
        case 12:
            return new ToOutputDefinition;
        case 13:
            return new LayoutDADefinition;
        case 14:
            return new ToDADefinition;
        case 15:
            return new FromDADefinition;
        case 16:
            return new EnumDefinition;
        case 18:
            return new AttributeValueDefinition;
        default:
            // The body follows its code without a length, so an unknown member cannot be skipped.
            throw KivStreamReadException();
    }
}

// The typed kinds: a value type code follows the member type and picks the class. Null for the
// other codes.
StructureMember* readTypedMember(unsigned int memberType, KivStream& in) {
    switch (memberType) {
        case 3:
            // The release passes ownership on as a raw pointer, up to the caller of
            // deserializeMember.
            return SVDefinitionBase::deserializeDefinition(in).release();
        case 17:
            return AttributeDefinitionBase::deserializeDefinition(in).release();
        case 19:
            return DAParameterValueDefinitionBase::deserializeDefinition(in).release();
        case 20:
            return PropertyInstanceDefinitionBase::deserializeDefinition(in).release();
        default:
            return nullptr;
    }
}

// Writes the member as `Typed`, framed with its value type code; false when it is not one.
template <class Typed>
bool writeAs(KivStream& out, StructureMember const& member) {
    // The pointer form of the cast gives null for another class, where a reference cast would
    // throw. The type code alone does not prove the class.
    auto const* typed = dynamic_cast<Typed const*>(&member);
    if (typed) Typed::serializeDefinition(out, *typed);
    return typed != nullptr;
}

// Writes a typed kind's value type code and body, picked by the member type as the reader picks it;
// false for the other members.
bool writeTypedMember(unsigned int memberType, KivStream& out, StructureMember const& member) {
    // These cases have to stay in step with those of readTypedMember, or a written member could
    // not be read back.
    switch (memberType) {
        case 3:
            return writeAs<SVDefinitionBase>(out, member);
        case 17:
            return writeAs<AttributeDefinitionBase>(out, member);
        case 19:
            return writeAs<DAParameterValueDefinitionBase>(out, member);
        case 20:
            return writeAs<PropertyInstanceDefinitionBase>(out, member);
        default:
            return false;
    }
}

}  // namespace

StructureMember::~StructureMember() {
    deleteMembers();
}

void StructureMember::deleteMembers() {
    // Runs down the whole subtree, since each child's destructor deletes its own children. Members
    // therefore have to be created with new and belong to one parent.
    for (StructureMember* child : _children) delete child;
    // Without this the destructor would delete the same children again after an explicit call.
    _children.clear();
}

// --- Context ---

ScriptVariableContext* StructureMember::getParentContext() {
    // Lets an expression in a nested member use the variables of the groups around it.
    return _parent;
}

// --- Member kinds ---

bool StructureMember::calculateSvInfo(unsigned short, MemberInfo&) {
    return false;
}

bool StructureMember::decodeName(KivString const&, unsigned int&) {
    return false;
}

// Does not visit the children either; a kind whose children are to be expanded has to override
// this and call expandChildren.
void StructureMember::expand(KivObjectStructure*, ExpandInfo const&, MemberInfo&, bool) {}

void StructureMember::initializeDefinitions(KivObject* owner, unsigned int& counter) {
    // The counter is passed by reference, so what one child does to it carries over to the next,
    // in child order.
    for (StructureMember* child : _children) child->initializeDefinitions(owner, counter);
}

DefinitionBase* StructureMember::getDefinition(unsigned int uniqueId) {
    // Depth first, and the first match wins; a subtree without one gives null and the search moves
    // on.
    for (StructureMember* child : _children)
        if (DefinitionBase* found = child->getDefinition(uniqueId)) return found;
    return nullptr;
}

KivString StructureMember::toString(KivString const& name, DAParameterIndex const&) const {
    return name;
}

bool StructureMember::isMemberOfGroup(unsigned int groupId) const {
    // Starts at the parent, so a group is not a member of itself, while a group at any distance
    // above counts.
    for (StructureMember const* member = _parent; member; member = member->_parent) {
        auto const* group = dynamic_cast<MemberGroup const*>(member);
        if (group && group->getGroupId() == groupId) return true;
    }
    return false;
}

void StructureMember::serialize(KivStream& out) const {
    serializeMap(out, _properties);
    out.writeKivString(_condition);
    out.writeKivString(_debugInfo);
    // The count goes ahead of the children because no marker ends them.
    out.writeKivULong(detail::checkedCount(_children.size()));
    for (StructureMember const* child : _children) serializeMember(out, *child);
}

void StructureMember::deserialize(KivStream& in) {
    _properties.clear();
    unsigned int properties = detail::readCount(in);
    for (unsigned int i = 0; i < properties; ++i) {
        // The count comes from the stream, so each property is charged before it is read; a huge
        // count runs into the limit instead of looping on.
        StructureBudget::take(StructureBudget::READ);
        KivString key;
        KivValue value;
        in >> key >> value;
        // A key that occurs twice keeps its later value.
        _properties.insert_or_assign(std::move(key), std::move(value));
    }
    in.readKivString(_condition);
    // Streams before version 3 go straight on to the child count, which would otherwise be taken
    // for text.
    if (in.getProperty(PROPERTY_VERSION_ID) >= kDebugInfoVersion) in.readKivString(_debugInfo);
    // No reservation: the count is only as good as the members that follow it.
    unsigned int count = in.readKivULong();
    // A child belongs to this member as soon as it is attached, so if a later one fails to read,
    // the earlier ones are deleted along with this member.
    for (unsigned int i = 0; i < count; ++i) addMember(deserializeMember(in));
}

void StructureMember::expandChildren(KivObjectStructure* structure, ExpandInfo const& expandInfo,
                                     MemberInfo& info) {
    for (StructureMember* child : _children) {
        try {
            // Conditions are evaluated again for each instance, since they may depend on the
            // current number of an enclosing group.
            child->expand(structure, expandInfo, info, true);
        } catch (OV4Exception& e) {
            // Each level on the way out adds its own child's text, so the exception collects the
            // path from the failing member to the root.
            e.addInfo(child->getDebugInfo());
            // A bare throw passes on the same exception with its derived type; throwing e would
            // cut it down to OV4Exception.
            throw;
        }
    }
}

// --- Tree ---

void StructureMember::addMember(StructureMember* child) {
    // Takes ownership. Adding a child to two parents, or twice to one, would delete it twice.
    _children.push_back(child);
    child->setParent(this);
}

// --- Condition ---

bool StructureMember::evaluateCondition(bool reevaluate) {
    // Without reevaluation the result of the previous evaluation stands.
    if (!reevaluate) return _conditionResult;
    // Charged ahead of the script, so members whose condition turns out false cost a unit as well.
    StructureBudget::take(StructureBudget::EXPANSION);
    // An empty condition leaves this true; otherwise any result but 0 counts as true.
    _conditionResult = true;
    if (!_condition.empty())
        _conditionResult = ScriptManager::getScriptManager()->evaluate(_condition, this, 1.0) != 0.0;
    return _conditionResult;
}

// --- Properties ---

KivValue StructureMember::getProperty(KivString const& name, KivValue const& fallback) const {
    auto found = _properties.find(name);
    return found == _properties.end() ? fallback : found->second;
}

void StructureMember::addProperty(KivString const& name, KivValue const& value) {
    // Replaces the value when the name is already present.
    _properties.insert_or_assign(name, value);
}

// --- Definition stream ---

void StructureMember::serializeMember(KivStream& out, StructureMember const& member) {
    unsigned int memberType = member.getMemberType();
    out.writeKivULong(memberType);
    // The typed writer is tried first; when it returns false, the plain body follows the code.
    if (memberType <= 20 && !writeTypedMember(memberType, out, member)) member.serialize(out);
}

StructureMember* StructureMember::deserializeMember(KivStream& in) {
    // The scope has to be open before the unit is taken, or the outermost member would go
    // uncounted. Nested calls find it open and share its total.
    StructureBudget budget(StructureBudget::READ);
    StructureBudget::take(StructureBudget::READ);
    // The outermost member is at depth 0 and the deepest allowed at 100, so 101 members can be
    // nested and the next one throws.
    ReadNesting level(readDepth, kMaxNestingBelowOutermost);
    unsigned int memberType = in.readKivULong();
    // Null means the code is not a typed kind, and nothing after it has been read yet.
    if (StructureMember* typed = readTypedMember(memberType, in)) return typed;
    // Held by a smart pointer while the body is read, so an exception deletes the member and the
    // children attached so far.
    std::unique_ptr<StructureMember> member(createMember(memberType));
    member->deserialize(in);
    return member.release();
}

}  // namespace OV4
