// The seven object C functions called from scripts on a known object: SV sets, switches and reads by
// id and name, parameter functions on element (0, 0), bindings by ids and names, failures the model
// reports, failures that become script errors, and objects or ids the functions must not act on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/objects/callbacks/BindingCallback.h"
#include "tests/model/scripting/ScriptedObjectSupport.h"

using namespace OV4;

namespace {

using scripttest::kGain;
using scripttest::kMeter;

class ObjectFunctionsTest : public scripttest::ScriptedObjectTest {
protected:
    void SetUp() override {
        ScriptedObjectTest::SetUp();
        announce(false);
    }

    /// Runs the chunk on `o`; the script's outcome ("ok" or its error) and what it printed.
    std::string call(std::string const& chunk, std::string& printed) {
        ::testing::internal::CaptureStdout();
        std::string outcome = runOnObject(chunk);
        printed = ::testing::internal::GetCapturedStdout();
        return outcome;
    }
};

std::string const kGainText = std::to_string(kGain);
std::string const kMeterText = std::to_string(kMeter);

TEST_F(ObjectFunctionsTest, SvFunctionsSetSwitchAndReadByIdOrExactName) {
    struct Case {
        char const* chunk;
        unsigned short svId;
        double after;   ///< the SV's value after the chunk; the reads find SV 1 at 2.5
        double result;  ///< the global R after the chunk; -12345 for nil
        char const* printed;
    };
    Case const cases[] = {
        {"o:setSv(1, 7)", 1, 7, -12345, ""},
        {"o:setSv('Gain', '3')", 1, 3, -12345, ""},
        {"o:setSv(2, 1)", 2, 1, -12345, ""},
        {"o:setSv(2, 'On')", 2, 1, -12345, ""},
        {"o:setSv(1.9, 4)", 1, 4, -12345, ""},   // an id truncates toward zero
        {"o:setSv(1, true)", 1, 0, -12345, ""},  // a value that is no text or number
        {"o:setSv(1, nil)", 1, 0, -12345, ""},
        {"o:setSv(70000, 4)", 1, 0, -12345, ""},  // ids out of range name no SV
        {"o:setSv(0/0, 4)", 1, 0, -12345, ""},
        {"o:setSv(-1, 4)", 1, 0, -12345, ""},
        {"o:setSv(9, 4)", 1, 0, -12345, "Open architecture exception! SV not found. SV id = 9\n"},
        {"o:setSv('gain', 4)", 1, 0, -12345, "Open architecture exception! SV not found. SV name = gain\n"},
        {"R = o:getSv(1)", 1, 2.5, 2.5, ""},
        {"R = o:getSv('Gain')", 1, 2.5, 2.5, ""},
        {"R = o:getSv({})", 1, 2.5, 0, ""},
        {"R = o:getSv(nil)", 1, 2.5, 0, ""},
        {"R = o:getSv(1e300)", 1, 2.5, -12345, ""},
        {"R = o:getSv(9)", 1, 2.5, -12345, "Open architecture exception! SV not found. SV id = 9\n"},
    };
    for (auto const& c : cases) {
        sv(1).setValueFromUnits(std::string(c.chunk).find("getSv") != std::string::npos ? 2.5 : 0, Admin,
                                false);
        sv(2).setValueFromUnits(0, Admin, false);
        std::string printed;
        EXPECT_EQ(call("R = nil\n" + std::string(c.chunk), printed), "ok") << c.chunk;
        EXPECT_EQ(units(c.svId), c.after) << c.chunk;
        EXPECT_EQ(global("R"), c.result) << c.chunk;
        EXPECT_EQ(printed, c.printed) << c.chunk;
    }
}

TEST_F(ObjectFunctionsTest, EnableSvTakesBooleansTheWordEnableAndPositiveNumbers) {
    struct Case {
        char const* state;
        bool enabled;
    };
    Case const cases[] = {{"'enable'", true}, {"'Enable'", false}, {"2", true},      {"0", false},
                          {"-1", false},      {"true", true},      {"false", false}, {"nil", false},
                          {"{}", false},      {"0.5", true},       {"0/0", false},   {"'1'", false}};
    for (auto const& c : cases) {
        sv(1).setEnabled(!c.enabled, Admin);
        std::string printed;
        EXPECT_EQ(call(std::string("o:enableSv('Gain', ") + c.state + ")", printed), "ok") << c.state;
        EXPECT_EQ(sv(1).isEnabled(), c.enabled) << c.state;
    }
    std::string printed;
    EXPECT_EQ(call("o:enableSv(9, true)", printed), "ok");
    EXPECT_EQ(printed, "Open architecture exception! SV not found. SV id = 9\n");
}

TEST_F(ObjectFunctionsTest, ParameterFunctionsActOnElementZeroZeroAndReportMissingDeviceAbstractions) {
    std::string printed;
    EXPECT_EQ(call("o:setParameter(1, " + kGainText + ", 4.5)", printed), "ok");
    EXPECT_EQ(element(kGain), 4.5);
    EXPECT_EQ(block->getParameterBase(kGain).getValueAsDouble(DAParameterIndex(0, 1)), -1.0);
    EXPECT_EQ(call("o:setParameter(1, " + kGainText + ", 'loud')", printed), "ok");  // a non-number is 0
    EXPECT_EQ(element(kGain), 0.0);
    block->setParameterFromDouble(kGain, 2.25, DAParameterIndex(0, 0));
    EXPECT_EQ(call("R = o:getParameter(1, " + kGainText + ")", printed), "ok");
    EXPECT_EQ(global("R"), 2.25);
    datest::take(daLog);
    EXPECT_EQ(call("o:startSensorRead(1, " + kMeterText + ")", printed), "ok");
    EXPECT_EQ(datest::take(daLog), "update");
    EXPECT_EQ(element(kMeter), 7.5);
    EXPECT_EQ(printed, "");

    for (std::string chunk :
         {"o:setParameter(9, 1, 2)", "R = o:getParameter(9, 1)", "o:startSensorRead(9, 1)"}) {
        EXPECT_EQ(call("R = nil\n" + chunk, printed), "ok") << chunk;
        EXPECT_EQ(printed, "Open architecture exception! Missing device abstraction. Id = 9\n") << chunk;
        EXPECT_EQ(global("R"), -12345) << chunk;
    }
    // Ids out of range act on nothing.
    for (std::string chunk :
         {"o:setParameter(1, 4294967296 + " + kGainText + ", 9)", "o:setParameter(1/0, " + kGainText + ", 9)",
          std::string("R = o:getParameter(-1, 1)")}) {
        EXPECT_EQ(call("R = nil\n" + chunk, printed), "ok") << chunk;
        EXPECT_EQ(printed, "") << chunk;
        EXPECT_EQ(global("R"), -12345) << chunk;
        EXPECT_EQ(element(kGain), 2.25) << chunk;
    }
}

TEST_F(ObjectFunctionsTest, BindByIdsOrNamesWithOrWithoutScript) {
    struct Case {
        std::string chunk;
        double element;  ///< element (0, 0) after SV 1 is set to 3
    };
    Case const cases[] = {
        {"o:bind(1, 1, " + kGainText + ")", 3},
        {"o:bind(1, 1, " + kGainText + ", {})", 3},  // a script that is no text is empty
        {"o:bind('Gain', 'block', 'gain', 'sv * 2')", 6},
        {"o:bind('Gain', 'block', 'gain', 2)", 2},  // a number is the script's text
    };
    for (auto const& c : cases) {
        object.getBindings().clear();
        block->setParameterFromDouble(kGain, -1, DAParameterIndex(0, 0));
        std::string printed;
        EXPECT_EQ(call(c.chunk, printed), "ok") << c.chunk;
        EXPECT_EQ(printed, "") << c.chunk;
        ASSERT_EQ(object.getBindings().size(), 1u) << c.chunk;
        sv(1).setValueFromUnits(3, Admin, true);
        EXPECT_EQ(element(kGain), c.element) << c.chunk;
    }
    object.getBindings().clear();
    std::string printed;
    EXPECT_EQ(call("o:bind(9, 1, " + kGainText + ")", printed), "ok");
    EXPECT_EQ(printed, "Open architecture exception! SV not found. SV id = 9\n");
    for (std::string chunk : {"o:bind(1, 1, 'gain')", "o:bind(1, {}, 'gain')", "o:bind(1, 1, 2^32)"}) {
        EXPECT_EQ(call(chunk, printed), "ok") << chunk;
        EXPECT_TRUE(object.getBindings().empty()) << chunk;
    }
}

TEST_F(ObjectFunctionsTest, UnknownObjectsMakeEveryFunctionANoOp) {
    std::string const all = "R = {o:setSv(1, 5), o:enableSv(1, false), o:getSv(1), o:setParameter(1, " +
                            kGainText + ", 5), o:getParameter(1, " + kGainText + "), o:startSensorRead(1, " +
                            kMeterText + "), o:bind(1, 1, " + kGainText + ")}\nN = #R";
    for (std::string id : {"12345", "H + 1", "0/0", "-1", "1e300", "nil", "'x'"}) {
        std::string printed;
        datest::take(daLog);
        EXPECT_EQ(call("o = setmetatable({id = " + id + "}, QMT.ObjectMetatable)\n" + all, printed), "ok")
            << id;
        EXPECT_EQ(global("N"), 0) << id;
        EXPECT_EQ(printed, "") << id;
        EXPECT_EQ(units(1), 0) << id;
        EXPECT_TRUE(sv(1).isEnabled()) << id;
        EXPECT_EQ(element(kGain), -1) << id;
        EXPECT_EQ(datest::take(daLog), "") << id;
        EXPECT_TRUE(object.getBindings().empty()) << id;
    }
}

TEST_F(ObjectFunctionsTest, OtherFailuresBecomeErrorsOfTheCallingScript) {
    std::string printed;
    for (std::string chunk : {"o:setSv(99, 1)", "o:enableSv(99, true)", "o:getSv(99)", "o:bind(99, 1, 2)"}) {
        std::string outcome = call(chunk, printed);
        EXPECT_NE(outcome.find("not a model failure"), std::string::npos) << chunk << ": " << outcome;
    }
    std::string outcome = call("CsetSv(5, 1, 2)", printed);
    EXPECT_NE(outcome.find("bad argument #1 to 'CsetSv' (table expected, got number)"), std::string::npos)
        << outcome;
    // A script that catches the error goes on.
    EXPECT_EQ(call("R = pcall(CgetSv, o, 99) and 1 or 0", printed), "ok");
    EXPECT_EQ(global("R"), 0);
}

}  // namespace
