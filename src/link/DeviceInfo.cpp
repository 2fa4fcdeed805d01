/*
 * Stores and hands out a connection's user name and password under one lock, so a reader never
 * gets the name of one setting with the password of another.
 */
#include "link/DeviceInfo.h"

namespace Tarnhollow {

void DeviceInfo::setUserAndPassword(OV4::KivString const& user, OV4::KivString const& password) {
    std::lock_guard<std::mutex> lock(_credentialsMutex);
    _userName = user;
    _password = password;
}

void DeviceInfo::getUserAndPassword(OV4::KivString& user, OV4::KivString& password) const {
    std::lock_guard<std::mutex> lock(_credentialsMutex);
    user = _userName;
    password = _password;
}

}  // namespace Tarnhollow
