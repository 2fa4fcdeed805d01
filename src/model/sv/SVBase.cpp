/*
 * Handles the part of a state variable that does not depend on its value type: flag bits, name
 * bytes and attribute names. Access by name or by stream ends in the id-based attribute calls,
 * which a derived class supplies. Limits and scale marks come from the control law, and changes to
 * the instance flags are stored first and then reported to the owner. The owner is fetched through
 * getOwner() at each use and must be available by then.
 */
#include "model/sv/SVBase.h"

#include <cstring>

#include "core/addresses/InternalAddress.h"
#include "model/laws/ControlLawBase.h"
#include "model/laws/OutValueBase.h"
#include "model/objects/KivObject.h"
#include "model/sv/BadAttributeException.h"

namespace OV4 {

const KivString SVBase::ATTRIBUTE_NAME_MIN = "Min";
const KivString SVBase::ATTRIBUTE_NAME_MAX = "Max";
const KivString SVBase::ATTRIBUTE_NAME_INSTANCE_NAME = "Instance_Name";
const KivString SVBase::ATTRIBUTE_NAME_FLAGS = "Flags";
const KivString SVBase::ATTRIBUTE_NAME_DEFAULT = "Default";
const KivString SVBase::ATTRIBUTE_NAME_INSTANCE_FLAGS = "Instance_Flags";

namespace {

// The array is one byte longer than the text, so "Min" takes 4 bytes and an empty text still gives
// a non-null array of 1.
std::unique_ptr<char[]> copyBytes(KivString const& text) {
    auto bytes = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(bytes.get(), text.data(), text.size());
    bytes[text.size()] = '\0';
    return bytes;
}

// The attribute id of a name, in the order the names are tried; 0 when none matches.
unsigned short attributeIdOf(KivString const& name) {
    if (name == SVBase::ATTRIBUTE_NAME_MIN) return SVBase::ATTRIBUTE_MIN;
    if (name == SVBase::ATTRIBUTE_NAME_MAX) return SVBase::ATTRIBUTE_MAX;
    if (name == SVBase::ATTRIBUTE_NAME_INSTANCE_NAME) return SVBase::ATTRIBUTE_INSTANCE_NAME;
    if (name == SVBase::ATTRIBUTE_NAME_FLAGS) return SVBase::ATTRIBUTE_FLAGS;
    if (name == SVBase::ATTRIBUTE_NAME_DEFAULT) return SVBase::ATTRIBUTE_DEFAULT;
    if (name == SVBase::ATTRIBUTE_NAME_INSTANCE_FLAGS) return SVBase::ATTRIBUTE_INSTANCE_FLAGS;
    // The ids start at 1, so callers can take 0 as the sign of an unknown name.
    return 0;
}

}  // namespace

// Stores the flags without telling the owner: getOwner() is pure virtual and cannot be called
// until the derived class is built.
SVBase::SVBase(unsigned short id, unsigned short instanceFlags) : _id(id), _instanceFlags(instanceFlags) {}

SVBase::~SVBase() = default;

// --- Identity ---

LocalSVAddress SVBase::getLocalSVAddress() const {
    return LocalSVAddress(getOwner()->getLocalAddress(), _id);
}

KivString SVBase::getName() const {
    return _instanceName ? KivString(_instanceName.get()) : KivString();
}

KivString SVBase::getAlias() const {
    return _alias ? KivString(_alias.get()) : KivString();
}

OutValueBase const& SVBase::getMinOutValue() const {
    return getControlLawBase().getMinOutValue();
}

OutValueBase const& SVBase::getMaxOutValue() const {
    return getControlLawBase().getMaxOutValue();
}

// --- Flag queries ---

bool SVBase::isSensor() const {
    // With getFlags() at 0x10002, this and isInPresets() answer true, while isEvent() answers
    // false because bit 0x4 is clear.
    return (getFlags() & FLAG_SENSOR) != 0;
}

bool SVBase::isInPresets() const {
    return (getFlags() & FLAG_IN_PRESETS) != 0;
}

bool SVBase::isInCurrent() const {
    return (getFlags() & FLAG_IN_CURRENT) != 0;
}

bool SVBase::isEvent() const {
    return (getFlags() & FLAG_EVENT) != 0;
}

bool SVBase::noInitialSet() const {
    return (getFlags() & FLAG_NO_INITIAL_SET) != 0;
}

bool SVBase::isEnabled() const {
    return (_instanceFlags & INSTANCE_FLAG_ENABLED) != 0;
}

bool SVBase::usesMinOut() const {
    return (_instanceFlags & INSTANCE_FLAG_USE_MIN_OUT) != 0;
}

bool SVBase::usesMaxOut() const {
    return (_instanceFlags & INSTANCE_FLAG_USE_MAX_OUT) != 0;
}

void SVBase::setEnabled(bool enabled, GlobalAddress const& requester) {
    // Asking for the state already held ends here, so the owner gets no notice.
    if (enabled == isEnabled()) return;
    if (enabled)
        _instanceFlags |= INSTANCE_FLAG_ENABLED;
    else
        _instanceFlags &= static_cast<unsigned short>(~INSTANCE_FLAG_ENABLED);
    // Sent after the bit is stored, so an owner that reads the flags back sees the new state.
    getOwner()->onSvAttributeChange(*this, ATTRIBUTE_INSTANCE_FLAGS, requester);
}

// --- Stream forms of one attribute ---

void SVBase::serializeAttribute(KivStream& out, unsigned short attributeId) const {
    getAttributeAsKivValue(attributeId).serialize(out);
}

void SVBase::deserializeAttribute(KivStream& in, unsigned short attributeId, GlobalAddress const& requester) {
    KivValue value;
    // The value is taken from the stream before the id is used, so a set that is ignored or throws
    // comes after the read.
    value.deserialize(in);
    setAttributeFromKivValue(attributeId, value, requester);
}

// --- Attributes by name ---

KivValue SVBase::getAttributeAsKivValue(KivString const& name) const {
    unsigned short id = attributeIdOf(name);
    if (id == 0) throw BadAttributeException(name);
    return getAttributeAsKivValue(id);
}

// An unknown name throws before anything changes. For "Default" the attribute is set first, then
// the value; setting the same attribute by id skips that second step.
void SVBase::setAttributeFromKivValue(KivString const& name, KivValue const& value,
                                      GlobalAddress const& requester) {
    unsigned short id = attributeIdOf(name);
    if (id == 0) throw BadAttributeException(name);
    setAttributeFromKivValue(id, value, requester);
    // Setting the default by name is how definitions and scripts set the starting value as well.
    if (id == ATTRIBUTE_DEFAULT) setValueFromKivValue(value, requester, true);
}

// --- Rest ---

std::vector<KivValue> const& SVBase::getSuggestedScaleMarks() const {
    return getControlLawBase().getSuggestedScaleMarks();
}

// --- Non-virtual ---

void SVBase::setInstanceFlags(unsigned short bits, GlobalAddress const& requester) {
    changeInstanceFlags(static_cast<unsigned short>(_instanceFlags | bits), requester);
}

// Clearing 0x2 from 0x7 leaves 0x5; bits that are already clear stay so.
void SVBase::clearInstanceFlags(unsigned short bits, GlobalAddress const& requester) {
    changeInstanceFlags(static_cast<unsigned short>(_instanceFlags & ~bits), requester);
}

// The new flags must be stored before pokeValue(), which re-checks the value against them. The
// owner is told last, once the value fits the new flags. When nothing changes, both the re-check
// and the notice are skipped.
void SVBase::changeInstanceFlags(unsigned short flags, GlobalAddress const& requester) {
    if (flags == _instanceFlags) return;
    _instanceFlags = flags;
    // The out-value flags decide where the range check puts a value at an end.
    pokeValue(Admin);
    getOwner()->onSvAttributeChange(*this, ATTRIBUTE_INSTANCE_FLAGS, requester);
}

// Afterwards hasInstanceName() is true even for an empty name, whereas an empty alias leaves none
// held.
void SVBase::initBase(KivString const& name, KivString const& alias) {
    setName(name);
    setAlias(alias);
}

void SVBase::setName(KivString const& name) {
    _instanceName = copyBytes(name);
}

void SVBase::setAlias(KivString const& alias) {
    if (alias.empty())
        _alias.reset();
    else
        _alias = copyBytes(alias);
}

void SVBase::startSensorRead() {
    getOwner()->startSensorRead(*this);
}

// Counts up to the first NUL plus the terminator: "Gain" gives 5, an empty held name 1. The alias
// is not counted.
unsigned int SVBase::instanceNameMemoryUse() const {
    return _instanceName ? static_cast<unsigned int>(std::strlen(_instanceName.get()) + 1) : 0;
}

}  // namespace OV4
