// DeviceAbstraction: a processing object's view of one hardware block, a set of parameters
// addressed by id or name plus instance properties that configure the block.
//
// Every parameter write passes through parameterHasBeenSet, which asks for a hardware update and
// tells the owning object. A lock counter, kept as element (0, 0) of the built-in ULong parameter
// "lock" (id PARAMETER_LOCK_DEPTH, always last in id order), batches writes into one hardware update
// at the last unlock. Concrete blocks override updateHardware and collect pending elements from the
// dirty bits. Owns its parameters; the owner object and the definition are borrowed. One thread at a
// time: updateHardware runs inside the call that triggers it.
#pragma once

#include <map>
#include <memory>

#include "core/addresses/LocalDeviceAbstractionAddress.h"
#include "core/values/KivString.h"
#include "core/values/KivValue.h"

namespace OV4 {

class DAParameterBase;              // a parameter of the block
class DAParameterIndex;             // an element (x, y) of a parameter
class DeviceAbstractionDefinition;  // the structure member the block was expanded from
class DeviceAbstractionInterface;   // the block's type
class KivObject;                    // the processing object that owns the block
class KivStream;                    // stream of the stream form
template <class T>
class DAParameter;  // the lock parameter is a DAParameter<unsigned int>

/// The id of the lock parameter; the largest id, so the lock comes last in id order.
constexpr unsigned int PARAMETER_LOCK_DEPTH = 0xFFFFFFFF;

class DeviceAbstraction {
public:
    using Parameters = std::map<unsigned int, std::unique_ptr<DAParameterBase>>;
    using Properties = std::map<KivString, KivValue>;

    /// Properties: the type's defaults, overwritten key by key by the definition's member properties.
    /// Parameters: one per parameter definition of the type, then the lock. When the type's
    /// parameters are refused (one under PARAMETER_LOCK_DEPTH), everything made is freed and the
    /// BadDAParameterException passes on.
    DeviceAbstraction(unsigned int id, KivString name, DeviceAbstractionInterface& type,
                      DeviceAbstractionDefinition* definition);
    /// Id 0, no name, type 0, no parameters, no lock, no properties: waiting for deserialize.
    explicit DeviceAbstraction(DeviceAbstractionDefinition* definition);
    virtual ~DeviceAbstraction();
    DeviceAbstraction(DeviceAbstraction const&) = delete;
    DeviceAbstraction& operator=(DeviceAbstraction const&) = delete;

    // --- Parameters ---
    /// Deletes every parameter, the lock included; afterwards the block is never locked and lock and
    /// unlock do nothing.
    virtual void removeParameters();
    /// Takes the parameter. A taken id throws BadDAParameterException(id) and the parameter stays
    /// the caller's.
    void addParameter(DAParameterBase* parameter);
    /// None: BadDAParameterException(id).
    DAParameterBase& getParameterBase(unsigned int id);
    /// The id of the first parameter, in id order, named exactly `name`; none:
    /// BadDAParameterException(0).
    unsigned int findParameter(KivString const& name);
    Parameters const& getParameterMap() const { return _parameters; }

    // --- Identity and owner ---
    unsigned int getId() const { return _id; }
    /// A block read from a stream learns its id from its owner's form, which carries it.
    void setId(unsigned int id) { _id = id; }
    KivString getName() const { return _name; }
    void setName(KivString const& name) { _name = name; }
    virtual unsigned int getType() const { return _type; }
    virtual DeviceAbstractionDefinition* getDefinition() const { return _definition; }
    void setParentPO(KivObject* owner) { _owner = owner; }
    /// None: ParentPoNotSetException.
    KivObject* getParentObject() const;
    /// Whether this block's owner is the given object; never throws, unlike getParentObject.
    bool isOwnedBy(KivObject const* object) const { return object && _owner == object; }
    /// The owner's local object address and the id; without an owner VD 0, object 0.
    LocalDeviceAbstractionAddress getAddress() const;

    // --- Hooks of concrete blocks ---
    /// Nothing here.
    virtual void init();
    /// Moves the dirty elements (isDirty(index, true)) to or from the hardware; nothing here.
    virtual void updateHardware();

    // --- Element access (each finds the parameter first: BadDAParameterException) ---
    /// Sets through the parameter, then parameterHasBeenSet with whether the value changed.
    void setParameterFromKivValue(unsigned int id, KivValue const& value, DAParameterIndex const& index);
    void setParameterFromDouble(unsigned int id, double value, DAParameterIndex const& index);
    void setParameterFromDouble(KivString const& name, double value, DAParameterIndex const& index);
    void setParameterFromString(unsigned int id, KivString const& text, DAParameterIndex const& index);
    /// A sensor's element is first marked dirty and update() runs, so the hardware can refresh it.
    KivValue getParameterAsKivValue(unsigned int id, DAParameterIndex const& index);
    double getParameterAsDouble(unsigned int id, DAParameterIndex const& index);
    double getParameterAsDouble(KivString const& name, DAParameterIndex const& index);
    KivString getParameterAsString(unsigned int id, DAParameterIndex const& index);
    bool isDirty(unsigned int id, DAParameterIndex const& index, bool clean);
    void clean(unsigned int id, DAParameterIndex const& index);
    virtual void startSensorRead(unsigned int id, DAParameterIndex const& index);
    /// A sensor: marks the element dirty and calls update(); any other parameter: nothing.
    virtual void startSensorRead(DAParameterBase& parameter, DAParameterIndex const& index);
    /// Every element of every parameter, in id order and row by row, through parameterHasBeenSet as
    /// changed: re-sends the whole state.
    virtual void pushParameters();
    /// The one path of every write to the hardware and the owner: the lock's last unlock runs a
    /// pending update; a sensor only tells the owner; a control that did not change (and is no
    /// event) or is silent stops, else update() and the owner is told. Telling the owner without
    /// one throws ParentPoNotSetException, after the value was stored.
    virtual void parameterHasBeenSet(DAParameterBase& parameter, DAParameterIndex const& index, bool changed);

    // --- Lock and update ---
    /// Depth + 1, then the owner is told.
    virtual void lock();
    /// At depth 0 nothing at all; else depth - 1, then the owner is told.
    virtual void unlock();
    virtual bool isLocked() const;
    /// Locked: the update waits for the last unlock; else updateHardware now.
    virtual void update();
    /// Resizes every parameter that has a width or height option from the properties those options
    /// name (absent: 1). A value that is not a number from 0 below 2^32 counts as 0, that is 1.
    /// Inside an expansion the new element count is first taken from its budget.
    virtual void optionsInit();

    // --- Instance properties ---
    void setInstanceProperty(KivString const& name, KivValue const& value);
    void setInstanceProperties(Properties const& properties);
    /// Sets or replaces each given property; others stay.
    void addInstanceProperties(Properties const& properties);
    KivValue getProperty(KivString const& name, KivValue const& defaultValue) const;
    /// With a definition: its member properties, then the instance properties of other names;
    /// without one: the instance properties.
    void getProperties(Properties& out) const;

    // --- Stream form ---
    /// Count, type, name, each parameter (id, value-type code, body) in id order, then the properties.
    virtual void serialize(KivStream& out) const;
    /// Replaces type and name and adds the parameters read; a repeated or taken id throws
    /// BadDAParameterException, a code without a factory UnknownTypeException; parameters read before
    /// stay, none leaks. The stream must hold a ULong lock parameter: else KivStreamReadException.
    virtual void deserialize(KivStream& in);

private:
    unsigned int lockDepth() const;
    void sensorRead(DAParameterBase& parameter, DAParameterIndex const& index);
    void tellOwner(DAParameterBase& parameter, DAParameterIndex const& index);

    unsigned int _id;
    KivString _name;
    unsigned int _type;
    Parameters _parameters;
    KivObject* _owner = nullptr;
    bool _updatePending = false;
    DAParameter<unsigned int>* _lock = nullptr;  ///< in _parameters under PARAMETER_LOCK_DEPTH, or none
    Properties _properties;
    DeviceAbstractionDefinition* _definition;
};

}  // namespace OV4
