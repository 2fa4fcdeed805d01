// Scripts from outsiders' streams: each hostile script, run as a binding's script and as an object
// script, ends with a reported error (or changes only its own world), the process lives on, and later
// evaluations and the object work as before. Also: the collector and the panic handler.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "model/scripting/CLuaVirtualMachine.h"
#include "model/scripting/ObjectScript.h"
#include "tests/model/scripting/ScriptedObjectSupport.h"

using namespace OV4;
using scripttest::FakeContext;
using scripttest::kGain;

namespace {

struct Hostile {
    char const* name;
    char const* body;          ///< Lua statements
    char const* bindingError;  ///< in the reported error when run as a binding's script
    char const* objectError;   ///< the same as an object script; null: it may succeed there
};

Hostile const kHostile[] = {
    {"finalizer",
     "local p = newproxy(true) getmetatable(p).__gc = function() error('gc') end p = nil "
     "collectgarbage()",
     "newproxy", "newproxy"},
    {"pattern bomb", "string.find(string.rep('a', 10), string.rep('a?', 200000) .. 'b')", "pattern too long",
     "pattern too long"},
    {"pattern bomb by method", "local s = 'aaaa' s:match(string.rep('(', 300) .. string.rep('.?', 300))",
     "pattern too long", "pattern too long"},
    {"backtracking pattern", "local s = string.rep('a', 1e5) string.find(s, string.rep('a-', 20) .. 'b')",
     "pattern too complex", "pattern too complex"},
    {"endless loop", "while true do end", CLuaVirtualMachine::kTooLongMessage,
     CLuaVirtualMachine::kTooLongMessage},
    {"endless loop catching its stop", "while true do pcall(function() while true do end end) end",
     CLuaVirtualMachine::kTooLongMessage, CLuaVirtualMachine::kTooLongMessage},
    {"endless recursion", "local function f() return f() end f()", CLuaVirtualMachine::kTooLongMessage,
     CLuaVirtualMachine::kTooLongMessage},
    {"memory bomb by rep", "local s = string.rep('x', 2^30)", "not enough memory", "not enough memory"},
    {"memory bomb by doubling", "local s = 'x' while true do s = s .. s end", "not enough memory",
     "not enough memory"},
    {"empty rep", "local s = string.rep('', 2^31 - 1) error('rep done')", "rep done", "rep done"},
    {"thread environment", "setfenv(0, {})", "setfenv", nullptr},
    {"library function", "math.floor = function() return 99 end", "read-only", nullptr},
    {"library function raw", "rawset(math, 'floor', function() return 99 end)", "rawset", nullptr},
    {"library function by loaded chunk", "loadstring('math.floor = function() return 99 end')()", "read-only",
     nullptr},
    {"expression environment lookup", "QMT.ExpressionEnvironmentMt.__index = function() return 99 end",
     "read-only", nullptr},
    {"lookup function", "CgetVariable = function() return 99 end", nullptr, nullptr},
    {"environment function through the globals", "_G.setfenv(0, {})", "setfenv", nullptr},
    {"globals", "_G.math = {}", "read-only", nullptr},
    {"string methods", "getmetatable('').__index = {}", "boolean", "boolean"},
    {"collector stopped", "collectgarbage('stop')", "not available", "not available"},
    {"long trace", "local s = string.rep('t', 100000) for i = 1, 10000 do trace(s) end error('traced')",
     "traced", "traced"},
};

class HostileScriptTest : public scripttest::ScriptedObjectTest {
protected:
    std::string const& lastError() { return host().getVm().lastError(); }
    /// Gives the machine a known last error, so that a case's report is its own.
    void clearError() { host().evaluate("error('clean')", 0.0); }

    /// Evaluations that read the libraries, strings, context variables and the environment.
    void expectEvaluationsUnaffected(char const* after) {
        FakeContext context({{"x", OV4::KivValue(7)}});
        struct Check {
            char const* expression;
            double expected;
        };
        const Check checks[] = {
            {"floor(2.7) + math.floor(2.7)", 4},
            {"band(6, 3)", 2},
            {"('abc'):upper() == 'ABC' and #string.rep('ab', 3)", 6},
            {"string.find('abc', 'b')", 2},
            {"x", 7},
            {"tostring(12) == '12' and select('#', 1, 2)", 2},
            {"y", -1},
        };
        for (auto const& c : checks)
            EXPECT_DOUBLE_EQ(host().evaluate(c.expression, &context, -1.0), c.expected)
                << after << ": " << c.expression;
        EXPECT_LT(host().getVm().memoryInUse(), CLuaVirtualMachine::kMemoryLimit) << after;
    }
};

TEST_F(HostileScriptTest, BindingScriptsEndWithAReportedErrorAndChangeNothingLater) {
    for (auto const& c : kHostile) {
        object.getBindings().clear();
        clearError();
        object.bind(1, 1, kGain, std::string("(function() ") + c.body + " end)() or sv * 2", false, false,
                    DAParameterIndex(0, 0));
        ::testing::internal::CaptureStdout();
        sv(1).setValueFromUnits(3, Admin, true);
        std::string const printed = ::testing::internal::GetCapturedStdout();
        EXPECT_LE(printed.size(), CLuaVirtualMachine::kTraceRunLimit + 1024) << c.name;
        if (c.bindingError) {
            EXPECT_NE(lastError().find(c.bindingError), std::string::npos) << c.name << ": " << lastError();
            EXPECT_EQ(element(kGain), 3) << c.name;  // the script failed: the value passes unchanged
        }
        ASSERT_TRUE(host().getVm().fOk()) << c.name;
        expectEvaluationsUnaffected(c.name);
        // The object's bindings keep working.
        object.getBindings().clear();
        object.bind(1, 1, kGain, "sv * 2", false, false, DAParameterIndex(0, 0));
        sv(1).setValueFromUnits(4, Admin, true);
        EXPECT_EQ(element(kGain), 8) << c.name;
        sv(1).setValueFromUnits(0, Admin, true);
    }
}

TEST_F(HostileScriptTest, ObjectScriptsEndWithAReportedErrorAndChangeNoLaterEvaluation) {
    bool announced = false;
    for (auto const& c : kHostile) {
        ObjectScript script(12, host().getVm());
        script.compileScript(std::string("local class = QMT.ObjectClasses[12] or QMT.AddObjectClass(12)\n"
                                         "function class:onSvChange(sv, value)\n"
                                         "    if sv == 1 then ") +
                             c.body +
                             " end\n"
                             "    self:setSv(3, value)\n"
                             "end\n");
        ASSERT_TRUE(script.hasOnSvChange()) << c.name;
        if (!announced) announce(true);
        announced = true;
        clearError();
        sv(1).setValueFromUnits(2, Admin, false);
        ::testing::internal::CaptureStdout();
        script.runOnSvChange(&object, 1, &sv(1));
        std::string const printed = ::testing::internal::GetCapturedStdout();
        EXPECT_LE(printed.size(), CLuaVirtualMachine::kTraceRunLimit + 1024) << c.name;
        if (c.objectError) {
            EXPECT_NE(lastError().find(c.objectError), std::string::npos) << c.name << ": " << lastError();
        }
        ASSERT_TRUE(host().getVm().fOk()) << c.name;
        expectEvaluationsUnaffected(c.name);
        // The object's script still runs for its other SVs.
        sv(3).setValueFromUnits(0, Admin, false);
        sv(2).setValueFromUnits(1, Admin, false);
        script.runOnSvChange(&object, 2, &sv(2));
        EXPECT_EQ(units(3), 1) << c.name << ": " << lastError();
    }
}

TEST_F(HostileScriptTest, TraceIsBoundedPerCallAndPerRun) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run("trace(string.rep('t', 5000))", "T"), "ok");
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed,
              "SCRIPT: " + std::string(CLuaVirtualMachine::kTraceTextLimit, 't') + "... -- at T line 1\n");
    // A chunk loaded from text is named by the text itself.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run("loadstring(string.rep(' ', 1000) .. 'trace(1)')()"), "ok");
    printed = ::testing::internal::GetCapturedStdout();
    EXPECT_LT(printed.size(), 200u) << printed;
    // The next run may trace again.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run("for i = 1, 100000 do trace('0123456789') end"), "ok");
    EXPECT_EQ(run("trace('again')", "A"), "ok");
    printed = ::testing::internal::GetCapturedStdout();
    EXPECT_LE(printed.size(), CLuaVirtualMachine::kTraceRunLimit + 100);
    EXPECT_NE(printed.find("SCRIPT: again -- at A line 1\n"), std::string::npos);
}

TEST_F(HostileScriptTest, PatternsAreRefusedByLengthOnlyBeforeMatching) {
    std::string const longPattern =
        "string.rep('a', " + std::to_string(CLuaVirtualMachine::kPatternLimit + 1) + ")";
    std::string const limitPattern =
        "string.rep('a', " + std::to_string(CLuaVirtualMachine::kPatternLimit) + ")";
    struct Case {
        std::string chunk;
        bool refused;
    };
    Case const cases[] = {
        {"assert(string.find(string.rep('a', 600), " + limitPattern + ") == 1)", false},
        {"string.find(string.rep('a', 600), " + longPattern + ")", true},
        {"assert(string.find(string.rep('a', 600), " + longPattern + ", 1, true) == 1)", false},
        {"string.match('a', " + longPattern + ")", true},
        {"string.gmatch('a', " + longPattern + ")", true},
        {"string.gsub('a', " + longPattern + ", 'b')", true},
        {"assert(select(2, string.gsub('aaa', 'a', " + longPattern + ")) == 3)", false},
        {"assert(('a-b'):gsub('%-', '+') == 'a+b')", false},
    };
    for (auto const& c : cases) {
        std::string const outcome = run(c.chunk);
        if (c.refused)
            EXPECT_NE(outcome.find("pattern too long"), std::string::npos) << c.chunk << ": " << outcome;
        else
            EXPECT_EQ(outcome, "ok") << c.chunk;
    }
}

// A finalizer left by a script (planted here, since scripts cannot make one) errs while the host
// collects: the error stays inside the protected run.
TEST_F(HostileScriptTest, FinalizerErrorsStayInsideProtectedRuns) {
    for (int i = 0; i < 20; ++i) {
        lua_newuserdata(state(), 8);
        lua_newtable(state());
        ASSERT_EQ(luaL_loadstring(state(), "error('finalizer failed')"), 0);
        lua_setfield(state(), -2, "__gc");
        lua_setmetatable(state(), -2);
        lua_pop(state(), 1);
    }
    for (int i = 0; i < 500; ++i) {
        host().evaluate("#string.rep('x', 1000 + " + std::to_string(i) + ")", 0.0);
        host().getVm().fCollectStep();
    }
    EXPECT_TRUE(host().getVm().fOk());
    EXPECT_DOUBLE_EQ(host().evaluate("#string.rep('x', 1000)", 0.0), 1000);
}

TEST_F(HostileScriptTest, PanicThrowsInsteadOfReturningAndTheHostStartsAgain) {
    lua_pushstring(state(), "raised outside a protected call");
    EXPECT_THROW(lua_error(state()), ScriptEnginePanic);
    EXPECT_FALSE(host().getVm().fOk());
    EXPECT_DOUBLE_EQ(host().evaluate("1 + 1", 5.0), 5);
    ::testing::internal::CaptureStdout();
    host().startup();
    ::testing::internal::GetCapturedStdout();
    EXPECT_DOUBLE_EQ(host().evaluate("1 + 1", 5.0), 2);
}

}  // namespace
