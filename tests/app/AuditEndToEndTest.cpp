// What a user does on the utilities screen of the real executable under a virtual X server, against
// the demonstration unit and its store on their own loopback address: a message the screen shows
// over its dimmed controls keeps the controls beneath it from acting until it is dismissed. What the
// store was asked is read from the run's transfer transcript.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/app/AppRun.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"

namespace {

using apptest::Application;
using apptest::demoFolders;
using apptest::demoUnit;
using apptest::kEndGuard;
using apptest::kReachGuard;
using apptest::prepareRun;
using apptest::underXvfbWithErrors;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

/// How many lines of `text` hold `part`.
size_t linesHolding(std::string const& text, std::string const& part) {
    std::istringstream lines(text);
    size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find(part) != std::string::npos) ++count;
    return count;
}

TEST(AuditEndToEnd, CheckAndUpdateBehindARefusedPortsMessageDoesNothingUntilTheMessageIsDismissed) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-audit-message-over-check-dirs");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address(), folders + "/store");

    const std::string script = (scratch / "script.txt").string();
    // "Check and Update" lies left of the message, under the dimming only: the first touch on it
    // closes the message, as a tap beside any message does, and starts nothing; the second one
    // checks. Taps arrive in order.
    std::ofstream(script) << apptest::kToUtilities
                          << "touch-id ProxyPort\ntype 0\nwait-text 0\nkey return\n"
                             "wait-text 0 is not a port. The proxy port must be a number from 1 to 65535\n"
                             "wait-update\n"
                             "touch-id updateWithCheckButton  # beside the message: closes it\n"
                             "wait-focus ProxyPort   # the refused port, to be mended\n"
                             "key escape\nwait-focus\n"
                             "touch-id updateWithCheckButton\n"
                             "wait-text The unit's firmware is up to date\n"
                             "say done\nquit\n";
    Application app(
        underXvfbWithErrors({"--interface", unit.address(), "--store-url", store.url(), "--script", script}));
    const bool done = app.waitForLine("script: done", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit.stop();
    ASSERT_TRUE(done) << app.output();
    EXPECT_EQ(code, 0) << app.output();

    // One check, the one asked for once the message had gone, and nothing to cancel before it.
    EXPECT_EQ(linesHolding(app.output(), "The firmware update was cancelled"), 0u) << app.output();
    EXPECT_EQ(linesHolding(app.output(), "> GET /vexo-rz4-update/update.xml"), 1u) << app.output();
}

}  // namespace
