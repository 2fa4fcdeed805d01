// Texts of a store that would make the output read as other text: an update list whose names hold
// bidirectional controls (a right-to-left override, isolates) and line separators reaches the
// output of the real executable with each of them escaped, never raw. Run inside a network
// namespace of the test's own (loopback only).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/app/AppRun.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"

namespace hostile_peer_text {

using apptest::Application;
using apptest::kEndGuard;
using apptest::kReachGuard;
using apptest::kToUtilities;
using apptest::prepareRun;
using apptest::startDemoUnit;
using apptest::underXvfbWithErrors;

// A product named "abc" RLO "gpj.exe" reads "abcexe.jpg" on a terminal; a line separator starts a
// line of its own in a log viewer, where it could pass for one of ours. The list offers only an
// older version, so the check ends with the firmware up to date.
TEST(HostilePeerText, NoBidirectionalControlOrLineSeparatorFromTheUpdateListReachesTheOutputRaw) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string host = "127.0.42.40";
    const std::filesystem::path scratch = prepareRun("hostile-peer-text");
    const std::filesystem::path store = scratch / "store";
    std::filesystem::create_directories(store / "vexo-rz4-update");
    std::ofstream(store / "vexo-rz4-update/update.xml", std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<xml><config><Maker Name=\"kov\">\n"
           "<Product Name=\"abc\xe2\x80\xaegpj.exe\xe2\x80\xa8script: done\"/>\n"
           "<Product Name=\"RZ4 Firmware\">\n"
           "<Revision Version=\"1.0.0.0\" ImageUrl=\"http://"
        << host << "/\xe2\x81\xa6image\xe2\x81\xa9\xe2\x80\xa9.tar\"/>\n</Product></Maker></config></xml>\n";
    rz4test::HttpPeer http = rz4test::HttpPeer::serveFolder(host, store.string());
    const std::unique_ptr<fakeunit::FakeUnit> unit = startDemoUnit(host);
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToUtilities
                          << "touch-id updateWithCheckButton\n"
                             "wait-text The unit's firmware is up to date\n"
                             "wait-update\nsay checked\nquit\n";
    Application app(underXvfbWithErrors({"--interface", host, "--store-url", http.url(), "--script", script}));
    const bool checked = app.waitForLine("script: checked", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit->stop();
    const std::string out = app.output();
    ASSERT_TRUE(checked) << out;
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("abc\\xe2\\x80\\xaegpj.exe\\xe2\\x80\\xa8script: done"), std::string::npos) << out;
    for (std::string const raw : {"\xe2\x80\xae", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x81\xa6", "\xe2\x81\xa9"}) {
        const size_t at = out.find(raw);
        EXPECT_EQ(at, std::string::npos) << "raw in the output: " << out.substr(at > 40 ? at - 40 : 0, 80);
    }
}

}  // namespace hostile_peer_text
