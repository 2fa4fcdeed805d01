// ProxySettings: the user's HTTP proxy settings and the test-server switch, for the whole process.
//
// Loaded from the framework's settings store on first use and written back by save(). The
// utilities screen assigns the members directly; an HTTP transfer reads them (a worker thread gets
// a copy taken on the GUI thread, since the instance has no lock). GUI thread only.
#pragma once

#include <string>

class ProxySettings {
public:
    /// The process's instance, read from the settings store on the first call.
    static ProxySettings* getInstance();

    /// Reads the seven keys from the settings store, each absent key giving its default.
    ProxySettings();

    /// Writes all seven members to the settings store.
    void save() const;

    /// Whether `text` may be saved as the proxy port: empty (no port given) or a whole number from
    /// 1 to 65535 in decimal digits.
    static bool isPortText(std::string const& text);
    static constexpr long kHighestPort = 65535;
    /// The port a transfer asks the proxy on when none is saved and the address names none.
    static constexpr long kDefaultPort = 8080;

    // --- Settings, in store order (keys in quotes) ---
    bool proxyEnable = false;          ///< "ProxyEnable": HTTP transfers go through the proxy
    std::string proxyIP;               ///< "ProxyIP": the proxy's host
    std::string proxyPort;             ///< "ProxyPort": the proxy's port as decimal text
    bool proxyAuthentication = false;  ///< "ProxyAuthentication": send the credentials below
    std::string proxyUser;             ///< "ProxyUser"
    std::string proxyPassword;         ///< "ProxyPassword": stored as plain text
    bool testMode = false;             ///< "TestMode": use the download store's test containers
};
