/*
 * Holds the proxy settings in one shared object, filled from the user defaults on first use and
 * written back as a whole by save(). The rest are static text checks that neither read nor change
 * that object. The refusal functions return an empty string when the text is acceptable and
 * otherwise the reason to show. An address may carry its own port, so portInAddress() is the
 * common base for choosing the port in use and for refusing a second one.
 */
#include "shell/ProxySettings.h"

#include <cstring>
#include <string>

#include "core/values/Blanks.h"
#include "framework/model/resources/CCUserDefault.h"

namespace {

// The constructor and save() share these keys. Changing one leaves the value already stored under
// the old key unread, and the setting falls back to its default.
const char* const kProxyEnable = "ProxyEnable";
const char* const kProxyIP = "ProxyIP";
const char* const kProxyPort = "ProxyPort";
const char* const kProxyAuthentication = "ProxyAuthentication";
const char* const kProxyUser = "ProxyUser";
const char* const kProxyPassword = "ProxyPassword";
const char* const kTestMode = "TestMode";

}  // namespace

// Built on the first call, which is when the stored values are read, and not destroyed here; every
// caller gets the same object.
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

// Writes the fields as they stand, without checking them: addresses and ports have to pass the
// checks below beforehand.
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

// Empty text counts as valid here, so a caller that needs a port must test for emptiness itself,
// as addressRefusal() does.
bool ProxySettings::isPortText(std::string const& text) {
    if (text.empty()) return true;
    // Six digits or more lie above the highest port, whatever they are: no overflow to mind.
    if (text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    // At most five digits reach this line, so std::stol can neither throw nor overflow. "0" is
    // refused by the range, "00080" passes as 80.
    const long port = std::stol(text);
    return port >= 1 && port <= kHighestPort;
}

namespace {

bool isIPv6HexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Why a host name or IPv4 address (no brackets, no port) cannot be used.
std::string proxyHostRefusal(std::string const& host) {
    // Must come first: host.back() below needs at least one character.
    if (host.empty()) return ProxySettings::kAddressHost;
    if (host.size() > ProxySettings::kLongestHost) return ProxySettings::kAddressTooLong;
    // A name's labels: one or more letters, digits and inner '-', between single dots. A final dot
    // (the root) is a complete name.
    const std::string name = host.back() == '.' ? host.substr(0, host.size() - 1) : host;
    size_t start = 0;
    while (true) {
        const size_t dot = name.find('.', start);
        const std::string label =
            name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // The empty test guards front() and back(). It also catches doubled dots: "a..b" gives the
        // labels "a" and "", and a lone "." leaves one empty label.
        if (label.empty() || label.front() == '-' || label.back() == '-') return ProxySettings::kAddressLabel;
        if (dot == std::string::npos) return "";
        start = dot + 1;
    }
}

}  // namespace

std::string ProxySettings::trimmedAddress(std::string const& typed) {
    return Blanks::trim(typed);
}

std::string ProxySettings::addressRefusal(std::string const& address) {
    if (address.empty()) return "";
    // Each character first, so that the reason names what the user sees as wrong.
    for (char c : address) {
        if (c == ' ' || c == '\t') return kAddressBlank;
        // std::strchr also finds the terminating null of the set, so a null character in the
        // address needs its own test.
        if (c == '\0' || !std::strchr(kAddressCharacterSet, c)) return kAddressCharacters;
    }
    std::string host, port;
    bool hasPort = false;
    if (address.front() == '[') {
        const size_t close = address.find(']');
        if (close == std::string::npos) return kAddressIPv6;
        host = address.substr(1, close - 1);
        if (host.empty() || host.find(':') == std::string::npos) return kAddressHost;
        // Checks characters only, not the grouping; '.' is let through for forms ending in an IPv4
        // address.
        for (char c : host)
            if (!isIPv6HexDigit(c) && c != ':' && c != '.') return kAddressIPv6;
        const std::string rest = address.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return kAddressPort;
            hasPort = true;
            port = rest.substr(1);
        }
    } else {
        // From here the address is a name or IPv4. Two colons mean an IPv6 address without
        // brackets, where a port could not be told from the last group.
        if (address.find_first_of("[]") != std::string::npos) return kAddressIPv6;
        const size_t colon = address.find(':');
        if (colon != std::string::npos && address.find(':', colon + 1) != std::string::npos)
            return kAddressIPv6;
        host = address.substr(0, colon);
        if (colon != std::string::npos) {
            hasPort = true;
            port = address.substr(colon + 1);
        }
        const std::string reason = proxyHostRefusal(host);
        if (!reason.empty()) return reason;
    }
    // A colon with nothing after it, as in "host:", is refused here, because isPortText() accepts
    // empty text.
    if (hasPort && (port.empty() || !isPortText(port))) return kAddressPort;
    return "";
}

std::string ProxySettings::portInAddress(std::string const& address) {
    // An IPv6 address is in brackets, its colons inside them; any other has one colon at most.
    const size_t hostEnd = address.empty() || address.front() != '[' ? 0 : address.find(']');
    if (hostEnd == std::string::npos) return "";
    // Searching from the bracket skips the colons inside: in "[::1]:8080" hostEnd is 4, the colon
    // is at 5 and "8080" is returned. The text after the colon is not checked to be a port.
    const size_t colon = address.find(':', hostEnd);
    if (colon == std::string::npos || address.find(':', colon + 1) != std::string::npos) return "";
    return address.substr(colon + 1);
}

// The address's port wins over the box, and the default applies when both are empty.
std::string ProxySettings::portInUse(std::string const& address, std::string const& port) {
    const std::string named = portInAddress(address);
    if (!named.empty()) return named;
    return port.empty() ? std::to_string(kDefaultPort) : port;
}

// Refuses under the same condition as portBoxRefusal(), both ports given, but words it for the
// address: with "host:8080" and "3128" this one quotes 3128, the other 8080.
std::string ProxySettings::addressPortRefusal(std::string const& address, std::string const& port) {
    if (port.empty() || portInAddress(address).empty()) return "";
    return "The Port box holds the proxy's port (" + port + "): the address cannot name one as well";
}

std::string ProxySettings::portBoxRefusal(std::string const& address, std::string const& port) {
    const std::string named = portInAddress(address);
    if (port.empty() || named.empty()) return "";
    return "The proxy's address names its port (" + named + "): the Port box cannot hold one as well";
}
