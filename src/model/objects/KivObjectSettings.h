// KivObjectSettings: the initial values of one processing object: SV and attribute values by id or by
// name, properties of named device abstractions, instance properties and per-user permissions. Made
// by a configuration, a factory or a previous incarnation of the object (getObjectSettings, reinit)
// and read by the object's init and its structure. A plain value type.
#pragma once

#include <map>

#include "core/values/KivString.h"
#include "core/values/KivValue.h"
#include "model/objects/ConfigDAInstance.h"
#include "model/objects/KivValueKey.h"
#include "model/objects/security/ObjectSecurityUserInstance.h"

namespace OV4 {

class KivObjectSettings {
public:
    using Values = std::map<KivValueKey, KivValue>;
    using Properties = std::map<KivString, KivValue>;
    using UserPermissions = std::map<KivString, ObjectSecurityUserInstance>;

    // --- SV and attribute values: adding replaces; a miss leaves `out` untouched ---
    void addSVValue(unsigned short id, KivValue const& value);
    void addSVValue(KivString const& name, KivValue const& value);
    bool findSVValue(unsigned short id, KivValue& out) const;
    bool findSVValue(KivString const& name, KivValue& out) const;
    void addAttributeValue(unsigned short id, KivValue const& value);
    void addAttributeValue(KivString const& name, KivValue const& value);
    bool findAttributeValue(unsigned short id, KivValue& out) const;
    bool findAttributeValue(KivString const& name, KivValue& out) const;

    // --- Device-abstraction properties ---
    /// Replaces the map stored for that DA name.
    void addDAProperties(KivString const& daName, Properties const& properties);
    /// The stored map, or one shared empty map when none is stored for the name.
    Properties const& getDAProperties(KivString const& daName) const;

    // --- Instance properties ---
    /// Inserts or replaces.
    void addProperty(KivString const& name, KivValue const& value);
    /// Inserts only the names not present yet.
    void addProperties(Properties const& properties);
    Properties const& getProperties() const { return _properties; }

    // --- Per-user permissions ---
    /// Sets the user's object mask, creating the entry when absent.
    void addUserPermissions(KivString const& user, unsigned int permissions);
    /// Sets one SV mask; a user not present yet gets an entry with object mask 0 and this one mask.
    void addSVUserPermissions(KivString const& user, unsigned short svId, unsigned int permissions);
    void addSVUserPermissions(KivString const& user, KivString const& svName, unsigned int permissions);
    UserPermissions const& getUserPermissions() const { return _userPermissions; }

private:
    static bool findValue(Values const& values, KivValueKey const& key, KivValue& out);

    Values _svValues;
    Values _attributeValues;
    std::map<KivValueKey, ConfigDAInstance> _daProperties;  ///< by name
    Properties _properties;
    UserPermissions _userPermissions;
};

}  // namespace OV4
