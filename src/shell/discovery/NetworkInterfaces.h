// NetworkInterfaces: the IPv4 interfaces the discovery screen sends its query to, and the subnet
// broadcast address of each.
//
// The list comes from a replaceable source: by default the operating system's interfaces
// (getifaddrs), otherwise a fixed list the executable or a test installs, so that a test or a demo
// can restrict discovery to the loopback address of a fake unit (address with mask
// 255.255.255.255: the broadcast address is the unit itself). GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

/// One IPv4 address of an interface and its net mask, both dotted text.
struct InterfaceAddress {
    std::string address;
    std::string netmask;
};

class NetworkInterfaces {
public:
    using Source = std::function<std::vector<InterfaceAddress>()>;

    // --- The list ---
    /// The interfaces of the installed source, in its order.
    static std::vector<InterfaceAddress> list();
    /// Replaces the source; an empty one restores the host's interfaces.
    static void setSource(Source source);
    /// A source that always gives `addresses`.
    static Source fixed(std::vector<InterfaceAddress> addresses);
    /// Every interface the operating system lists that has an IPv4 address and an IPv4 net mask,
    /// in its order (the loopback interface included).
    static std::vector<InterfaceAddress> hostInterfaces();

    // --- Broadcast addresses ---
    /// `address` with every bit that is clear in `netmask` set, as dotted text. Throws
    /// std::system_error (invalid argument) when either text is not a dotted IPv4 address.
    static std::string subnetBroadcastAddress(std::string const& address, std::string const& netmask);
    /// One destination per interface of `interfaces`, in order: its subnet broadcast address.
    /// Interfaces with the address "0.0.0.0", and those whose texts do not parse, give none.
    static std::vector<std::string> broadcastAddresses(std::vector<InterfaceAddress> const& interfaces);
    /// Reads "ADDRESS" or "ADDRESS/MASK", MASK being a prefix length (0 to 32) or a dotted net mask
    /// whose one bits come first; a lone address has the mask 255.255.255.255. The mask is stored
    /// dotted. False when either part is wrong, `out` untouched and `problem` (when given) saying
    /// what is wrong.
    static bool parseInterface(std::string const& text, InterfaceAddress& out,
                               std::string* problem = nullptr);
};
