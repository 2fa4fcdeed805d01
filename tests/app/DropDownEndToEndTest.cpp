// The signal generator's type list in the real executable against the demonstration unit, driven by
// the keyboard: Return on the unit's current type sends nothing, Down then Return sends the next
// type once, Up then Escape sends nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/AppRun.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using apptest::demoUnit;
using apptest::kToHomeSettled;
using apptest::prepareRun;
using apptest::runToEnd;
using apptest::underXvfb;
using apptest::writesTo;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

const std::string kType = "\\\\Preset\\SignalGenerator\\SV\\Type";

TEST(DropDownEndToEnd, TheArrowKeysMoveTheMarkAndOnlyANewChoiceIsSent) {
    fakeunit::FakeUnit unit(demoUnit());  // the type is "White Noise", of Pink Noise, White Noise, Sine
    unit.start();
    const std::filesystem::path scratch = prepareRun("drop-down-keys-dirs");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled
                          << "wait-shown Content\n"
                             "touch-id SignalGenerator\n"
                             "wait-screen 12\n"
                             "wait-value \"\\\\Preset\\SignalGenerator\\SV\\Type\" \"White Noise\"\n"
                             "wait-update\n"
                             "touch-id Type\n"
                             "wait-update\n"
                             "key return            # the current type: nothing is sent\n"
                             "wait-update\n"
                             "touch-id Type\n"
                             "wait-update\n"
                             "key up\n"
                             "key escape            # closes, choosing nothing\n"
                             "wait-update\n"
                             "touch-id Type\n"
                             "wait-update\n"
                             "key down\n"
                             "key down              # stays on the last row\n"
                             "key return\n"
                             "wait-value \"\\\\Preset\\SignalGenerator\\SV\\Type\" \"Sine\"\n"
                             "say chosen\n"
                             "quit\n";

    runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "chosen");

    EXPECT_EQ(writesTo(unit, kType), std::vector<std::string>{"Sine"});
}

}  // namespace
