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

    // --- The proxy's address ---
    /// Why `address` cannot be saved as the proxy's address, or the empty text when it can. An
    /// address is empty (none given), a host name (ASCII letters, digits, '-' and '.', in labels that
    /// neither start nor end with '-'), an IPv4 address, or an IPv6 address in brackets, optionally
    /// followed by ':' and a port from 1 to 65535. Nothing else reaches a transfer: a blank, a letter
    /// beyond ASCII or an emoji would only come back as the transfer library's own complaint.
    static std::string addressRefusal(std::string const& address);
    /// The address as typed without the blanks at its ends.
    static std::string trimmedAddress(std::string const& typed);
    /// Every character an address may hold; the address box takes no other as it is typed.
    static constexpr const char* kAddressCharacterSet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.:[]";
    static constexpr const char* kAddressBlank = "The proxy's address cannot hold a blank";
    static constexpr const char* kAddressCharacters =
        "The proxy's address can hold only the letters a to z and A to Z, digits, \"-\", \".\" and \":\" (an "
        "IPv6 "
        "address goes in brackets)";
    static constexpr const char* kAddressHost = "The proxy's address needs a host name or an IP address";
    static constexpr const char* kAddressLabel =
        "The proxy's address cannot have \"..\", nor a part that starts or ends with \"-\" or \".\"";
    static constexpr const char* kAddressIPv6 = "The proxy's IPv6 address goes in brackets, like [::1]";
    static constexpr const char* kAddressPort =
        "The port after the proxy's address must be a number from 1 to 65535";
    static constexpr const char* kAddressTooLong = "The proxy's address cannot be longer than 253 characters";
    /// The port `address` names after its host, as typed; empty when it names none.
    static std::string portInAddress(std::string const& address);
    /// The port a transfer asks the proxy on: the one the address names (a transfer takes it over
    /// any other), else the saved port, else kDefaultPort.
    static std::string portInUse(std::string const& address, std::string const& port);
    /// Why the address and the port cannot be saved together (both name a port, and a transfer
    /// would take the address's, the Port box's unsaid), as said at the box being edited; empty
    /// when they can.
    static std::string addressPortRefusal(std::string const& address, std::string const& port);
    static std::string portBoxRefusal(std::string const& address, std::string const& port);
    /// The longest host name the name system takes.
    static constexpr size_t kLongestHost = 253;
    /// The port a transfer asks the proxy on when none is saved and the address names none; the
    /// Port box shows it in grey then.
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
