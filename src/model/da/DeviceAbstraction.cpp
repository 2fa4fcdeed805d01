/*
 * Runs a block of parameters addressed by id or name. A write is stored in the parameter first and
 * then passes through parameterHasBeenSet, which decides whether to update the hardware and tell
 * the owning object; reading a sensor requests an update before the value is fetched. The lock
 * depth is itself a parameter: while it is above 0, updates are only remembered in _updatePending,
 * and the write that brings it to 0 carries them out once. Instance properties can set matrix
 * sizes through optionsInit.
 */
#include "model/da/DeviceAbstraction.h"

#include <cmath>
#include <utility>

#include "core/OV4Exception.h"
#include "core/streams/KivStream.h"
#include "core/values/KivTypeFactoryBase.h"
#include "model/da/BadDAParameterException.h"
#include "model/da/DAParameter.h"
#include "model/da/DAParameterIndex.h"
#include "model/da/DeviceAbstractionInterface.h"
#include "model/objects/KivObject.h"
#include "model/objects/errors/ParentPoNotSetException.h"
#include "model/structure/StructureBudget.h"
#include "model/structure/wiring/DeviceAbstractionDefinition.h"

namespace OV4 {

namespace {

DAParameterIndex const kFirstElement(0, 0);

/// A property's number as a size: truncated toward zero; NaN, negatives and 2^32 or more give 0.
unsigned int sizeFrom(double x) {
    // Written as a negation so that a NaN, for which each comparison is false, is caught too. Both
    // limits are needed because converting a double that does not fit the integer is undefined
    // behaviour.
    if (!(x >= 0.0) || x >= 4294967296.0) return 0;
    return static_cast<unsigned int>(x);
}

}  // namespace

// --- Construction ---

DeviceAbstraction::DeviceAbstraction(unsigned int id, KivString name, DeviceAbstractionInterface& type,
                                     DeviceAbstractionDefinition* definition)
    : _id(id), _name(std::move(name)), _type(type.getType()), _definition(definition) {
    // The type's defaults go in first and the definition's values over them, and both are in place
    // before the type adds its parameters.
    _properties = type.getDefaultProperties();
    if (definition) {
        Properties own;
        definition->getProperties(own);
        addInstanceProperties(own);
    }
    try {
        type.addParameters(*this);
        // An event parameter over the full 32-bit range, starting at 0, which means unlocked.
        auto lock = std::make_unique<DAParameter<unsigned int>>(
            PARAMETER_LOCK_DEPTH, "lock", DAParameterBase::FLAG_EVENT, 0, 0u, 0xFFFFFFFFu, 0u, 1, 1, "", "");
        // addParameter refuses a used id without taking the pointer, so ownership is given up only
        // after it has returned.
        addParameter(lock.get());
        _lock = lock.release();
    } catch (...) {
        // The destructor does not run for a constructor that fails.
        removeParameters();
        throw;
    }
}

// Starts without parameters or lock, ready for deserialize. Until then the block counts as
// unlocked, and lock and unlock do nothing.
DeviceAbstraction::DeviceAbstraction(DeviceAbstractionDefinition* definition)
    : _id(0), _type(0), _definition(definition) {}

DeviceAbstraction::~DeviceAbstraction() {
    removeParameters();
}

// --- Parameters ---

void DeviceAbstraction::removeParameters() {
    // _lock points into the map, so it is cleared before the parameter it refers to is destroyed.
    _lock = nullptr;
    _parameters.clear();
}

// Takes ownership on success. A duplicate id throws first and leaves the parameter with the
// caller.
void DeviceAbstraction::addParameter(DAParameterBase* parameter) {
    unsigned int const id = parameter->getId();
    if (_parameters.count(id)) throw BadDAParameterException(id);
    _parameters.emplace(id, std::unique_ptr<DAParameterBase>(parameter));
}

DAParameterBase& DeviceAbstraction::getParameterBase(unsigned int id) {
    auto it = _parameters.find(id);
    if (it == _parameters.end()) throw BadDAParameterException(id);
    return *it->second;
}

unsigned int DeviceAbstraction::findParameter(KivString const& name) {
    for (auto const& entry : _parameters)
        if (entry.second->getName() == name) return entry.first;
    // No id belongs to an unknown name, so the exception carries 0.
    throw BadDAParameterException(0);
}

// --- Identity and owner ---

KivObject* DeviceAbstraction::getParentObject() const {
    if (!_owner) throw ParentPoNotSetException();
    return _owner;
}

LocalDeviceAbstractionAddress DeviceAbstraction::getAddress() const {
    if (!_owner) return LocalDeviceAbstractionAddress(0, 0, _id);
    return LocalDeviceAbstractionAddress(_owner->getLocalAddress(), _id);
}

// --- Hooks of concrete blocks ---

void DeviceAbstraction::init() {}

// Does nothing by default; update still clears the pending mark after calling it.
void DeviceAbstraction::updateHardware() {}

// --- Element access ---

void DeviceAbstraction::setParameterFromKivValue(unsigned int id, KivValue const& value,
                                                 DAParameterIndex const& index) {
    DAParameterBase& parameter = getParameterBase(id);
    // The parameter calls its own listeners inside this call, so they hear of the write before the
    // hardware and the owner do. A failed conversion or bad index throws here, and neither of
    // those is reached.
    bool const changed = parameter.setValueFromKivValue(value, index);
    parameterHasBeenSet(parameter, index, changed);
}

void DeviceAbstraction::setParameterFromDouble(unsigned int id, double value, DAParameterIndex const& index) {
    DAParameterBase& parameter = getParameterBase(id);
    bool const changed = parameter.setValueFromDouble(value, index);
    parameterHasBeenSet(parameter, index, changed);
}

void DeviceAbstraction::setParameterFromDouble(KivString const& name, double value,
                                               DAParameterIndex const& index) {
    setParameterFromDouble(findParameter(name), value, index);
}

void DeviceAbstraction::setParameterFromString(unsigned int id, KivString const& text,
                                               DAParameterIndex const& index) {
    DAParameterBase& parameter = getParameterBase(id);
    bool const changed = parameter.setValueFromString(text, index);
    parameterHasBeenSet(parameter, index, changed);
}

KivValue DeviceAbstraction::getParameterAsKivValue(unsigned int id, DAParameterIndex const& index) {
    DAParameterBase& parameter = getParameterBase(id);
    // Must come before the fetch, so that an update which stores a fresh reading is seen by it.
    // While the block is locked the update is put off and the value already stored is returned.
    sensorRead(parameter, index);
    return parameter.getValueAsKivValue(index);
}

double DeviceAbstraction::getParameterAsDouble(unsigned int id, DAParameterIndex const& index) {
    DAParameterBase& parameter = getParameterBase(id);
    sensorRead(parameter, index);
    return parameter.getValueAsDouble(index);
}

double DeviceAbstraction::getParameterAsDouble(KivString const& name, DAParameterIndex const& index) {
    return getParameterAsDouble(findParameter(name), index);
}

KivString DeviceAbstraction::getParameterAsString(unsigned int id, DAParameterIndex const& index) {
    DAParameterBase& parameter = getParameterBase(id);
    sensorRead(parameter, index);
    return parameter.getValueAsString(index);
}

bool DeviceAbstraction::isDirty(unsigned int id, DAParameterIndex const& index, bool clean) {
    return getParameterBase(id).isDirty(index, clean);
}

void DeviceAbstraction::clean(unsigned int id, DAParameterIndex const& index) {
    getParameterBase(id).clean(index);
}

void DeviceAbstraction::startSensorRead(unsigned int id, DAParameterIndex const& index) {
    startSensorRead(getParameterBase(id), index);
}

void DeviceAbstraction::startSensorRead(DAParameterBase& parameter, DAParameterIndex const& index) {
    sensorRead(parameter, index);
}

void DeviceAbstraction::sensorRead(DAParameterBase& parameter, DAParameterIndex const& index) {
    // Other parameters hold their value already, so reading one causes no hardware access.
    if (!parameter.isSensor()) return;
    parameter.dirty(index);
    update();
}

// Reports each element as changed without writing it or setting its dirty bit: a 3 x 2 parameter
// gives six reports. Each one that calls for an update runs it at once unless the block is locked,
// in which case they merge into one.
void DeviceAbstraction::pushParameters() {
    for (auto const& entry : _parameters) {
        DAParameterBase& parameter = *entry.second;
        unsigned int const width = parameter.getWidth();
        unsigned int const height = parameter.getHeight();
        for (unsigned int y = 0; y < height; ++y)
            for (unsigned int x = 0; x < width; ++x)
                parameterHasBeenSet(parameter, DAParameterIndex(x, y), true);
    }
}

void DeviceAbstraction::parameterHasBeenSet(DAParameterBase& parameter, DAParameterIndex const& index,
                                            bool changed) {
    // A write to the lock parameter lands here whether it came from unlock or from a set by id, so
    // both ways of reaching depth 0 release the waiting update.
    if (_lock && parameter.getId() == _lock->getId()) {
        if (lockDepth() == 0 && _updatePending) {
            updateHardware();
            // Cleared only after the hardware call, so an update that throws stays pending.
            _updatePending = false;
        }
    } else if (!parameter.isSensor()) {
        // An event parameter counts as news even when the same value is written again; others need
        // a real change. A silent one stops at the next test, with neither an update nor a word to
        // the owner.
        if (!parameter.isEvent() && !changed) return;
        if (parameter.isSilent()) return;
        update();
    }
    tellOwner(parameter, index);
}

void DeviceAbstraction::tellOwner(DAParameterBase& parameter, DAParameterIndex const& index) {
    // getParentObject throws when no owner is set, so the block needs its owner before any write
    // that gets this far. The value is stored by then.
    getParentObject()->onParameterChange(_id, parameter.getId(), index, parameter);
}

// --- Lock and update ---

unsigned int DeviceAbstraction::lockDepth() const {
    return _lock ? _lock->getValue(kFirstElement) : 0;
}

// Locks nest: after two calls the depth is 2 and one unlock still leaves the block locked.
void DeviceAbstraction::lock() {
    if (!_lock) return;
    unsigned int const depth = lockDepth();
    // At the largest depth a further lock must not wrap round to unlocked.
    if (depth != 0xFFFFFFFFu) _lock->setValue(depth + 1, kFirstElement);
    parameterHasBeenSet(*_lock, kFirstElement, true);
}

void DeviceAbstraction::unlock() {
    unsigned int const depth = lockDepth();
    // An unlock without a matching lock is ignored; subtracting from 0 would wrap to the largest
    // depth.
    if (depth == 0) return;
    _lock->setValue(depth - 1, kFirstElement);
    parameterHasBeenSet(*_lock, kFirstElement, true);
}

bool DeviceAbstraction::isLocked() const {
    return lockDepth() != 0;
}

void DeviceAbstraction::update() {
    // With lock, two changed values and unlock, both sets only leave the mark, and updateHardware
    // runs once when the depth returns to 0.
    if (isLocked()) {
        _updatePending = true;
        return;
    }
    updateHardware();
    _updatePending = false;
}

// Changing a property later does not resize anything by itself; this has to run again for the new
// size to apply.
void DeviceAbstraction::optionsInit() {
    for (auto const& entry : _parameters) {
        DAParameterBase& parameter = *entry.second;
        KivString const widthOption = parameter.getWidthOption();
        KivString const heightOption = parameter.getHeightOption();
        if (widthOption.empty() && heightOption.empty()) continue;
        unsigned int width = parameter.getWidth();
        unsigned int height = parameter.getHeight();
        // A missing property counts as 1. A value of 2.9 gives 2, and one that sizeFrom turns into
        // 0 ends up as 1 in setSize.
        if (!widthOption.empty()) width = sizeFrom(getProperty(widthOption, KivValue(1.0)).toDouble());
        if (!heightOption.empty()) height = sizeFrom(getProperty(heightOption, KivValue(1.0)).toDouble());
        // A property may ask for billions of elements; an expansion pays for them before any exist.
        StructureBudget::take(StructureBudget::EXPANSION,
                              static_cast<unsigned long long>(width ? width : 1) * (height ? height : 1));
        parameter.setSize(width, height);
    }
}

// --- Instance properties ---

void DeviceAbstraction::setInstanceProperty(KivString const& name, KivValue const& value) {
    _properties[name] = value;
}

void DeviceAbstraction::setInstanceProperties(Properties const& properties) {
    // Replaces the whole set, so the type's defaults go too, whereas addInstanceProperties only
    // overrides the names it is given.
    _properties = properties;
}

void DeviceAbstraction::addInstanceProperties(Properties const& properties) {
    for (auto const& entry : properties) _properties[entry.first] = entry.second;
}

KivValue DeviceAbstraction::getProperty(KivString const& name, KivValue const& defaultValue) const {
    auto it = _properties.find(name);
    return it == _properties.end() ? defaultValue : it->second;
}

void DeviceAbstraction::getProperties(Properties& out) const {
    if (!_definition) {
        out = _properties;
        return;
    }
    _definition->getProperties(out);
    // emplace leaves existing names alone, so where both have a value the definition's wins; the
    // block's own fill in the rest.
    for (auto const& entry : _properties) out.emplace(entry.first, entry.second);
}

// --- Stream form ---

void DeviceAbstraction::serialize(KivStream& out) const {
    out.writeKivULong(static_cast<unsigned int>(_parameters.size()));
    out.writeKivULong(_type);
    out.writeKivString(_name);
    for (auto const& entry : _parameters) {
        out.writeKivULong(entry.first);
        // The type code precedes the body because deserialize needs it to create the right
        // parameter class before it can read on.
        out.writeKivUByte(entry.second->getKivDataType());
        entry.second->serialize(out);
    }
    serializeMap(out, _properties);
}

// Meant for a block without parameters: those read are added to the map, and an id already there
// throws BadDAParameterException.
void DeviceAbstraction::deserialize(KivStream& in) {
    unsigned int const count = in.readKivULong();
    _type = in.readKivULong();
    in.readKivString(_name);
    for (unsigned int i = 0; i < count; ++i) {
        in.readKivULong();  // the body carries the id again
        auto const code = static_cast<KivDataType>(in.readKivUByte());
        std::unique_ptr<DAParameterBase> parameter(getTypeFactory(code)->createDAParameter());
        parameter->deserialize(in);
        addParameter(parameter.get());
        parameter.release();
    }
    // Every lock operation reads the depth as a ULong: a block without one cannot be used safely.
    auto it = _parameters.find(PARAMETER_LOCK_DEPTH);
    // The stream chooses the type of each parameter, so the one under the lock's id may hold
    // something other than an unsigned int; the cast then gives null and the stream is refused.
    auto* lock =
        it == _parameters.end() ? nullptr : dynamic_cast<DAParameter<unsigned int>*>(it->second.get());
    if (!lock) throw KivStreamReadException();
    _lock = lock;
    deserializeMap(in, _properties);
}

}  // namespace OV4
