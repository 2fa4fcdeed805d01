// The script's wait on a unit's value, through the real executable against a fake unit: a value the
// shown screen does not bind is subscribed by the step itself, a path with spaces is quoted, and a
// value that never comes fails the script with what the mirror holds instead.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/AppRun.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using apptest::Application;
using apptest::kExecutable;
using apptest::prepareRun;

// As root, the run's fixed addresses and the fake unit's port are the test process's own.
::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

// Hang guard only: a loaded machine may take minutes for a run that takes seconds alone.
const std::chrono::seconds kGuard{420};

TEST(ScriptValue, WaitsForValuesBoundOrNotAndFailsNamingWhatTheMirrorHolds) {
    fakeunit::FakeUnit unit(fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml"));
    unit.start();
    const std::filesystem::path scratch = prepareRun("script-value-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << "wait-screen 1\n"
                             "touch-id SearchForDevices\n"
                             "wait-screen 2\n"
                             "wait-node 1000 30\n"
                             "touch-node 1000\n"
                             "wait-screen 3 30\n"
                             // Bound by the scene; bound by no screen; a path with spaces.
                             R"(wait-value \\Storage\Presets\SV\Changed Unchanged)" "\n"
                             R"s(wait-value \\Node\Wizard\SV\AutoEQMeasurements "3 (Better)")s" "\n"
                             R"(wait-value "\\Preset\SignalGenerator\SV\Signal Generator" Off 60)" "\n"
                             "say arrived\n"
                             R"(wait-value \\Storage\Presets\SV\Changed Changed 1)" "\n"
                             "say not-failed\n"
                             "quit\n";
    // A failed step reports on standard error, which is read here with the script's answers.
    Application app({"sh", "-c", R"(exec "$0" "$@" 2>&1)", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                     kExecutable, "--interface", unit.address(), "--script", script});
    const bool arrived = app.waitForLine("script: arrived", kGuard);
    const int code = app.wait(kGuard);
    ASSERT_TRUE(arrived) << app.output();
    EXPECT_NE(code, 0) << app.output();
    EXPECT_EQ(app.output().find("script: not-failed"), std::string::npos) << app.output();
    const std::string failure =
        R"(\\Storage\Presets\SV\Changed did not reach "Changed" (it holds "Unchanged"))";
    EXPECT_NE(app.output().find(failure), std::string::npos) << app.output();
}

}  // namespace
