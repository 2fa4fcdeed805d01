// User: one user of the device model: login name, password and a limit on simultaneous logins.
// Held by value in the SecurityManager.
#pragma once

#include "core/values/KivString.h"

namespace OV4 {

/// The built-in user that every permission test lets through; user id 0 means no user.
constexpr unsigned short ADMIN_USER = 1;

class User {
public:
    /// No name, no password, unlimited logins.
    User() = default;
    User(KivString const& name, KivString const& password, unsigned int maxLogins);
    virtual ~User() = default;
    User(User const&) = default;
    User& operator=(User const&) = default;

    /// False for another password or when the logins have reached the maximum; else counts one more.
    bool login(KivString const& password);
    /// Counts one login less, never below 0.
    void logout();

    KivString const& getName() const { return _name; }
    unsigned int getLoginCount() const { return _loginCount; }

private:
    KivString _name;
    KivString _password;
    unsigned int _maxLogins = 0xFFFFFFFF;
    unsigned int _loginCount = 0;
};

}  // namespace OV4
