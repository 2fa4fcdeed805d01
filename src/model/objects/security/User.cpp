#include "model/objects/security/User.h"

namespace OV4 {

User::User(KivString const& name, KivString const& password, unsigned int maxLogins)
    : _name(name), _password(password), _maxLogins(maxLogins) {}

bool User::login(KivString const& password) {
    if (password != _password) return false;
    if (_loginCount >= _maxLogins) return false;
    ++_loginCount;
    return true;
}

void User::logout() {
    if (_loginCount > 0) --_loginCount;
}

}  // namespace OV4
