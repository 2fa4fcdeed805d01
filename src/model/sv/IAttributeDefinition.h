// IAttributeDefinition: what an attribute asks of the definition it was made from: its unique id and
// its properties. The definition belongs to the object's structure and outlives its attributes.
#pragma once

#include <map>

#include "core/values/KivString.h"
#include "core/values/KivValue.h"

namespace OV4 {

class IAttributeDefinition {
public:
    virtual ~IAttributeDefinition() = default;

    /// The definition's number in its definition tree.
    virtual unsigned int getUniqueId() const = 0;
    /// The named property, or `defaultValue` when the definition has none of that name.
    virtual KivValue getProperty(KivString const& name, KivValue const& defaultValue) const = 0;
    /// Replaces `properties` with a copy of the definition's properties.
    virtual void getProperties(std::map<KivString, KivValue>& properties) const = 0;

protected:
    IAttributeDefinition() = default;
    IAttributeDefinition(IAttributeDefinition const&) = default;
    IAttributeDefinition& operator=(IAttributeDefinition const&) = default;
};

}  // namespace OV4
