#include "shell/ProxySettings.h"

#include <string>

#include "framework/model/resources/CCUserDefault.h"

namespace {

const char* const kProxyEnable = "ProxyEnable";
const char* const kProxyIP = "ProxyIP";
const char* const kProxyPort = "ProxyPort";
const char* const kProxyAuthentication = "ProxyAuthentication";
const char* const kProxyUser = "ProxyUser";
const char* const kProxyPassword = "ProxyPassword";
const char* const kTestMode = "TestMode";

}  // namespace

ProxySettings* ProxySettings::getInstance() {
    static ProxySettings* instance = new ProxySettings();
    return instance;
}

ProxySettings::ProxySettings() {
    fw::CCUserDefault* store = fw::CCUserDefault::sharedUserDefault();
    proxyEnable = store->getBoolForKey(kProxyEnable, false);
    proxyIP = store->getStringForKey(kProxyIP, "");
    proxyPort = store->getStringForKey(kProxyPort, "");
    proxyAuthentication = store->getBoolForKey(kProxyAuthentication, false);
    proxyUser = store->getStringForKey(kProxyUser, "");
    proxyPassword = store->getStringForKey(kProxyPassword, "");
    testMode = store->getBoolForKey(kTestMode, false);
}

void ProxySettings::save() const {
    fw::CCUserDefault* store = fw::CCUserDefault::sharedUserDefault();
    store->setBoolForKey(kProxyEnable, proxyEnable);
    store->setStringForKey(kProxyIP, proxyIP);
    store->setStringForKey(kProxyPort, proxyPort);
    store->setBoolForKey(kProxyAuthentication, proxyAuthentication);
    store->setStringForKey(kProxyUser, proxyUser);
    store->setStringForKey(kProxyPassword, proxyPassword);
    store->setBoolForKey(kTestMode, testMode);
}

bool ProxySettings::isPortText(std::string const& text) {
    if (text.empty()) return true;
    // Six digits or more lie above the highest port, whatever they are: no overflow to mind.
    if (text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const long port = std::stol(text);
    return port >= 1 && port <= kHighestPort;
}
