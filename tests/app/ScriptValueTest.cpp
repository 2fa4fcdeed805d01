// The script's wait on a unit's value, through the real executable against a fake unit: a value the
// shown screen does not bind is subscribed by the step itself, a path with spaces is quoted, and a
// value that never comes fails the script with what the mirror holds instead.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/AppRun.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using apptest::Application;
using apptest::demoUnit;
using apptest::kReachGuard;
using apptest::kToHomeScreen;
using apptest::prepareRun;
using apptest::underXvfbWithErrors;

// As root, the run's fixed addresses and the fake unit's port are the test process's own.
::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

TEST(ScriptValue, WaitsForValuesBoundOrNotAndFailsNamingWhatTheMirrorHolds) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("script-value-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeScreen <<
                             // Bound by the scene; bound by no screen; a path with spaces.
                             R"(wait-value \\Storage\Presets\SV\Changed Unchanged)" "\n"
                             R"s(wait-value \\Node\Wizard\SV\AutoEQMeasurements "3 (Better)")s" "\n"
                             R"(wait-value "\\Preset\SignalGenerator\SV\Signal Generator" Off 60)" "\n"
                             "say arrived\n"
                             R"(wait-value \\Storage\Presets\SV\Changed Changed 1)" "\n"
                             "say not-failed\n"
                             "quit\n";
    // A failed step reports on standard error, which is read here with the script's answers.
    Application app(underXvfbWithErrors({"--interface", unit.address(), "--script", script}));
    const bool arrived = app.waitForLine("script: arrived", kReachGuard);
    const int code = app.wait(kReachGuard);
    ASSERT_TRUE(arrived) << app.output();
    EXPECT_NE(code, 0) << app.output();
    EXPECT_EQ(app.output().find("script: not-failed"), std::string::npos) << app.output();
    const std::string failure =
        R"(\\Storage\Presets\SV\Changed did not reach "Changed" (it holds "Unchanged"))";
    EXPECT_NE(app.output().find(failure), std::string::npos) << app.output();
}

}  // namespace
