/*
 * Supplies the IPv4 interfaces and turns each address and mask into the destination of a
 * broadcast. The interfaces come from one process-wide source, asked again on every call to
 * list(), with the operating system's own list used while none is installed. Addresses travel
 * between the functions as dotted text and are parsed to binary only for the arithmetic.
 * parseInterface turns typed text into the same address and mask pair, which fixed() can then
 * serve as a source.
 */
#include "shell/discovery/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace {

// The function-local static is built on the first call, so a source can be installed at any time,
// even during static initialisation. It starts empty, which list() takes as the host's interfaces.
NetworkInterfaces::Source& installedSource() {
    static NetworkInterfaces::Source source;
    return source;
}

bool parseIPv4(std::string const& text, in_addr& out) {
    return inet_pton(AF_INET, text.c_str(), &out) == 1;
}

std::string dotted(in_addr const& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

bool isIPv4(sockaddr const* address) {
    return address != nullptr && address->sa_family == AF_INET;
}

}  // namespace

// ============================================================================================
// The list
// ============================================================================================

std::vector<InterfaceAddress> NetworkInterfaces::list() {
    return installedSource() ? installedSource()() : hostInterfaces();
}

void NetworkInterfaces::setSource(Source source) {
    installedSource() = std::move(source);
}

NetworkInterfaces::Source NetworkInterfaces::fixed(std::vector<InterfaceAddress> addresses) {
    return [addresses = std::move(addresses)] { return addresses; };
}

std::vector<InterfaceAddress> NetworkInterfaces::hostInterfaces() {
    std::vector<InterfaceAddress> result;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return result;
    for (ifaddrs* entry = all; entry != nullptr; entry = entry->ifa_next) {
        // The system may list an interface with a null address or mask, or one of another family;
        // both must be known to be IPv4 before the casts below.
        if (!isIPv4(entry->ifa_addr) || !isIPv4(entry->ifa_netmask)) continue;
        result.push_back({dotted(reinterpret_cast<sockaddr_in const*>(entry->ifa_addr)->sin_addr),
                          dotted(reinterpret_cast<sockaddr_in const*>(entry->ifa_netmask)->sin_addr)});
    }
    // The texts in the result are copies, so the system's list can go.
    freeifaddrs(all);
    return result;
}

// ============================================================================================
// Broadcast addresses
// ============================================================================================

std::string NetworkInterfaces::subnetBroadcastAddress(std::string const& address,
                                                      std::string const& netmask) {
    in_addr host{};
    in_addr mask{};
    if (!parseIPv4(address, host) || !parseIPv4(netmask, mask))
        throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    // Both are in network order, so the bitwise sum needs no byte swap.
    in_addr broadcast{};
    broadcast.s_addr = host.s_addr | ~mask.s_addr;
    return dotted(broadcast);
}

std::vector<std::string> NetworkInterfaces::broadcastAddresses(
    std::vector<InterfaceAddress> const& interfaces) {
    std::vector<std::string> result;
    for (InterfaceAddress const& entry : interfaces) {
        // An interface that is up without an address yet answers nothing.
        if (entry.address == "0.0.0.0") continue;
        try {
            result.push_back(subnetBroadcastAddress(entry.address, entry.netmask));
        } catch (std::system_error const&) {
            // Only an installed list can hold such a text; the other interfaces still count.
        }
    }
    return result;
}

bool NetworkInterfaces::parseInterface(std::string const& text, InterfaceAddress& out, std::string* problem) {
    auto fail = [problem](std::string why) {
        if (problem) *problem = std::move(why);
        return false;
    };
    const size_t slash = text.find('/');
    // Without a slash the count is npos, so this takes the whole text.
    const std::string address = text.substr(0, slash);
    in_addr host{};
    if (!parseIPv4(address, host)) return fail("'" + address + "' is not an IPv4 address");
    if (slash == std::string::npos) {
        out = {address, "255.255.255.255"};
        return true;
    }

    const std::string mask = text.substr(slash + 1);
    if (mask.empty()) return fail("no net mask after '/'");
    uint32_t bits = 0;  // host order
    if (mask.find_first_not_of("0123456789") == std::string::npos) {
        // Nine digits at most cannot overflow before the range check.
        if (mask.size() > 9 || std::stoi(mask) > 32)
            return fail("prefix length " + mask + " is out of range (0 to 32)");
        const int length = std::stoi(mask);
        // Shifting a 32-bit value by 32 is undefined, so length 0 is handled apart. Length 24
        // shifts by 8 and gives 0xFFFFFF00.
        bits = length == 0 ? 0u : ~uint32_t(0) << (32 - length);
    } else {
        in_addr parsed{};
        if (!parseIPv4(mask, parsed)) return fail("'" + mask + "' is not a net mask");
        bits = ntohl(parsed.s_addr);
        // A mask with a zero bit before a one bit has no broadcast address of a network.
        if ((~bits & (~bits + 1)) != 0)
            return fail("'" + mask + "' is not a net mask (its one bits must come first)");
    }
    in_addr netmask{};
    netmask.s_addr = htonl(bits);
    out = {address, dotted(netmask)};
    return true;
}
