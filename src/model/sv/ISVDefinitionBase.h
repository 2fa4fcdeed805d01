// ISVDefinitionBase: what a state variable asks its definition, whatever the value type.
//
// A state variable keeps a reference to its definition (which outlives it) and asks it on every use
// for what all instances of the definition share. No data; SVDefinition<T> implements it.
#pragma once

#include <map>
#include <vector>

#include "core/values/KivString.h"
#include "core/values/KivValue.h"

namespace OV4 {

class ControlLawBase;  // the law shared by every SV of the definition's class id
class KivObject;       // the processing object the definition belongs to

class ISVDefinitionBase {
public:
    virtual ~ISVDefinitionBase() = default;

    // --- Identity ---
    /// The definition's number in its definition tree.
    virtual unsigned int getUniqueId() const = 0;
    /// The SV id within the object, before any expansion offset.
    virtual unsigned short getId() const = 0;
    /// True when some enclosing member group carries that group id.
    virtual bool isMemberOfGroup(unsigned int groupId) const = 0;
    /// The SV class id, which selects the control law.
    virtual unsigned short getClassId() const = 0;
    virtual ControlLawBase const& getControlLawBase() const = 0;

    // --- Names ---
    /// The definition's base name.
    virtual KivString getName() const = 0;
    /// The name of the SV with that id as the owning object reports it; may be empty.
    virtual KivString getName(unsigned short id) const = 0;
    /// The second name; empty means none.
    virtual KivString getAlias() const = 0;

    // --- Shared state ---
    /// The definition flags (sensor 0x2, event 0x4, presets 0x10000, no initial set 0x20000,
    /// current 0x40000).
    virtual unsigned int getFlags() const = 0;
    /// The instance flags every SV of this definition starts with.
    virtual unsigned short getDefaultInstanceFlags() const = 0;
    virtual std::vector<KivString> const& getEnums() const = 0;
    /// The owning object; throws OwnerNotSetException when there is none.
    virtual KivObject* getOwner() const = 0;

    // --- Properties ---
    /// The named property, or `defaultValue` when the definition has none of that name.
    virtual KivValue getProperty(KivString const& name, KivValue const& defaultValue) const = 0;
    /// Replaces `properties` with a copy of the definition's properties.
    virtual void getProperties(std::map<KivString, KivValue>& properties) const = 0;

protected:
    ISVDefinitionBase() = default;
    ISVDefinitionBase(ISVDefinitionBase const&) = default;
    ISVDefinitionBase& operator=(ISVDefinitionBase const&) = default;
};

}  // namespace OV4
