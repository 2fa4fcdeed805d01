#include "model/objects/security/SecurityManager.h"

#include "core/OV4Exception.h"
#include "model/objects/security/UserNotFoundException.h"

namespace OV4 {

SecurityManager::SecurityManager() {
    _users.emplace(ADMIN_USER, User("administrator", "quellbrightox", 0xFFFFFFFF));
}

// --- Logins ---

Session SecurityManager::login(KivString const& name, KivString const& password) {
    unsigned short id = findUser(name);
    return Session(findUser(id).login(password) ? id : 0);
}

void SecurityManager::logout(Session const& session) {
    unsigned short id = session.getUserId();
    if (id == 0 || id == ADMIN_USER) return;
    findUser(id).logout();
}

// --- Users ---

unsigned short SecurityManager::findUser(KivString const& name) const {
    for (auto const& entry : _users)
        if (entry.second.getName() == name) return entry.first;
    throw UserNotFoundException(name);
}

User& SecurityManager::findUser(unsigned short id) {
    auto it = _users.find(id);
    if (it == _users.end()) throw UserNotFoundException();
    return it->second;
}

unsigned short SecurityManager::addUser(User const& user) {
    unsigned int candidate = _users.rbegin()->first + 1u;
    if (candidate > 0xFFFF) {
        // Ids run out at the top: take the lowest free one, never 0 (no user) or the built-in user.
        candidate = 2;
        while (candidate <= 0xFFFF && _users.count(static_cast<unsigned short>(candidate))) ++candidate;
        if (candidate > 0xFFFF) throw OV4Exception("No free user id");
    }
    unsigned short id = static_cast<unsigned short>(candidate);
    _users[id] = user;
    return id;
}

void SecurityManager::deleteUser(unsigned short id) {
    if (id == ADMIN_USER) return;
    _users.erase(id);
}

}  // namespace OV4
