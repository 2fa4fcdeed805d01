// The discovery screen's pure parts: broadcast destinations from interface addresses, the unit
// rows built from manual entries and heard units, and the grid that places their buttons.
// No test here reads the host's interfaces.
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "shell/discovery/DiscoGrid.h"
#include "shell/discovery/DiscoUnitList.h"
#include "shell/discovery/NetworkInterfaces.h"

namespace {

using Tarnhollow::DiscoveredDeviceInfo;
using Tarnhollow::NetPath;
using Heard = std::map<NetPath, DiscoveredDeviceInfo>;

// Only the node is set, so two keys from here differ in nothing but their address.
NetPath keyOf(std::string const& address) {
    NetPath key;
    key.setNode(address);
    return key;
}

// The default class is the one the unit list accepts, so a test names a class only when it wants a
// unit left out or needs to reach the version argument.
DiscoveredDeviceInfo unit(std::string const& name, std::string const& className = "kovOrbitlineRZ4",
                          std::string const& version = "2.1.0") {
    DiscoveredDeviceInfo info;
    info.instanceName = name;
    info.className = className;
    info.softwareVersion = version;
    return info;
}

std::string describe(std::vector<DeviceDefinition> const& rows) {
    std::string text;
    for (DeviceDefinition const& row : rows)
        text += std::to_string(row.discoveryMethod) + ":" + row.name + "@" + row.address + "/" + row.version +
                " ";
    return text;
}

// --- Broadcast destinations ------------------------------------------------------------------

TEST(NetworkInterfaces, TheBroadcastAddressSetsEveryBitTheMaskLeavesClear) {
    struct Case {
        char const* address;
        char const* mask;
        char const* broadcast;
    };
    const Case cases[] = {
        {"192.168.1.20", "255.255.255.0", "192.168.1.255"}, {"10.1.2.3", "255.0.0.0", "10.255.255.255"},
        {"172.16.5.4", "255.255.240.0", "172.16.15.255"},   {"127.0.0.7", "255.255.255.255", "127.0.0.7"},
        {"127.0.0.1", "255.0.0.0", "127.255.255.255"},      {"192.168.1.20", "0.0.0.0", "255.255.255.255"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(NetworkInterfaces::subnetBroadcastAddress(c.address, c.mask), c.broadcast)
            << c.address << " " << c.mask;
}

TEST(NetworkInterfaces, AnAddressThatIsNotDottedIPv4IsAnInvalidArgument) {
    for (auto const& [address, mask] : std::vector<std::pair<std::string, std::string>>{
             {"192.168.1", "255.255.255.0"}, {"192.168.1.20", "mask"}, {"", ""}, {"::1", "255.0.0.0"}}) {
        // A plain throw check would not see the error code, so the exception is caught and its
        // code compared. Reaching the line after the call means that nothing was thrown.
        try {
            NetworkInterfaces::subnetBroadcastAddress(address, mask);
            ADD_FAILURE() << address << " " << mask << " was accepted";
        } catch (std::system_error const& e) {
            EXPECT_EQ(e.code(), std::make_error_code(std::errc::invalid_argument)) << address;
        }
    }
}

TEST(NetworkInterfaces, EachInterfaceGivesOneDestinationInOrderButUnsetAndUnreadableOnesGiveNone) {
    const std::vector<InterfaceAddress> interfaces = {
        {"127.0.0.1", "255.0.0.0"},         // loopback is not excluded
        {"0.0.0.0", "255.255.255.0"},       // up without an address
        {"192.168.1.20", "255.255.255.0"},  //
        {"not an address", "255.0.0.0"},    //
        {"127.0.0.9", "255.255.255.255"},   // a fake unit itself
    };
    EXPECT_EQ(NetworkInterfaces::broadcastAddresses(interfaces),
              (std::vector<std::string>{"127.255.255.255", "192.168.1.255", "127.0.0.9"}));
}

TEST(NetworkInterfaces, AnInstalledSourceReplacesTheHostsListUntilItIsCleared) {
    NetworkInterfaces::setSource(NetworkInterfaces::fixed({{"127.0.0.3", "255.255.255.255"}}));
    const std::vector<InterfaceAddress> listed = NetworkInterfaces::list();
    // Fatal on a wrong size, because the next lines index the first element.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].address, "127.0.0.3");
    EXPECT_EQ(listed[0].netmask, "255.255.255.255");
    // The source is set through a static call and so outlives this test body. An empty source
    // removes the fixed list before other tests run.
    NetworkInterfaces::setSource({});
}

TEST(NetworkInterfaces, AnInterfaceOptionIsAnAddressWithAnOptionalPrefixLengthOrMask) {
    struct Case {
        char const* text;
        char const* address;  ///< empty when the text is refused
        char const* mask;
        char const* problem;
    };
    // Without a slash the mask is all ones. A prefix length counts leading one bits, so /9 is 255
    // followed by a single bit, 128. Length 0 is valid and equals the mask 0.0.0.0. The
    // twenty-digit length does not fit in 64 bits, yet must get the same range message as 33 with
    // its digits intact, whereas "-1" is treated as a malformed mask and not as a number out of
    // range.
    const Case cases[] = {
        {"127.0.0.2", "127.0.0.2", "255.255.255.255", ""},
        {"192.168.1.20/255.255.255.0", "192.168.1.20", "255.255.255.0", ""},
        {"127.0.0.0/24", "127.0.0.0", "255.255.255.0", ""},
        {"10.1.2.3/9", "10.1.2.3", "255.128.0.0", ""},
        {"10.1.2.3/32", "10.1.2.3", "255.255.255.255", ""},
        {"10.1.2.3/0", "10.1.2.3", "0.0.0.0", ""},
        {"10.1.2.3/0.0.0.0", "10.1.2.3", "0.0.0.0", ""},
        {"999.1.1.1", "", "", "'999.1.1.1' is not an IPv4 address"},
        {"unit/24", "", "", "'unit' is not an IPv4 address"},
        {"", "", "", "'' is not an IPv4 address"},
        {"127.0.0.2/", "", "", "no net mask after '/'"},
        {"127.0.0.2/33", "", "", "prefix length 33 is out of range (0 to 32)"},
        {"127.0.0.2/99999999999999999999", "", "",
         "prefix length 99999999999999999999 is out of range (0 to 32)"},
        {"127.0.0.2/-1", "", "", "'-1' is not a net mask"},
        {"127.0.0.2/255.255.0", "", "", "'255.255.0' is not a net mask"},
        {"127.0.0.2/255.0.255.0", "", "", "'255.0.255.0' is not a net mask (its one bits must come first)"},
        {"127.0.0.2/0.0.0.255", "", "", "'0.0.0.255' is not a net mask (its one bits must come first)"},
    };
    for (Case const& c : cases) {
        // The placeholder values show whether a refused text wrote to the output: parseInterface
        // may fill it only on success.
        InterfaceAddress parsed{"unchanged", "unchanged"};
        std::string problem;
        const bool ok = NetworkInterfaces::parseInterface(c.text, parsed, &problem);
        // An empty expected address marks a text that must be refused, which selects the checks
        // for the message and the untouched output.
        if (*c.address) {
            EXPECT_TRUE(ok) << c.text << ": " << problem;
            EXPECT_EQ(parsed.address, c.address) << c.text;
            EXPECT_EQ(parsed.netmask, c.mask) << c.text;
        } else {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_EQ(problem, c.problem) << c.text;
            EXPECT_EQ(parsed.address, "unchanged") << c.text;
        }
    }
}

// --- The unit rows ----------------------------------------------------------------------------

TEST(DiscoUnitList, OnlyUnitsOfTheProcessorsClassAreListed) {
    // The class must match exactly: a different class, the right one with a trailing space and an
    // empty one are all left out.
    const Heard heard = {{keyOf("127.0.0.2"), unit("Stage Left")},
                         {keyOf("127.0.0.3"), unit("Amp Rack", "kovOrbitlineAmp")},
                         {keyOf("127.0.0.4"), unit("Almost", "kovOrbitlineRZ4 ")},
                         {keyOf("127.0.0.5"), unit("Nameless", "")}};
    EXPECT_EQ(describe(DiscoUnitList::build({}, heard)), "0:Stage Left@127.0.0.2/2.1.0 ");
}

TEST(DiscoUnitList, ManualEntriesComeFirstInTheOrderEnteredThenHeardUnitsInKeyOrder) {
    // The higher address is entered first, so sorting the manual entries would fail this test.
    std::list<DeviceDefinition> manual = {DiscoUnitList::manualEntry("10.0.0.9"),
                                          DiscoUnitList::manualEntry("10.0.0.1")};
    const Heard heard = {{keyOf("127.0.0.3"), unit("B")}, {keyOf("127.0.0.2"), unit("A")}};
    // The expected order is read from the map itself, so the test holds however NetPath orders its
    // keys. Writing B before A above has no effect, as the map sorts them.
    std::vector<std::string> expectedHeard;
    for (auto const& entry : heard) expectedHeard.push_back(DiscoUnitList::addressOf(entry.first));

    const std::vector<DeviceDefinition> rows = DiscoUnitList::build(manual, heard);
    ASSERT_EQ(rows.size(), 4u) << describe(rows);
    EXPECT_EQ(rows[0].address, "10.0.0.9");
    EXPECT_EQ(rows[1].address, "10.0.0.1");
    EXPECT_EQ(rows[2].address, expectedHeard[0]);
    EXPECT_EQ(rows[3].address, expectedHeard[1]);
    // Manual and heard rows alike carry this placeholder as MAC address.
    for (DeviceDefinition const& row : rows) EXPECT_EQ(row.macAddress, "00:00:00:00:00:00");
}

TEST(DiscoUnitList, AUnitEnteredByAddressAndAlsoHeardIsListedOnceWithItsHeardName) {
    std::list<DeviceDefinition> manual = {DiscoUnitList::manualEntry("127.0.0.4"),
                                          DiscoUnitList::manualEntry("127.0.0.2")};
    const Heard heard = {{keyOf("127.0.0.2"), unit("Stage Left", "kovOrbitlineRZ4", "3.0")}};
    EXPECT_EQ(describe(DiscoUnitList::build(manual, heard)), "1:@127.0.0.4/ 0:Stage Left@127.0.0.2/3.0 ");
    // The manual entry itself is kept for when the unit falls silent.
    EXPECT_EQ(describe(DiscoUnitList::build(manual, {})), "1:@127.0.0.4/ 1:@127.0.0.2/ ");
}

TEST(DiscoUnitList, AnAddressEnteredTwiceIsKeptOnce) {
    std::list<DeviceDefinition> manual;
    EXPECT_TRUE(DiscoUnitList::addManualEntry(manual, DiscoUnitList::manualEntry("10.0.0.1")));
    EXPECT_TRUE(DiscoUnitList::addManualEntry(manual, DiscoUnitList::manualEntry("10.0.0.2")));
    // The return value tells whether the entry was added. The repeated address is refused even
    // though another entry lies between, and the first one keeps its place.
    EXPECT_FALSE(DiscoUnitList::addManualEntry(manual, DiscoUnitList::manualEntry("10.0.0.1")));
    EXPECT_EQ(describe(DiscoUnitList::build(manual, {})), "1:@10.0.0.1/ 1:@10.0.0.2/ ");
}

TEST(DiscoUnitList, AHeardUnitsAddressIsItsKeysNode) {
    EXPECT_EQ(DiscoUnitList::addressOf(keyOf("127.0.0.2")), "127.0.0.2");
    EXPECT_EQ(DiscoUnitList::addressOf(keyOf("192.168.10.200")), "192.168.10.200");
}

// --- The grid ---------------------------------------------------------------------------------

TEST(DiscoGrid, TheTabletGridShowsSixteenUnitsFourToARowFromTheTopLeft) {
    // The tablet window: 984 x 538 centred at (512, 339).
    const DiscoGrid grid(1, fw::CCSize(984.f, 538.f), fw::CCPoint(512.f, 339.f));
    EXPECT_EQ(grid.columns(), 4);
    EXPECT_EQ(grid.rows(), 4);
    // The width is divided by the four columns, 984 / 4 = 246, but the height by one more than the
    // four rows, 538 / 5 = 107.6.
    EXPECT_FLOAT_EQ(grid.cellSize().width, 246.f);
    EXPECT_FLOAT_EQ(grid.cellSize().height, 107.6f);

    // One more than the grid holds is requested, to show that the surplus is cut off.
    const std::vector<fw::CCPoint> centres = grid.centres(17);
    ASSERT_EQ(centres.size(), 16u);
    struct Case {
        size_t index;
        float x, y;
    };
    // The window's left edge is 512 - 492 = 20, so the first centre lies at 20 + 123 = 143. Its
    // top edge is 339 + 269 = 608, and the first row lies one whole cell below it, at 500.4. y
    // falls with each row: index 15 is row 3, column 3, at 143 + 3 * 246 = 881 and 500.4 - 3 *
    // 107.6 = 177.6.
    const Case cases[] = {
        {0, 143.f, 500.4f}, {1, 389.f, 500.4f}, {3, 881.f, 500.4f}, {4, 143.f, 392.8f}, {15, 881.f, 177.6f}};
    for (Case const& c : cases) {
        EXPECT_NEAR(centres[c.index].x, c.x, 1e-3) << c.index;
        EXPECT_NEAR(centres[c.index].y, c.y, 1e-3) << c.index;
    }
    EXPECT_EQ(grid.centres(3).size(), 3u);
    EXPECT_TRUE(grid.centres(0).empty());
}

TEST(DiscoGrid, TheMobileGridShowsFifteenUnitsFiveToARow) {
    const DiscoGrid grid(0, fw::CCSize(500.f, 200.f), fw::CCPoint(250.f, 100.f));
    EXPECT_EQ(grid.capacity(), 15u);
    const std::vector<fw::CCPoint> centres = grid.centres(20);
    ASSERT_EQ(centres.size(), 15u);
    // Cells are 500 / 5 = 100 wide, but the first centre lies at 70, 20 to the right of its cell's
    // middle, a shift the tablet grid does not have. The three rows are 200 / 4 = 50 apart,
    // starting at 200 - 50 = 150. Index 14 is row 2, column 4: 70 + 400 = 470 and 150 - 100 = 50.
    EXPECT_FLOAT_EQ(centres[0].x, 70.f);
    EXPECT_FLOAT_EQ(centres[0].y, 150.f);
    EXPECT_FLOAT_EQ(centres[5].x, 70.f);
    EXPECT_FLOAT_EQ(centres[5].y, 100.f);
    EXPECT_FLOAT_EQ(centres[14].x, 470.f);
    EXPECT_FLOAT_EQ(centres[14].y, 50.f);
}

}  // namespace
