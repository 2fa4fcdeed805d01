#include "model/objects/KivObjectSettings.h"

namespace OV4 {

// --- SV and attribute values ---

bool KivObjectSettings::findValue(Values const& values, KivValueKey const& key, KivValue& out) {
    auto it = values.find(key);
    if (it == values.end()) return false;
    out = it->second;
    return true;
}

void KivObjectSettings::addSVValue(unsigned short id, KivValue const& value) {
    _svValues[KivValueKey(id)] = value;
}

void KivObjectSettings::addSVValue(KivString const& name, KivValue const& value) {
    _svValues[KivValueKey(name)] = value;
}

bool KivObjectSettings::findSVValue(unsigned short id, KivValue& out) const {
    return findValue(_svValues, KivValueKey(id), out);
}

bool KivObjectSettings::findSVValue(KivString const& name, KivValue& out) const {
    return findValue(_svValues, KivValueKey(name), out);
}

void KivObjectSettings::addAttributeValue(unsigned short id, KivValue const& value) {
    _attributeValues[KivValueKey(id)] = value;
}

void KivObjectSettings::addAttributeValue(KivString const& name, KivValue const& value) {
    _attributeValues[KivValueKey(name)] = value;
}

bool KivObjectSettings::findAttributeValue(unsigned short id, KivValue& out) const {
    return findValue(_attributeValues, KivValueKey(id), out);
}

bool KivObjectSettings::findAttributeValue(KivString const& name, KivValue& out) const {
    return findValue(_attributeValues, KivValueKey(name), out);
}

// --- Device-abstraction properties ---

void KivObjectSettings::addDAProperties(KivString const& daName, Properties const& properties) {
    _daProperties[KivValueKey(daName)].properties = properties;
}

KivObjectSettings::Properties const& KivObjectSettings::getDAProperties(KivString const& daName) const {
    static Properties const emptyProperties;
    auto it = _daProperties.find(KivValueKey(daName));
    return it == _daProperties.end() ? emptyProperties : it->second.properties;
}

// --- Instance properties ---

void KivObjectSettings::addProperty(KivString const& name, KivValue const& value) {
    _properties[name] = value;
}

void KivObjectSettings::addProperties(Properties const& properties) {
    _properties.insert(properties.begin(), properties.end());
}

// --- Per-user permissions ---

void KivObjectSettings::addUserPermissions(KivString const& user, unsigned int permissions) {
    _userPermissions[user].permissions = permissions;
}

void KivObjectSettings::addSVUserPermissions(KivString const& user, unsigned short svId,
                                             unsigned int permissions) {
    _userPermissions[user].svPermissions[KivValueKey(svId)] = permissions;
}

void KivObjectSettings::addSVUserPermissions(KivString const& user, KivString const& svName,
                                             unsigned int permissions) {
    _userPermissions[user].svPermissions[KivValueKey(svName)] = permissions;
}

}  // namespace OV4
