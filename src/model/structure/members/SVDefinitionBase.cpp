/*
 * Handles the part of a state-variable definition that is the same for every value type: id and
 * name lookups, reporting the SV during expansion, and the stream body. An expansion checks the
 * condition, sends an opening onSV, lets the children expand and sends a closing onSV with the
 * same id and names. The body is read back in the order it was written, up to the enum texts.
 * Calls that need the owner go through getOwner, so they work only once the tree is bound.
 */
#include "model/structure/members/SVDefinitionBase.h"

#include "core/OV4Exception.h"
#include "core/streams/KivStream.h"
#include "core/streams/KivStreamProperties.h"
#include "core/values/KivTypeFactoryBase.h"
#include "model/objects/KivObject.h"
#include "model/structure/ExpandInfo.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberInfo.h"
#include "model/structure/StructureBudget.h"
#include "model/structure/TypedDefinitionStream.h"
#include "model/sv/OwnerNotSetException.h"
#include "model/sv/SVBase.h"

namespace OV4 {

namespace {

// The default instance flags joined the definition's stream form in version 5; older definitions
// start their SVs enabled and using both out values.
constexpr unsigned int kInstanceFlagsVersion = 5;
constexpr unsigned short kDefaultInstanceFlags = 7;

}  // namespace

const KivString SVDefinitionBase::idString = "id";

SVDefinitionBase::SVDefinitionBase()
    : _flags(SVBase::FLAG_IN_PRESETS), _defaultInstanceFlags(kDefaultInstanceFlags) {}

SVDefinitionBase::SVDefinitionBase(unsigned short id, unsigned short classId, KivString const& name,
                                   KivString const& alias, unsigned int flags,
                                   unsigned short defaultInstanceFlags)
    : _id(id),
      _classId(classId),
      _name(name),
      _alias(alias),
      _flags(flags),
      _defaultInstanceFlags(defaultInstanceFlags) {}

// --- Script variable ---

KivValue SVDefinitionBase::getVariable(KivString const&) {
    // The name is not looked at: any name yields the id, and hasVariable is what tells whether a
    // name is answered. The value is the declared id, without an expansion's offset.
    return KivValue(_id);
}

bool SVDefinitionBase::hasVariable(KivString const& name) {
    return name == idString;
}

// --- Member kind ---

bool SVDefinitionBase::calculateSvInfo(unsigned short svId, MemberInfo& info) {
    if (svId != _id) return false;
    info.setName(GROUP_MEMBER, _name);
    info.setValue(GROUP_MEMBER, _id, 1);
    return true;
}

bool SVDefinitionBase::decodeName(KivString const& name, unsigned int& svId) {
    // A substring test, not equality: with the name "Temp", the text "Temp2" matches too. On a
    // mismatch svId is left untouched.
    if (name.find(_name) == KivString::npos) return false;
    svId = _id;
    return true;
}

void SVDefinitionBase::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                              bool reevaluate) {
    StructureBudget budget(StructureBudget::EXPANSION);
    if (!evaluateCondition(reevaluate)) return;
    // The sum is cut to 16 bits, so 65535 with an offset of 2 becomes 1.
    auto svId = static_cast<unsigned short>(_id + expandInfo.svOffset);
    KivString fullName;
    info.setName(GROUP_MEMBER, _name);
    // Taken before the alias replaces the name at the same member level; later, the full name
    // would be built from the alias.
    info.getFullName(fullName);
    // The member level keeps the alias; an empty alias still names nothing, not the bare group path.
    KivString fullAlias;
    info.setName(GROUP_MEMBER, _alias);
    if (!_alias.empty()) info.getFullName(fullAlias);
    structure->onSV(true, svId, fullName, fullAlias, this, info);
    // Children work on a copy, so levels they set do not reach the closing onSV. If a child
    // throws, that closing call is not made.
    MemberInfo childInfo(info);
    expandChildren(structure, expandInfo, childInfo);
    structure->onSV(false, svId, fullName, fullAlias, this, info);
}

// --- Fields ---

bool SVDefinitionBase::isSensor() const {
    return (_flags & SVBase::FLAG_SENSOR) != 0;
}

bool SVDefinitionBase::isInPresets() const {
    return (_flags & SVBase::FLAG_IN_PRESETS) != 0;
}

void SVDefinitionBase::setEnums(std::vector<KivString> const& enums) {
    _enums = enums;
    _enumsSet = true;
}

// Turns the base getter's null into an exception, so that callers such as getName(id) can use the
// result without a check.
KivObject* SVDefinitionBase::getOwner() const {
    KivObject* owner = DefinitionBase::getOwner();
    if (!owner) throw OwnerNotSetException();
    return owner;
}

KivString SVDefinitionBase::getName(unsigned short id) const {
    KivString name;
    getOwner()->getSVName(id, name);
    return name;
}

// --- Stream form ---

void SVDefinitionBase::serializeFields(KivStream& out) const {
    StructureMember::serialize(out);
    out.writeKivULong(getUniqueId());
    out.writeKivUWord(_id);
    out.writeKivUWord(_classId);
    out.writeKivString(_name);
    out.writeKivString(_alias);
    out.writeKivULong(_flags);
    // Written without a version test, so the stream reads back in step only under version 5 or
    // later.
    out.writeKivUWord(_defaultInstanceFlags);
    out.writeKivUByte(_enumsSet ? 1 : 0);
    out << _enums;
}

void SVDefinitionBase::deserializeFields(KivStream& in) {
    StructureMember::deserialize(in);
    setUniqueId(in.readKivULong());
    _id = in.readKivUWord();
    _classId = in.readKivUWord();
    in.readKivString(_name);
    in.readKivString(_alias);
    _flags = in.readKivULong();
    // In older streams the field is absent. A newly constructed definition then keeps 7; reading
    // the word anyway would swallow the enum marker and shift everything after it.
    if (in.getProperty(PROPERTY_VERSION_ID) >= kInstanceFlagsVersion)
        _defaultInstanceFlags = in.readKivUWord();
    _enumsSet = in.readKivUByte() != 0;
    in >> _enums;
}

void SVDefinitionBase::serializeDefinition(KivStream& out, SVDefinitionBase const& definition) {
    serializeTypedDefinition(out, definition);
}

std::unique_ptr<SVDefinitionBase> SVDefinitionBase::deserializeDefinition(KivStream& in) {
    return deserializeTypedDefinition<SVDefinitionBase>(
        in, [](KivTypeFactoryBase const& factory) { return factory.createSVDefinition(); });
}

}  // namespace OV4
