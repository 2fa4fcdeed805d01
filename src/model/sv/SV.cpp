/*
 * Implements the typed state variable as a set of converters around one guarded store and one
 * guarded read. Units, positions, steps, text and typed values are turned into a T by the
 * definition's control law and end in setValue; the reading forms start from getValue and convert
 * its result. Only the constructor and deserialize write the value without that protocol. Limits,
 * default and enum texts are looked up on each use, in the override if there is one and otherwise
 * in the shared definition, so a changed limit takes effect at once.
 */
#include "model/sv/SV.h"

#include <cmath>

#include "core/addresses/InternalAddress.h"
#include "core/streams/KivStream.h"
#include "core/streams/KivStreamProperties.h"
#include "core/values/KivBlock.h"
#include "core/values/KivValueEntry.h"
#include "model/laws/BadSVTypeException.h"
#include "model/laws/ControlLawTraits.h"
#include "model/objects/KivObject.h"
#include "model/sv/BadAttributeException.h"
#include "model/sv/SecurityException.h"

namespace OV4 {

namespace {

// Permission bits passed to checkSVPermissions: reads and trial sets ask for the first, stores for
// the second. Two definition flags have the same numeric values but belong to a different word.
constexpr unsigned int kReadMask = 0x10000;
constexpr unsigned int kSetMask = 0x20000;
// The position words joined the full form in version 2.
constexpr unsigned int kPositionWordsVersion = 2;

// Equality of stored values: floating NaN is never equal, so setting NaN always reports a change.
template <class T>
bool sameStoredValue(T const& a, T const& b) {
    // Comparing the traits' keys means that T itself needs no equality operator here.
    return ControlLawTraits<T>::key(a) == ControlLawTraits<T>::key(b);
}

// The enum text a number stands for: only a finite number that truncates into 0..count-1 (so -0.5
// still gives 0). NaN, infinities and huge numbers fall back to the law's text.
bool enumIndex(double x, size_t count, size_t& index) {
    // This test has to come first: NaN fails both comparisons below and would reach the cast to
    // size_t, which is undefined for it.
    if (!std::isfinite(x)) return false;
    double whole = std::trunc(x);
    // With three texts, 2.9 gives index 2 and 3.0 is refused. A count of 0 refuses every number,
    // so callers need not test for an empty list.
    if (whole < 0.0 || whole >= static_cast<double>(count)) return false;
    index = static_cast<size_t>(whole);
    return true;
}

}  // namespace

// The value is initialised before the definition reference is bound, following the order of
// declaration, so the default has to come from the parameter and not from the member. It is taken
// as it is, without a range check.
template <class T>
SV<T>::SV(unsigned short id, ISVDefinition<T> const& definition)
    : SVBase(id, definition.getDefaultInstanceFlags()),
      _value(definition.getDefault()),
      _definition(definition) {}

template <class T>
SV<T>::~SV() = default;

// --- Identity ---

template <class T>
unsigned short SV<T>::getClassId() const {
    return _definition.getClassId();
}

template <class T>
ControlLawBase const& SV<T>::getControlLawBase() const {
    return _definition.getControlLawBase();
}

template <class T>
KivObject* SV<T>::getOwner() const {
    return _definition.getOwner();
}

template <class T>
KivString SV<T>::getName() const {
    return hasInstanceName() ? SVBase::getName() : _definition.getName(getId());
}

template <class T>
KivDataType SV<T>::getKivDataType() const {
    return OV4::getKivDataType(_value);
}

template <class T>
ISVDefinition<T> const& SV<T>::getDefinition() const {
    return _definition;
}

template <class T>
unsigned int SV<T>::getFlags() const {
    // The owner is handed a local copy to alter, so the definition's flags, shared by its other
    // instances, stay as they are. An SV whose definition has no owner throws OwnerNotSetException
    // here.
    unsigned int flags = _definition.getFlags();
    getOwner()->overrideSvFlags(*this, flags);
    return flags;
}

// --- Conversions: units, normalised positions, typed values, steps ---

template <class T>
void SV<T>::setValueFromUnits(double units, GlobalAddress const& requester, bool notify) {
    setValue(getControlLaw().fromUnits(units), requester, notify);
}

template <class T>
void SV<T>::bumpValueFromUnits(double units, GlobalAddress const& requester, bool notify) {
    ControlLaw<T> const& law = getControlLaw();
    // The read goes through getValue, so a bump needs read permission as well as set permission,
    // and with notify the owner gets a read notice before the change. At 3 units, a bump of -0.5
    // asks for 2.5.
    double current = getValueAsUnits(requester, notify);
    setValue(law.fromUnits(current + units), requester, notify);
}

template <class T>
double SV<T>::getValueAsUnits(GlobalAddress const& requester, bool notify) const {
    ControlLaw<T> const& law = getControlLaw();
    return law.toUnits(getValue(requester, notify));
}

template <class T>
void SV<T>::setValueFromNormalized(double position, GlobalAddress const& requester, bool notify) {
    ControlLaw<T> const& law = getControlLaw();
    // The stored value is only what a non-numerical law hands back; it needs no read permission.
    setValue(law.fromNormalized(position, getMin(), getMax(), _value), requester, notify);
}

template <class T>
void SV<T>::bumpValueFromNormalized(double position, GlobalAddress const& requester, bool notify) {
    ControlLaw<T> const& law = getControlLaw();
    // The sum is not limited here: from 0.9 a bump of 0.25 passes 1.15 to the law, and setValue
    // still range checks whatever the law returns.
    double current = getValueAsNormalized(requester, notify);
    setValue(law.fromNormalized(current + position, getMin(), getMax(), _value), requester, notify);
}

template <class T>
double SV<T>::getValueAsNormalized(GlobalAddress const& requester, bool notify) const {
    ControlLaw<T> const& law = getControlLaw();
    return law.toNormalized(getValue(requester, notify), getMin(), getMax());
}

template <class T>
void SV<T>::setValueFromKivValue(KivValue const& value, GlobalAddress const& requester, bool notify) {
    // The order of the tests matters. The SV's own type comes first, so an SV of units or percent
    // stores such a value directly instead of converting it. For other SVs, 50 percent becomes
    // position 0.5. Any remaining type goes through its text and can therefore match an enum text.
    try {
        KivDataType code = value.getKivDataType();
        if (code == getKivDataType())
            setValue(value.get<T>(), requester, notify);
        else if (code == KIV_UNITS)
            setValueFromUnits(value.get<KivUnits>().value, requester, notify);
        else if (code == KIV_PERCENT)
            setValueFromNormalized(value.get<KivPercent>().value / 100.0, requester, notify);
        else
            setValueFromString(value.toString(), requester, notify);
    } catch (KivValueTypeException const&) {
        // The try block spans the whole set, so a validator that leaves a value of another type
        // also ends up here.
        throw BadSVTypeException(getId());
    }
}

template <class T>
void SV<T>::bumpValueFromSteps(int steps, GlobalAddress const& requester, bool notify) {
    ControlLaw<T> const& law = getControlLaw();
    // Steps are applied to a copy, so a refused set leaves the stored value alone. Unlike the
    // other bumps, this one reads the value directly and needs no read permission.
    T moved = _value;
    law.step(steps, getMin(), getMax(), usesMinOut(), usesMaxOut(), moved);
    setValue(moved, requester, notify);
}

template <class T>
void SV<T>::peekSetValueFromKivValue(KivValue& value, GlobalAddress const& requester) {
    // The reference into the caller's value lets peekSetValue rewrite it in place. Nothing is
    // converted: a value of another type gives BadSVTypeException, where setValueFromKivValue
    // would try units, percent or text.
    try {
        peekSetValue(value.getRef<T>(), requester);
    } catch (KivValueTypeException const&) {
        throw BadSVTypeException(getId());
    }
}

// --- Properties and stream forms ---

template <class T>
KivValue SV<T>::getProperty(KivString const& name, KivValue const& defaultValue) const {
    return _definition.getProperty(name, defaultValue);
}

template <class T>
void SV<T>::getProperties(std::map<KivString, KivValue>& properties) const {
    _definition.getProperties(properties);
}

// The order of the fields is the stream format, and deserialize must read them in the same order.
// Name and alias are each preceded by a byte that tells whether they follow.
template <class T>
void SV<T>::serialize(KivStream& out) const {
    out.writeKivUByte(hasInstanceName() ? 1 : 0);
    // Only the instance's own name is written. Using SV's getName would store the definition's
    // name and turn it into an instance name on reading.
    if (hasInstanceName()) out.writeKivString(SVBase::getName());
    KivString alias = getAlias();
    out.writeKivUByte(alias.empty() ? 0 : 1);
    if (!alias.empty()) out.writeKivString(alias);
    out.writeKivUWord(getInstanceFlags());
    out.writeKivULong(channel);
    out.writeKivULong(band);
    out.writeKivULong(slot);
    out.writeKivULong(number);
    // The stored value itself: no permission test and no read notice to the owner.
    writeEncoded(out, _value);
}

// A zero presence byte leaves the current name or alias as it is, so nothing is cleared when
// reading into an SV that already has one.
template <class T>
void SV<T>::deserialize(KivStream& in) {
    if (in.readKivByte() != 0) {
        KivString name;
        in.readKivString(name);
        setName(name);
    }
    if (in.readKivByte() != 0) {
        KivString alias;
        in.readKivString(alias);
        setAlias(alias);
    }
    storeInstanceFlags(in.readKivUWord());
    // The version property has to be set on the stream before this call. Older streams lack these
    // words and the fields keep their values. Since serialize always writes them, its output must
    // be read with version 2 or later.
    if (in.getProperty(PROPERTY_VERSION_ID) >= kPositionWordsVersion) {
        channel = in.readKivULong();
        band = in.readKivULong();
        slot = in.readKivULong();
        number = in.readKivULong();
    }
    // Stored as read: the object is being rebuilt, not changed.
    _value = readEncoded<T>(in);
}

// Unlike serialize, this writes only the value, as a KivValue that carries its type, and reads it
// as Admin with a read notice to the owner.
template <class T>
void SV<T>::serializeValue(KivStream& out) const {
    KivValue(getValue(Admin, true)).serialize(out);
}

template <class T>
void SV<T>::deserializeValue(KivStream& in, GlobalAddress const& requester) {
    KivValue value;
    value.deserialize(in);
    // Runs the full set protocol with permission, validation and notices. The type in the stream
    // must be T, since no conversion is tried.
    setValue(value.get<T>(), requester, true);
}

// --- Values and attributes as KivValue ---

template <class T>
KivValue SV<T>::getValueAsKivValue(GlobalAddress const& requester, bool notify) const {
    return KivValue(getValue(requester, notify));
}

template <class T>
KivValue SV<T>::getAttributeAsKivValue(unsigned short attributeId) const {
    switch (attributeId) {
        case ATTRIBUTE_INSTANCE_NAME:
            return KivValue(getName());
        case ATTRIBUTE_MIN:
            return KivValue(getMin());
        case ATTRIBUTE_MAX:
            return KivValue(getMax());
        case ATTRIBUTE_FLAGS:
            return KivValue(getFlags());
        case ATTRIBUTE_DEFAULT:
            return KivValue(getDefault());
        case ATTRIBUTE_INSTANCE_FLAGS:
            return KivValue(getInstanceFlags());
        // These ids are accepted but have nothing behind them here, so they read as an unsigned
        // zero instead of throwing.
        case 4:
        case 7:
        case 8:
        case 9:
            return KivValue(0u);
        default:
            throw BadAttributeException(attributeId);
    }
}

template <class T>
void SV<T>::setAttributeFromKivValue(unsigned short attributeId, KivValue const& value,
                                     GlobalAddress const& requester) {
    // Ids outside the range throw, while an id inside it that cannot be set, such as the flags,
    // falls to the default case and is ignored without a notice.
    if (attributeId == 0 || attributeId > ATTRIBUTE_INSTANCE_FLAGS) throw BadAttributeException(attributeId);
    KivDataType code = value.getKivDataType();
    // Attributes are not converted: limits and default must come in exactly the SV's own type, and
    // a value of another type is dropped silently.
    bool ownType = code == getKivDataType();
    switch (attributeId) {
        case ATTRIBUTE_INSTANCE_NAME:
            if (code != KIV_STRING) return;
            setName(value.get<KivString>());
            break;
        case ATTRIBUTE_MIN:
            if (!ownType) return;
            setMin(value.get<T>());
            // A new limit can clamp the value, so the owner may hear of a value change by Admin
            // before it gets the attribute notice below.
            break;
        case ATTRIBUTE_MAX:
            if (!ownType) return;
            setMax(value.get<T>());
            break;
        case ATTRIBUTE_DEFAULT:
            if (!ownType) return;
            setDefault(value.get<T>());
            break;
        case ATTRIBUTE_INSTANCE_FLAGS:
            // Stored as given: unlike setInstanceFlags, the value is not re-checked.
            if (code != KIV_UWORD) return;
            storeInstanceFlags(value.get<unsigned short>());
            break;
        default:
            return;
    }
    // Reached only after an attribute was handed to its setter; the ignored cases have returned
    // before.
    getOwner()->onSvAttributeChange(*this, attributeId, requester);
}

// --- Text ---

template <class T>
void SV<T>::setValueFromString(KivString const& text, GlobalAddress const& requester, bool notify) {
    ControlLaw<T> const& law = getControlLaw();
    if constexpr (ControlLawTraits<T>::numerical) {
        std::vector<KivString> const& enums = getEnums();
        // Enum texts take precedence over the law's own parsing. With the texts Off and On, "On"
        // sets 1 unit. If a text occurs twice, the lower index wins.
        for (size_t i = 0; i < enums.size(); ++i) {
            // An enum text stands for the value whose units are its index.
            if (enums[i] == text) {
                setValueFromUnits(static_cast<double>(i), requester, notify);
                return;
            }
        }
    }
    setValue(law.fromString(text), requester, notify);
}

template <class T>
void SV<T>::bumpValueFromString(KivString const& text, GlobalAddress const& requester, bool notify) {
    ControlLaw<T> const& law = getControlLaw();
    // The amount is read as a value of the law, so its clamping, unit tokens and labels apply to it.
    double amount = law.toUnits(law.fromString(text));
    // Enum texts are not looked up for the amount. If the law reads the text as 3 units and the
    // value stands at 10, the set asks for 13.
    double current = getValueAsUnits(requester, notify);
    setValueFromUnits(amount + current, requester, notify);
}

template <class T>
KivString SV<T>::getValueAsString(GlobalAddress const& requester, ControlLawStringFormat const& format,
                                  bool notify) const {
    ControlLaw<T> const& law = getControlLaw();
    T value = getValue(requester, notify);
    if constexpr (ControlLawTraits<T>::numerical) {
        // With enum texts the value is read again in units, so a notifying call sends the owner
        // two read notices.
        if (!getEnums().empty()) {
            double units = getValueAsUnits(requester, notify);
            // Fetched after the read, so that a list replaced during the read notice is the one
            // indexed. With the texts Off and On, 1.7 units gives On, while 2 units falls through
            // to the law's text.
            std::vector<KivString> const& enums = getEnums();
            size_t index = 0;
            if (enumIndex(units, enums.size(), index)) return enums[index];
        }
    }
    return law.toString(value, getMin(), getMax(), usesMinOut(), usesMaxOut(), format);
}

// --- Out values and enum texts ---

template <class T>
bool SV<T>::isMinOut() const {
    ControlLaw<T> const& law = getControlLaw();
    if (!law.hasMinOut()) return false;
    // Reading as Admin keeps the answer independent of who asks, but the owner still receives a
    // read notice.
    return sameStoredValue(getValue(Admin, true), law.getMinOutValue().value);
}

template <class T>
bool SV<T>::isMaxOut() const {
    ControlLaw<T> const& law = getControlLaw();
    if (!law.hasMaxOut()) return false;
    return sameStoredValue(getValue(Admin, true), law.getMaxOutValue().value);
}

// The reference points into the override or the definition. Fetch it again after setEnums, because
// the first override makes an earlier reference show the definition's list.
template <class T>
std::vector<KivString> const& SV<T>::getEnums() const {
    return _override ? _override->getEnums() : _definition.getEnums();
}

template <class T>
void SV<T>::setEnums(std::vector<KivString> const& enums) {
    // Most instances keep their definition's texts; only a real difference costs an override.
    if (!_override && enums == _definition.getEnums()) return;
    // Once an override exists each list is stored in it, even one equal to the definition's.
    getOverride().setEnums(enums);
}

// --- Value-free conversions ---

template <class T>
double SV<T>::getNormalizedFromKivValue(KivValue const& value) const {
    ControlLaw<T> const& law = getControlLaw();
    // A value of another type gives 0.0 and no exception. That is also a valid position, so a
    // caller who must tell them apart has to compare the types first.
    if (value.getKivDataType() != law.getKivDataType()) return 0.0;
    return law.toNormalized(value.get<T>(), getMin(), getMax());
}

template <class T>
KivString SV<T>::getStringFromKivValue(KivValue const& value, ControlLawStringFormat const& format) const {
    ControlLaw<T> const& law = getControlLaw();
    if (value.getKivDataType() != law.getKivDataType()) return KivString();
    if constexpr (ControlLawTraits<T>::numerical) {
        // Indexed by the raw value, where getValueAsString indexes by units.
        std::vector<KivString> const& enums = getEnums();
        size_t index = 0;
        // If the law turns a raw 2 into 1 unit, this picks text 2 where getValueAsString picks
        // text 1.
        if (enumIndex(value.toDouble(), enums.size(), index)) return enums[index];
    }
    return law.toString(value, getMin(), getMax(), usesMinOut(), usesMaxOut(), format);
}

template <class T>
double SV<T>::getUnitsFromKivValue(KivValue const& value) const {
    ControlLaw<T> const& law = getControlLaw();
    if (value.getKivDataType() != law.getKivDataType()) return 0.0;
    return law.toUnits(value);
}

template <class T>
KivValue SV<T>::getKivValueFromNormalized(double position) const {
    ControlLaw<T> const& law = getControlLaw();
    // A law that cannot map positions hands back the default here, not the stored value as in
    // setValueFromNormalized, so the result does not depend on the current value.
    return KivValue(law.fromNormalized(position, getMin(), getMax(), getDefault()));
}

// The SV's limits are not applied to the result; a later set would still range check it.
template <class T>
KivValue SV<T>::getKivValueFromUnits(double units) const {
    return KivValue(getControlLaw().fromUnits(units));
}

template <class T>
KivValue SV<T>::getKivValueFromString(KivString const& text) const {
    ControlLaw<T> const& law = getControlLaw();
    if constexpr (ControlLawTraits<T>::numerical) {
        std::vector<KivString> const& enums = getEnums();
        // The same lookup order as setValueFromString, so a text converts here to the value that a
        // set would start from.
        for (size_t i = 0; i < enums.size(); ++i)
            if (enums[i] == text) return getKivValueFromUnits(static_cast<double>(i));
    }
    return KivValue(law.fromString(text));
}

// --- Rest ---

template <class T>
void SV<T>::pokeValue(GlobalAddress const& requester) {
    // The check runs on a copy, and only a value it alters is set again, so a value in range
    // causes no notice. With 80 stored and a new maximum of 50, the copy becomes 50 and goes
    // through setValue. A disabled SV under a validating owner keeps its old value.
    T copy = _value;
    if (rangeCheckValue(copy)) setValue(copy, requester, true);
}

template <class T>
unsigned int SV<T>::getMemoryUse() const {
    // Only fixed sizes and the instance name are counted; memory that a value or an enum list
    // allocates for itself is left out.
    unsigned int bytes = sizeof(*this) + instanceNameMemoryUse();
    if (_override) bytes += sizeof(SVOverride<T>);
    return bytes;
}

// --- Value protocol ---

template <class T>
ControlLaw<T> const& SV<T>::getControlLaw() const {
    return _definition.getControlLaw();
}

template <class T>
void SV<T>::setValue(T const& value, GlobalAddress const& requester, bool notify) {
    KivObject* owner = getOwner();
    if (!owner->checkSVPermissions(requester, getId(), kSetMask))
        throw SecurityException("user cannot set sv");
    // Tested after the permission, so a requester without it gets the exception even when the SV
    // is disabled. This return gives no sign that nothing was stored.
    if (owner->isValidationEnabled() && !isEnabled()) return;
    KivValue proposed(value);
    // Without notify the owner is not asked to validate either, so a silent set is limited by the
    // range check alone. The value travels as a KivValue so that the owner can rewrite it.
    if (notify && owner->isValidationEnabled() && !isSensor())
        owner->validateSVChange(*this, proposed, requester);
    // Validation sees the value as given; what it leaves is then brought into range.
    T stored = proposed.get<T>();
    // If the owner leaves 120 and the range ends at 100, the law brings it back to 100 before it
    // is stored.
    rangeCheckValue(stored);
    // Must be worked out before the move, which overwrites the old value and empties the new one.
    bool changed = !sameStoredValue(_value, stored);
    _value = std::move(stored);
    // Sent after the store, so the owner already sees the new value. It also goes out for a set
    // that altered nothing, with changed false.
    if (notify) owner->onSVChange(*this, changed, requester);
}

template <class T>
void SV<T>::peekSetValue(T& value, GlobalAddress const& requester) {
    KivObject* owner = getOwner();
    // A trial set asks for the read permission, as nothing is stored, and a refusal leaves the
    // caller's value alone instead of throwing.
    if (!owner->checkSVPermissions(requester, getId(), kReadMask)) return;
    if (owner->isValidationEnabled() && !isEnabled()) return;
    KivValue proposed(value);
    // Unlike setValue, the owner validates the value already in range, and has the last word.
    rangeCheckValue(proposed.getRef<T>());
    // Sensors are validated here too, although setValue exempts them.
    if (owner->isValidationEnabled()) owner->validateSVChange(*this, proposed, requester);
    value = proposed.get<T>();
}

template <class T>
T SV<T>::getValue(GlobalAddress const& requester, bool notify) const {
    KivObject* owner = getOwner();
    if (!owner->checkSVPermissions(requester, getId(), kReadMask))
        throw SecurityException("user cannot read sv");
    // The notice comes before the copy is made, so a value stored during the notice is the one
    // returned.
    if (notify) owner->onSVRead(getId(), *this);
    return _value;
}

template <class T>
T SV<T>::getMin() const {
    // One override answers for limits, default and texts together: after setting just one of them,
    // all are taken from the override.
    return _override ? _override->getMin() : _definition.getMin();
}

template <class T>
T SV<T>::getMax() const {
    return _override ? _override->getMax() : _definition.getMax();
}

template <class T>
T SV<T>::getDefault() const {
    return _override ? _override->getDefault() : _definition.getDefault();
}

template <class T>
void SV<T>::setMin(T const& min) {
    getOverride().setMin(min);
    // The limit has to be in place first, because the check reads it through getMin. With 5
    // stored, a new minimum of 10 moves the value to 10.
    pokeValue(Admin);
}

template <class T>
void SV<T>::setMax(T const& max) {
    getOverride().setMax(max);
    pokeValue(Admin);
}

template <class T>
void SV<T>::setDefault(T const& value) {
    getOverride().setDefault(value);
}

// Asks whether the law has an out value, not whether this SV uses it.
template <class T>
T SV<T>::getMinOut() const {
    ControlLaw<T> const& law = getControlLaw();
    return law.hasMinOut() ? law.getMinOutValue().value : getMin();
}

template <class T>
T SV<T>::getMaxOut() const {
    ControlLaw<T> const& law = getControlLaw();
    return law.hasMaxOut() ? law.getMaxOutValue().value : getMax();
}

template <class T>
bool SV<T>::rangeCheckValue(T& value) const {
    ControlLaw<T> const& law = getControlLaw();
    bool moved = law.rangeCheckValue(getMin(), getMax(), usesMinOut(), usesMaxOut(), value);
    // Both calls must run, and in this order: the validator works on the value the range check has
    // left. Joining them in a single || expression would skip the validator whenever the first
    // call moved the value.
    bool validated = law.validateValue(getMin(), getMax(), usesMinOut(), usesMaxOut(), value);
    return moved || validated;
}

template <class T>
SVOverride<T>& SV<T>::getOverride() {
    // Calling this creates the override, so code that only reads should test the pointer instead,
    // as the getters do.
    if (!_override) _override = std::make_unique<SVOverride<T>>(_definition);
    return *_override;
}

// The member bodies are visible only in this file, so other files can link only against the types
// listed here. A new value type needs its own line.
template class SV<signed char>;
template class SV<unsigned char>;
template class SV<short>;
template class SV<unsigned short>;
template class SV<int>;
template class SV<unsigned int>;
template class SV<float>;
template class SV<double>;
template class SV<KivBlock>;
template class SV<KivString>;
template class SV<long long>;
template class SV<unsigned long long>;
template class SV<KivBigBlock>;
template class SV<KivUnits>;
template class SV<KivPercent>;
template class SV<KivError>;

}  // namespace OV4
