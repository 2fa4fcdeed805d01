// What the screens say when the unit is connected (its console up) but its file server is not
// answering, in the real executable against the demonstration unit: "Transfer >" on a slot and the
// tunings page each name the unit's file server by its address and port with what it did, never
// "no connection".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/AppRun.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"

namespace {

using apptest::demoFolders;
using apptest::demoUnit;
using apptest::kToManageTunings;
using apptest::kToPresets;
using apptest::prepareRun;
using apptest::runToEnd;
using apptest::underXvfb;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

struct Case {
    const char* name;
    std::string steps;  ///< from the start, until the failure shows; {server}: "ADDRESS:PORT"
};

void PrintTo(Case const& c, std::ostream* out) {
    *out << c.name;
}

std::string replaced(std::string text, std::string const& mark, std::string const& by) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

const Case kCases[] = {
    {"TransferOfASlot", kToPresets +
                            "touch-row 1 4\n"
                            "wait-row 1 4\n"
                            "wait-enabled 1001         # Transfer >\n"
                            "touch-node 1001\n"
                            "wait-message Error downloading Quiet Lounge\n"
                            "wait-text slot 4: the unit's file server {server} refused the connection\n"},
    {"ManageTunings", kToManageTunings +
                          "wait-message Network error...\n"
                          "wait-text The unit's file server {server} refused the connection\n"},
};

class FileServerDown : public ::testing::TestWithParam<Case> {};

TEST_P(FileServerDown, TheScreenNamesTheUnitsFileServerAndWhatItDid) {
    const Case c = GetParam();
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    // Nothing listens on the unit's FTP port: the console is up, the file server is not.
    const unsigned int port = rz4test::closedPort(unit.address());
    const std::filesystem::path scratch = prepareRun(std::string("file-server-down-") + c.name);
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address(), folders + "/store");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << replaced(c.steps, "{server}", unit.address() + ":" + std::to_string(port))
                          << "say shown\nquit\n";
    std::string output;
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit,
                 underXvfb({"--interface", unit.address(), "--ftp-port", std::to_string(port), "--store-url",
                            store.url(), "--script", script}),
                 "shown", &output));
    EXPECT_EQ(output.find("no connection"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(EachScreen, FileServerDown, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<Case> const& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
