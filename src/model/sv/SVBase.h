// SVBase: the type-independent base of every state variable (SV<T> for the sixteen value types).
//
// Holds the SV's id within its object, its instance flags (enabled, use of the law's out values), an
// optional instance name and alias, the four position words its structure gives it, and the sensor
// binding its owner sets. Declares the whole virtual interface of a state variable, through which
// objects, structures, bindings and scripts handle SVs of any type. The owning KivObject deletes
// its SVs; used from one thread at a time. Not copyable: it owns its name bytes.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/addresses/LocalSVAddress.h"
#include "core/values/KivString.h"
#include "core/values/KivValue.h"

namespace OV4 {

class ControlLawBase;          // the law of the SV's class id
class ControlLawStringFormat;  // the format of a law's text
class GlobalAddress;           // the requester of an access
class ISVDefinitionBase;       // the definition the SV was made from
class KivObject;               // the owning processing object
class KivStream;               // stream of the SV's stream forms
class OutValueBase;            // a labelled end position of the law
class SVBinding;               // binds a sensor SV to a device-abstraction parameter

class SVBase {
public:
    // --- Flags ---
    static constexpr unsigned short INSTANCE_FLAG_ENABLED = 0x1;
    static constexpr unsigned short INSTANCE_FLAG_USE_MIN_OUT = 0x2;
    static constexpr unsigned short INSTANCE_FLAG_USE_MAX_OUT = 0x4;
    static constexpr unsigned int FLAG_SENSOR = 0x2;
    static constexpr unsigned int FLAG_EVENT = 0x4;
    static constexpr unsigned int FLAG_IN_PRESETS = 0x10000;
    static constexpr unsigned int FLAG_NO_INITIAL_SET = 0x20000;
    static constexpr unsigned int FLAG_IN_CURRENT = 0x40000;

    // --- Attribute names and ids ---
    static const KivString ATTRIBUTE_NAME_MIN;             ///< "Min"
    static const KivString ATTRIBUTE_NAME_MAX;             ///< "Max"
    static const KivString ATTRIBUTE_NAME_INSTANCE_NAME;   ///< "Instance_Name"
    static const KivString ATTRIBUTE_NAME_FLAGS;           ///< "Flags"
    static const KivString ATTRIBUTE_NAME_DEFAULT;         ///< "Default"
    static const KivString ATTRIBUTE_NAME_INSTANCE_FLAGS;  ///< "Instance_Flags"
    static constexpr unsigned short ATTRIBUTE_INSTANCE_NAME = 1;
    static constexpr unsigned short ATTRIBUTE_MIN = 2;
    static constexpr unsigned short ATTRIBUTE_MAX = 3;
    static constexpr unsigned short ATTRIBUTE_FLAGS = 5;
    static constexpr unsigned short ATTRIBUTE_DEFAULT = 6;
    static constexpr unsigned short ATTRIBUTE_INSTANCE_FLAGS = 10;

    SVBase(SVBase const&) = delete;
    SVBase& operator=(SVBase const&) = delete;

    // --- Identity (the virtual interface starts here, in its fixed order) ---
    virtual ~SVBase();
    virtual unsigned short getClassId() const = 0;
    virtual ControlLawBase const& getControlLawBase() const = 0;
    /// The owning object; throws OwnerNotSetException when the definition has none.
    virtual KivObject* getOwner() const = 0;
    /// The owner's local address and this SV's id.
    virtual LocalSVAddress getLocalSVAddress() const;
    /// The instance name, or an empty text when none is held (SV<T> falls back to the definition).
    virtual KivString getName() const;
    /// The alias, or an empty text.
    virtual KivString getAlias() const;
    virtual KivDataType getKivDataType() const = 0;
    virtual ISVDefinitionBase const& getDefinition() const = 0;
    virtual OutValueBase const& getMinOutValue() const;
    virtual OutValueBase const& getMaxOutValue() const;
    /// The definition flags after the owner's overrideSvFlags.
    virtual unsigned int getFlags() const = 0;

    // --- Flag queries: the definition flags reach the owner, the instance flags do not ---
    virtual bool isSensor() const;
    virtual bool isInPresets() const;
    virtual bool isInCurrent() const;
    virtual bool isEvent() const;
    virtual bool noInitialSet() const;
    virtual bool isEnabled() const;
    virtual bool usesMinOut() const;
    virtual bool usesMaxOut() const;
    /// Sets or clears bit 0 and tells the owner (attribute 10); no permission test, no range check.
    virtual void setEnabled(bool enabled, GlobalAddress const& requester);

    // --- Conversions: units, normalised positions, typed values, steps ---
    virtual void setValueFromUnits(double units, GlobalAddress const& requester, bool notify) = 0;
    virtual void bumpValueFromUnits(double units, GlobalAddress const& requester, bool notify) = 0;
    virtual double getValueAsUnits(GlobalAddress const& requester, bool notify) const = 0;
    virtual void setValueFromNormalized(double position, GlobalAddress const& requester, bool notify) = 0;
    virtual void bumpValueFromNormalized(double position, GlobalAddress const& requester, bool notify) = 0;
    virtual double getValueAsNormalized(GlobalAddress const& requester, bool notify) const = 0;
    virtual void setValueFromKivValue(KivValue const& value, GlobalAddress const& requester, bool notify) = 0;
    virtual void bumpValueFromSteps(int steps, GlobalAddress const& requester, bool notify) = 0;
    virtual void peekSetValueFromKivValue(KivValue& value, GlobalAddress const& requester) = 0;

    // --- Properties and stream forms ---
    virtual KivValue getProperty(KivString const& name, KivValue const& defaultValue) const = 0;
    virtual void getProperties(std::map<KivString, KivValue>& properties) const = 0;
    virtual void serialize(KivStream& out) const = 0;
    virtual void deserialize(KivStream& in) = 0;
    virtual void serializeValue(KivStream& out) const = 0;
    virtual void deserializeValue(KivStream& in, GlobalAddress const& requester) = 0;
    virtual void serializeAttribute(KivStream& out, unsigned short attributeId) const;
    virtual void deserializeAttribute(KivStream& in, unsigned short attributeId,
                                      GlobalAddress const& requester);

    // --- Values and attributes as KivValue ---
    virtual KivValue getValueAsKivValue(GlobalAddress const& requester, bool notify) const = 0;
    /// Ids 1..10; any other throws BadAttributeException. No permission test.
    virtual KivValue getAttributeAsKivValue(unsigned short attributeId) const = 0;
    /// By name, case-sensitive; an unknown name throws BadAttributeException.
    virtual KivValue getAttributeAsKivValue(KivString const& name) const;
    /// Ids 1..10; a value of the wrong type and the read-only ids change nothing and raise nothing.
    virtual void setAttributeFromKivValue(unsigned short attributeId, KivValue const& value,
                                          GlobalAddress const& requester) = 0;
    /// By name; "Default" also sets the value (with notification).
    virtual void setAttributeFromKivValue(KivString const& name, KivValue const& value,
                                          GlobalAddress const& requester);

    // --- Text ---
    virtual void setValueFromString(KivString const& text, GlobalAddress const& requester, bool notify) = 0;
    virtual void bumpValueFromString(KivString const& text, GlobalAddress const& requester, bool notify) = 0;
    virtual KivString getValueAsString(GlobalAddress const& requester, ControlLawStringFormat const& format,
                                       bool notify) const = 0;

    // --- Out values and enum texts ---
    virtual bool isMinOut() const = 0;
    virtual bool isMaxOut() const = 0;
    virtual std::vector<KivString> const& getEnums() const = 0;
    virtual void setEnums(std::vector<KivString> const& enums) = 0;

    // --- Value-free conversions: no requester, no notice, the stored value untouched ---
    virtual double getNormalizedFromKivValue(KivValue const& value) const = 0;
    virtual KivString getStringFromKivValue(KivValue const& value,
                                            ControlLawStringFormat const& format) const = 0;
    virtual double getUnitsFromKivValue(KivValue const& value) const = 0;
    virtual KivValue getKivValueFromNormalized(double position) const = 0;
    virtual KivValue getKivValueFromUnits(double units) const = 0;
    virtual KivValue getKivValueFromString(KivString const& text) const = 0;

    // --- Rest ---
    virtual std::vector<KivValue> const& getSuggestedScaleMarks() const;
    /// Re-applies the current limits and out-value flags to the stored value.
    virtual void pokeValue(GlobalAddress const& requester) = 0;
    /// The SV object, its instance name with terminator and its override, in bytes.
    virtual unsigned int getMemoryUse() const = 0;

    // --- Non-virtual ---
    unsigned short getId() const { return _id; }
    unsigned short getInstanceFlags() const { return _instanceFlags; }
    /// ORs the bits in; when that changes the flags, re-checks the value (as Admin) and tells the
    /// owner (attribute 10, the requester). The flags stay stored if the owner fails.
    void setInstanceFlags(unsigned short bits, GlobalAddress const& requester);
    /// Clears the bits; otherwise as setInstanceFlags.
    void clearInstanceFlags(unsigned short bits, GlobalAddress const& requester);
    void initBase(KivString const& name, KivString const& alias);
    /// Holds a copy of the name, even an empty one.
    void setName(KivString const& name);
    /// Holds a copy of the alias; an empty text removes it.
    void setAlias(KivString const& alias);
    /// Asks the owner to read this SV's sensor.
    void startSensorRead();

    /// Position of the SV in its object's structure; written by the structure, not used by the SV.
    unsigned int channel = 0;
    unsigned int band = 0;
    unsigned int slot = 0;
    unsigned int number = 0;
    /// Set by the owning object for a bound sensor SV; not owned.
    SVBinding* sensorBinding = nullptr;

protected:
    SVBase(unsigned short id, unsigned short instanceFlags);

    bool hasInstanceName() const { return _instanceName != nullptr; }
    /// Bytes held for the instance name, its terminator included; 0 when none.
    unsigned int instanceNameMemoryUse() const;
    /// Stores flags as they are, without re-check or notice (attribute 10, stream form).
    void storeInstanceFlags(unsigned short flags) { _instanceFlags = flags; }

private:
    void changeInstanceFlags(unsigned short flags, GlobalAddress const& requester);

    // Names are bare byte arrays of exact size: SVs are many and most have neither.
    std::unique_ptr<char[]> _instanceName;
    std::unique_ptr<char[]> _alias;
    unsigned short _id;
    unsigned short _instanceFlags;
};

}  // namespace OV4
