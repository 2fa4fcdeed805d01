// SecurityManager: the users of one device, by 16-bit id, and their logins. A login yields the
// Session that requester addresses carry. Owned by its device; used from one thread at a time.
#pragma once

#include <map>

#include "core/Session.h"
#include "core/values/KivString.h"
#include "model/objects/security/User.h"

namespace OV4 {

class SecurityManager {
public:
    /// Holds the built-in user "administrator" under ADMIN_USER.
    SecurityManager();
    virtual ~SecurityManager() = default;
    SecurityManager(SecurityManager const&) = delete;
    SecurityManager& operator=(SecurityManager const&) = delete;

    // --- Logins ---
    /// A session of the user's id, or of id 0 for a wrong password or exhausted logins. An unknown
    /// name throws UserNotFoundException.
    Session login(KivString const& name, KivString const& password);
    /// Ends one login of the session's user; nothing for users 0 and 1. An unknown id throws.
    void logout(Session const& session);

    // --- Users ---
    /// The lowest id whose user has exactly this name; none throws "User not found : " + name.
    unsigned short findUser(KivString const& name) const;
    /// None throws "User not found".
    User& findUser(unsigned short id);
    /// Stores a copy after the highest id present; past 65535 under the lowest free id from 2 up.
    /// Returns the id; with every id taken throws OV4Exception "No free user id".
    unsigned short addUser(User const& user);
    /// Removes the user; nothing for the built-in user or an id not present.
    void deleteUser(unsigned short id);

private:
    std::map<unsigned short, User> _users;
};

}  // namespace OV4
