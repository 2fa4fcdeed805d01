// The proxy settings against a settings store in a private temporary folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "framework/model/resources/CCUserDefault.h"
#include "shell/ProxySettings.h"
#include "shell/StoreProxy.h"

namespace {

// Gives each test its own empty store on disk, so that no test sees saved settings of another one
// or of the user who runs them.
class ProxySettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "rz4shell.XXXXXX").string();
        // mkdtemp() writes the final name over the X characters in the string itself, so the
        // folder name may be copied only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
        // The store lives below $XDG_CONFIG_HOME; a fresh store reads the new place.
        setenv("XDG_CONFIG_HOME", _folder.c_str(), 1);
        fw::CCUserDefault::purgeSharedUserDefault();
    }
    void TearDown() override {
        // The store is dropped before its folder is removed, and the next use of it then opens
        // whatever folder is set at that time.
        fw::CCUserDefault::purgeSharedUserDefault();
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail a test.
        std::filesystem::remove_all(_folder, ec);
    }
    std::string _folder;
};

TEST_F(ProxySettingsTest, AnEmptyStoreGivesNoProxyNoAuthenticationEmptyTextsAndNoTestMode) {
    // The constructor reads the store, so the values below are what it falls back to when no key
    // has been written.
    ProxySettings settings;
    EXPECT_FALSE(settings.proxyEnable);
    EXPECT_EQ(settings.proxyIP, "");
    EXPECT_EQ(settings.proxyPort, "");
    EXPECT_FALSE(settings.proxyAuthentication);
    EXPECT_EQ(settings.proxyUser, "");
    EXPECT_EQ(settings.proxyPassword, "");
    EXPECT_FALSE(settings.testMode);
}

TEST_F(ProxySettingsTest, ASaveIsReadBackByANewInstanceUnderTheStoreKeys) {
    ProxySettings settings;
    settings.proxyEnable = true;
    settings.proxyIP = "127.0.0.9";
    settings.proxyPort = "3128";
    settings.proxyAuthentication = true;
    settings.proxyUser = "user name";
    // The password has a blank, quotes and the characters <, > and &, which mean something in
    // markup. It must come back unchanged, whatever form the store's file has.
    settings.proxyPassword = "p@ss <&> \"word\"";
    settings.testMode = true;
    settings.save();

    // As after a restart: the store reads its file again.
    fw::CCUserDefault::purgeSharedUserDefault();
    ProxySettings restored;
    EXPECT_TRUE(restored.proxyEnable);
    EXPECT_EQ(restored.proxyIP, "127.0.0.9");
    EXPECT_EQ(restored.proxyPort, "3128");
    EXPECT_TRUE(restored.proxyAuthentication);
    EXPECT_EQ(restored.proxyUser, "user name");
    EXPECT_EQ(restored.proxyPassword, "p@ss <&> \"word\"");
    EXPECT_TRUE(restored.testMode);

    // Other readers of the store (the utilities screen's own keys) find the same values.
    fw::CCUserDefault* store = fw::CCUserDefault::sharedUserDefault();
    // These key names are a contract with the other readers of the store: renaming one in
    // ProxySettings alone would still pass the checks above, but fail here.
    EXPECT_TRUE(store->getBoolForKey("ProxyEnable", false));
    EXPECT_EQ(store->getStringForKey("ProxyIP"), "127.0.0.9");
    EXPECT_EQ(store->getStringForKey("ProxyPort"), "3128");
    EXPECT_TRUE(store->getBoolForKey("ProxyAuthentication", false));
    EXPECT_EQ(store->getStringForKey("ProxyUser"), "user name");
    EXPECT_EQ(store->getStringForKey("ProxyPassword"), "p@ss <&> \"word\"");
    EXPECT_TRUE(store->getBoolForKey("TestMode", false));

    // Switching off is saved as well, not just left out.
    restored.proxyEnable = false;
    restored.testMode = false;
    restored.save();
    fw::CCUserDefault::purgeSharedUserDefault();
    // Both switches were true in the store, so a save that wrote only true values would bring them
    // back as true. proxyAuthentication was loaded as true and left alone, and so must still be
    // set.
    ProxySettings again;
    EXPECT_FALSE(again.proxyEnable);
    EXPECT_FALSE(again.testMode);
    EXPECT_TRUE(again.proxyAuthentication);
}

TEST_F(ProxySettingsTest, TheProcessInstanceReadsTheStoreOnceAndEveryReaderSharesIt) {
    // The store has to be filled before getInstance() is first called in this process, because the
    // shared instance reads it only then. A test that called it earlier would leave these values
    // unseen.
    fw::CCUserDefault::sharedUserDefault()->setStringForKey("ProxyIP", "127.0.0.7");
    fw::CCUserDefault::sharedUserDefault()->setBoolForKey("ProxyEnable", true);
    ProxySettings* settings = ProxySettings::getInstance();
    EXPECT_TRUE(settings->proxyEnable);
    EXPECT_EQ(settings->proxyIP, "127.0.0.7");

    // A change made by the utilities screen is seen at once, and reaches the store only by save().
    settings->proxyPort = "3128";
    EXPECT_EQ(ProxySettings::getInstance(), settings);
    EXPECT_EQ(ProxySettings::getInstance()->proxyPort, "3128");
    // The field was changed in memory only, so the store still gives the empty text for a missing
    // key until save() runs.
    EXPECT_EQ(fw::CCUserDefault::sharedUserDefault()->getStringForKey("ProxyPort"), "");
    settings->save();
    EXPECT_EQ(fw::CCUserDefault::sharedUserDefault()->getStringForKey("ProxyPort"), "3128");
}

TEST(ProxyPortText, OnlyNoPortOrAWholeNumberFrom1To65535MayBeSaved) {
    const struct {
        const char* text;
        bool taken;
    } cases[] = {
        {"", true},        {"1", true},      {"8080", true},   {"65535", true},
        {"0", false},      {"00000", false}, {"65536", false}, {"99999", false},
        {"123456", false}, {"-1", false},    {"80 ", false},   {"8o", false},
    };
    // The cases sit around the limits: 65535 is taken and 65536 is not, and 00000 has an accepted
    // length but the value 0. A sign, a trailing blank or a letter among the digits refuses the
    // whole text, so "80 " is not read as 80.
    for (const auto& c : cases) EXPECT_EQ(ProxySettings::isPortText(c.text), c.taken) << '"' << c.text << '"';
}

// One port is asked, whichever box holds it, and it is the one the utilities screen shows: an
// empty Port box shows portInUse(address, "") in grey.
TEST(ProxyPortText, ATransferAsksThePortTheScreenShowsOrSays) {
    struct Case {
        const char* address;
        const char* port;
        const char* asked;
        bool refused;  ///< both name a port
    } const cases[] = {
        {"proxy.example", "", "8080", false},
        {"proxy.example", "3128", "3128", false},
        {"127.0.0.2:3128", "", "3128", false},
        {"127.0.0.2:9", "8087", "9", true},  // saved so by an earlier version: the address's counts
        {"[::1]", "", "8080", false},
        {"[2001:db8::7]:3128", "", "3128", false},
        {"[2001:db8::7]:3128", "80", "3128", true},
        {"::1", "", "8080", false},  // no brackets: no port can be told apart
        {"", "", "8080", false},
    };
    // One object serves all cases, since each of them sets both the address and the port anew.
    ProxySettings settings;
    settings.proxyEnable = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " / " + c.port);
        settings.proxyIP = c.address;
        settings.proxyPort = c.port;
        // The screen and the transfer get their port by different calls, portInUse() and
        // storeProxyFromSettings(), and must agree on it. The two refusals must also agree with
        // each other on whether a pair is in conflict.
        EXPECT_EQ(ProxySettings::portInUse(c.address, c.port), c.asked);
        EXPECT_EQ(storeProxyFromSettings(settings).port, c.asked);
        EXPECT_EQ(ProxySettings::addressPortRefusal(c.address, c.port).empty(), !c.refused);
        EXPECT_EQ(ProxySettings::portBoxRefusal(c.address, c.port).empty(), !c.refused);
    }
    // The same conflict is worded for the box being edited, and each text names the port held by
    // the other one: 8087 when the address is refused, 9 when the Port box is.
    EXPECT_EQ(ProxySettings::addressPortRefusal("127.0.0.2:9", "8087"),
              "The Port box holds the proxy's port (8087): the address cannot name one as well");
    EXPECT_EQ(ProxySettings::portBoxRefusal("127.0.0.2:9", "8087"),
              "The proxy's address names its port (9): the Port box cannot hold one as well");
}

}  // namespace

// An address is saved only as something a transfer can reach; any other says why in our words.
TEST(ProxyAddress, OnlyAHostNameOrAnIpAddressWithAnOptionalPortMayBeSaved) {
    struct Case {
        const char* address;
        const char* refusal;  // "" when taken
    };
    const Case cases[] = {
        {"", ""},  // no address given
        {"proxy.example.com", ""},
        {"proxy.example.com.", ""},  // the root's dot
        {"Proxy-1.example.com", ""},
        {"10.0.0.1", ""},
        {"10.0.0.1:3128", ""},
        {"localhost:8080", ""},
        {"[::1]", ""},
        {"[2001:db8::7]:3128", ""},
        {"[::ffff:10.0.0.1]", ""},
        {"proxy example.com", ProxySettings::kAddressBlank},
        {"proxy.example.com\t", ProxySettings::kAddressBlank},
        {"\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a.example", ProxySettings::kAddressCharacters},  // Arabic
        {"\xf0\x9f\x98\x80.example", ProxySettings::kAddressCharacters},                  // an emoji
        {"http://proxy.example.com", ProxySettings::kAddressCharacters},
        {"user@proxy", ProxySettings::kAddressCharacters},
        {"proxy_1", ProxySettings::kAddressCharacters},
        {"proxy\x01", ProxySettings::kAddressCharacters},
        {":8080", ProxySettings::kAddressHost},
        {"[]", ProxySettings::kAddressHost},
        {"[10.0.0.1]", ProxySettings::kAddressHost},
        {"proxy..example", ProxySettings::kAddressLabel},
        {".proxy", ProxySettings::kAddressLabel},
        {"-proxy.example", ProxySettings::kAddressLabel},
        {"proxy-.example", ProxySettings::kAddressLabel},
        {"::1", ProxySettings::kAddressIPv6},
        {"[::1", ProxySettings::kAddressIPv6},
        {"[::g]", ProxySettings::kAddressIPv6},
        {"proxy]", ProxySettings::kAddressIPv6},
        {"proxy:", ProxySettings::kAddressPort},
        {"proxy:0", ProxySettings::kAddressPort},
        {"proxy:65536", ProxySettings::kAddressPort},
        {"proxy:80a", ProxySettings::kAddressPort},
        {"[::1]3128", ProxySettings::kAddressPort},
        {"[::1]:x", ProxySettings::kAddressPort},
    };
    for (const Case& c : cases) EXPECT_EQ(ProxySettings::addressRefusal(c.address), c.refusal) << c.address;
    // The 254 letters are also a single label far over 63, so this shows that the total length is
    // reported ahead of the label. The next line takes two labels of exactly 63 letters, the
    // longest that a host name allows.
    EXPECT_EQ(ProxySettings::addressRefusal(std::string(254, 'a')), ProxySettings::kAddressTooLong);
    EXPECT_EQ(ProxySettings::addressRefusal(std::string(63, 'a') + "." + std::string(63, 'b')), "");
}

// addressRefusal() refuses a blank at the end as well, as the row with the trailing tab shows, so
// typed text has to be trimmed before it is checked.
TEST(ProxyAddress, BlanksAtTheEndsAreNoPartOfIt) {
    EXPECT_EQ(ProxySettings::trimmedAddress("  proxy.example.com \t"), "proxy.example.com");
    // Text made of blanks alone becomes empty, which addressRefusal() takes as no address given.
    EXPECT_EQ(ProxySettings::trimmedAddress(" \t "), "");
    // A blank inside stays, so that it is refused with kAddressBlank and two words are not
    // silently joined into another host name.
    EXPECT_EQ(ProxySettings::trimmedAddress("a b"), "a b");
}
