#include "model/objects/security/ObjectSecurity.h"

#include "core/streams/KivStream.h"

namespace OV4 {

ObjectSecurity::ObjectSecurity() : _userPermissions{0, 0xFFFFFFFF} {}

// --- Questions ---

unsigned int ObjectSecurity::getUserPermissions(unsigned short user, unsigned int mask) const {
    return mask & objectMask(user);
}

unsigned int ObjectSecurity::getSVUserPermissions(unsigned short user, unsigned short svId,
                                                  unsigned int mask) const {
    SVUser key(svId, user);
    if (_cacheValid && _cachedKey == key) return mask & _cachedMask;
    if ((mask & objectMask(user)) == mask) return mask;
    // The whole combined mask is kept, so a later question for other bits is answered right too.
    _cachedKey = key;
    _cachedMask = combinedMask(key);
    _cacheValid = true;
    return mask & _cachedMask;
}

unsigned int ObjectSecurity::getSVUserPermissionsUncached(unsigned short user, unsigned short svId,
                                                          unsigned int mask) const {
    return mask & combinedMask(SVUser(svId, user));
}

// --- Changes ---

void ObjectSecurity::setUserPermissions(unsigned short user, unsigned int mask) {
    growTo(user);
    _userPermissions[user] = mask;
    invalidateCache();
}

void ObjectSecurity::setSVUserPermissions(unsigned short user, unsigned short svId, unsigned int mask) {
    _svPermissions[SVUser(svId, user)] = mask;
    invalidateCache();
}

void ObjectSecurity::modifyUserPermissions(unsigned short user, unsigned int set, unsigned int clear) {
    growTo(user);
    _userPermissions[user] = (_userPermissions[user] | set) & ~clear;
    invalidateCache();
}

void ObjectSecurity::modifySVUserPermissions(unsigned short user, unsigned short svId, unsigned int set,
                                             unsigned int clear) {
    auto inserted = _svPermissions.emplace(SVUser(svId, user), set);
    if (!inserted.second) inserted.first->second = (inserted.first->second | set) & ~clear;
    invalidateCache();
}

void ObjectSecurity::deleteUser(unsigned short user) {
    if (user < _userPermissions.size()) _userPermissions[user] = 0;
    // Keys order by user first, so the user's entries are one run.
    auto first = _svPermissions.lower_bound(SVUser(0, user));
    auto last = first;
    while (last != _svPermissions.end() && last->first.userId == user) ++last;
    _svPermissions.erase(first, last);
    invalidateCache();
}

// --- Stream form ---

void ObjectSecurity::serialize(KivStream& out) const {
    serializeVector(out, _userPermissions);
    serializeMap(out, _svPermissions);
}

void ObjectSecurity::deserialize(KivStream& in) {
    // Whatever happens below, answers cached from the old record must not survive.
    invalidateCache();
    deserializeVector(in, _userPermissions);
    deserializeMap(in, _svPermissions);
}

// --- Private ---

unsigned int ObjectSecurity::objectMask(unsigned short user) const {
    return user < _userPermissions.size() ? _userPermissions[user] : 0;
}

unsigned int ObjectSecurity::combinedMask(SVUser const& key) const {
    unsigned int granted = objectMask(key.userId);
    auto it = _svPermissions.find(key);
    if (it != _svPermissions.end()) granted |= it->second;
    return granted;
}

void ObjectSecurity::growTo(unsigned short user) {
    if (user >= _userPermissions.size()) _userPermissions.resize(static_cast<size_t>(user) + 1, 0);
}

}  // namespace OV4
