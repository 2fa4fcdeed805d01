// ObjectSecurity: the permission record of one processing object: an object-wide mask per user id
// and masks per (SV, user) that add bits for single state variables. What the bits mean is the
// object's business (0x1 see, 0x2 change attributes, 0x10000 read and 0x20000 set an SV).
// A one-entry cache speeds up repeated SV questions. Lives in its object; one thread at a time.
#pragma once

#include <map>
#include <vector>

#include "model/objects/SVUser.h"

namespace OV4 {

class KivStream;  // stream of the record's stream form

class ObjectSecurity {
public:
    /// User 0 gets nothing, user 1 everything; other users have no entry (mask 0).
    ObjectSecurity();
    virtual ~ObjectSecurity() = default;
    ObjectSecurity(ObjectSecurity const&) = default;
    ObjectSecurity& operator=(ObjectSecurity const&) = default;

    // --- Questions ---
    /// mask AND the user's object-wide mask.
    unsigned int getUserPermissions(unsigned short user, unsigned int mask) const;
    /// mask AND (the object-wide mask OR the user's entry for the SV). When the object-wide mask
    /// alone grants the whole mask the entry is not looked at.
    unsigned int getSVUserPermissions(unsigned short user, unsigned short svId, unsigned int mask) const;
    /// The same answer without using or filling the cache, for questions that must leave the record
    /// exactly as it was.
    unsigned int getSVUserPermissionsUncached(unsigned short user, unsigned short svId,
                                              unsigned int mask) const;

    // --- Changes ---
    void setUserPermissions(unsigned short user, unsigned int mask);
    void setSVUserPermissions(unsigned short user, unsigned short svId, unsigned int mask);
    /// Entry = (entry OR set) AND NOT clear.
    void modifyUserPermissions(unsigned short user, unsigned int set, unsigned int clear);
    /// As modifyUserPermissions; a missing entry is created with `set`.
    void modifySVUserPermissions(unsigned short user, unsigned short svId, unsigned int set,
                                 unsigned int clear);
    /// Clears the user's object-wide mask and removes the user's SV entries.
    void deleteUser(unsigned short user);

    // --- Stream form ---
    /// ULong count and the object-wide masks by user id, then ULong count and the SV entries in
    /// key order (UWord SV id, UWord user id, ULong mask).
    void serialize(KivStream& out) const;
    /// Replaces both tables by what is read.
    void deserialize(KivStream& in);

private:
    unsigned int objectMask(unsigned short user) const;
    /// The object-wide mask OR the SV entry.
    unsigned int combinedMask(SVUser const& key) const;
    void growTo(unsigned short user);
    void invalidateCache() { _cacheValid = false; }

    std::vector<unsigned int> _userPermissions;
    std::map<SVUser, unsigned int> _svPermissions;
    // The last SV question answered from the table: its key and the combined mask.
    mutable SVUser _cachedKey;
    mutable bool _cacheValid = false;
    mutable unsigned int _cachedMask = 0;
};

}  // namespace OV4
