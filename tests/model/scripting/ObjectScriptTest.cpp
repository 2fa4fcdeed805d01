// Object scripts: calling QMT functions through CLuaScript, compiling a class's script and learning
// its functions, and running init, onSvChange and validateSvChange for an object, with the engine's
// stack left as it was after every call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/scripting/CLuaScript.h"
#include "model/scripting/ObjectScript.h"
#include "tests/model/scripting/ScriptedObjectSupport.h"

using namespace OV4;

namespace {

/// Keeps the results of every call it is handed, as text, with the function pointer.
class RecordingScript : public CLuaScript {
public:
    using CLuaScript::CLuaScript;
    // The handler gets the function's name but no count of results, so it reads the last slots of
    // the stack, as many as the results field says. With results = 4 and a top of 6, it reads
    // slots 3 to 6.
    void vHandleReturns(CLuaVirtualMachine& machine, char const* functionName) override {
        lua_State* state = machine.getState();
        std::string line;
        // lua_tostring gives null for nil, hence the separate word; strings and numbers come back
        // as text. Reading pops nothing, so the caller finds the stack at the same height.
        for (int i = lua_gettop(state) - results + 1; i <= lua_gettop(state); ++i)
            line += std::string(lua_isnil(state, i) ? "nil" : lua_tostring(state, i)) + " ";
        calls.push_back({functionName, line});
    }
    // The name is kept as the bare pointer, so the text it points to must outlive the record.
    struct Call {
        char const* function;
        std::string results;
    };
    // Has to be set to the count passed to fGo before a call that wants results. A stale value
    // does not matter for fGo(0) or a failed call, since the handler is then skipped.
    int results = 0;
    std::vector<Call> calls;
};

class CLuaScriptTest : public scripttest::ScriptingTest {};

// The stack height shows the protocol: looking a name up leaves it alone, a successful selection
// adds one value, and fGo takes that value off again. For Echo the height goes top, top + 1, top;
// for the other names it stays at top and fGo returns false.
TEST_F(CLuaScriptTest, SelectsOnlyFunctionsOfTheGlobalTable) {
    ASSERT_EQ(run("QMT.Echo = function(...) return ... end\nQMT.NotAFunction = 5\nEcho = QMT.Echo"), "ok");
    RecordingScript script(host().getVm());
    int const top = lua_gettop(state());
    struct Case {
        char const* name;
        bool found;
    };
    Case const cases[] = {
        {"Echo", true}, {"NotAFunction", false}, {"Missing", false}, {"ObjectMetatable", false}};
    for (auto const& c : cases) {
        EXPECT_EQ(script.fScriptHasFunction(c.name), c.found) << c.name;
        EXPECT_EQ(lua_gettop(state()), top) << c.name;
        EXPECT_EQ(script.fSelectScriptFunction(c.name), c.found) << c.name;
        EXPECT_EQ(lua_gettop(state()), top + (c.found ? 1 : 0)) << c.name;
        EXPECT_EQ(script.fGo(0), c.found) << c.name;
        EXPECT_EQ(lua_gettop(state()), top) << c.name;
    }
    EXPECT_FALSE(script.fGo(0));  // nothing selected
    EXPECT_TRUE(script.calls.empty());

    // Without a table QMT nothing can be selected, and nothing is raised outside a protected call.
    for (char const* replacement : {"QMT = nil", "QMT = 5", "QMT = setmetatable({}, {__index = error})"}) {
        // The global Echo set by the first chunk still exists, so false also shows that the lookup
        // does not fall back to globals. The third table has no Echo of its own: an ordinary index
        // would run its __index, here error, and raise.
        ASSERT_EQ(run(replacement), "ok");
        EXPECT_FALSE(script.fScriptHasFunction("Echo")) << replacement;
        EXPECT_FALSE(script.fSelectScriptFunction("Echo")) << replacement;
        EXPECT_EQ(lua_gettop(state()), top) << replacement;
    }
}

TEST_F(CLuaScriptTest, ParametersReachTheFunctionAndResultsTheHandler) {
    ASSERT_EQ(run("QMT.Echo = function(...) return ... end\nQMT.Fail = function() error('no') end"), "ok");
    RecordingScript script(host().getVm());
    int const top = lua_gettop(state());
    char text[] = "abc";
    ASSERT_TRUE(script.fSelectScriptFunction("Echo"));
    script.vAddParam(text);
    script.vAddParam(3);
    script.vAddParam(2.5);
    // Echo returns its three arguments while four results are requested, so Lua pads the last one
    // with nil.
    script.results = 4;
    EXPECT_TRUE(script.fGo(4));
    ASSERT_EQ(script.calls.size(), 1u);
    EXPECT_STREQ(script.calls[0].function, "Echo");
    EXPECT_EQ(script.calls[0].results, "abc 3 2.5 nil ");
    EXPECT_EQ(lua_gettop(state()), top);

    // No results wanted, or a failed call: the handler is not called.
    ASSERT_TRUE(script.fSelectScriptFunction("Echo"));
    script.vAddParam(1);
    EXPECT_TRUE(script.fGo(0));
    ASSERT_TRUE(script.fSelectScriptFunction("Fail"));
    script.vAddParam(1);
    EXPECT_FALSE(script.fGo(2));
    EXPECT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(lua_gettop(state()), top);

    // A selection left without a call is dropped by the next one.
    ASSERT_TRUE(script.fSelectScriptFunction("Echo"));
    // This leaves the function and the 7 on the stack. If the next selection did not clear both,
    // the final height would be two above top.
    script.vAddParam(7);
    ASSERT_TRUE(script.fSelectScriptFunction("Echo"));
    script.vAddParam(8);
    script.results = 1;
    EXPECT_TRUE(script.fGo(1));
    EXPECT_EQ(script.calls.back().results, "8 ");
    EXPECT_EQ(lua_gettop(state()), top);
}

TEST_F(CLuaScriptTest, CompilingLeavesTheStackAsItWas) {
    RecordingScript script(host().getVm());
    int const top = lua_gettop(state());
    // The chunk returns three values that nobody wants; they must be dropped for the height to
    // match at the end.
    std::string good = "QMT.Defined = function() end\nreturn 1, 2, 3";
    std::string bad = "QMT.Defined = ";
    // This text compiles and fails only when run, whereas the previous one fails while compiling.
    // Both paths have an error message to clear away.
    std::string failing = "error('no')";
    EXPECT_TRUE(script.fCompileBuffer(reinterpret_cast<unsigned char*>(good.data()), good.size(), "good"));
    EXPECT_TRUE(script.fScriptHasFunction("Defined"));
    EXPECT_FALSE(script.fCompileBuffer(reinterpret_cast<unsigned char*>(bad.data()), bad.size(), "bad"));
    EXPECT_FALSE(
        script.fCompileBuffer(reinterpret_cast<unsigned char*>(failing.data()), failing.size(), "x"));
    EXPECT_FALSE(script.fCompileFile("/nonexistent/object-script.lua"));
    EXPECT_EQ(lua_gettop(state()), top);
}

// --- ObjectScript ---

char const kFullScript[] = R"(
local class = QMT.AddObjectClass(12)
function class:init() self:setSv(1, 4) end
function class:onSvChange(sv, value) self:setSv(3, self:getSv(sv) + value) end
function class:validateSvChange(sv, value)
    if value == 7 then error('unlucky') end
    if value > 5 then return 5 end
    return value
end
function class:onParameterChange() end
)";

class ObjectScriptTest : public scripttest::ScriptedObjectTest {
protected:
    // Four bools in a row: flags() and the case table must keep this order, as a swap would still
    // compile.
    struct Flags {
        bool init, validate, change, parameter;
        bool operator==(Flags const& o) const {
            return init == o.init && validate == o.validate && change == o.change && parameter == o.parameter;
        }
    };
    static Flags flags(ObjectScript const& s) {
        return {s.hasInit(), s.hasValidateSvChange(), s.hasOnSvChange(), s.hasOnParameterChange()};
    }
};

// A failed script must report no functions, even if it had defined some before failing. In "run
// error" all four functions exist by the time error('late') runs, yet every flag stays false. In
// "only validation" the member is the number 1 and still counts, so presence is tested and not the
// type.
TEST_F(ObjectScriptTest, CompilingLearnsWhichFunctionsTheClassDefines) {
    struct Case {
        char const* what;
        std::string source;
        Flags expected;
    };
    Case const cases[] = {
        {"all four", kFullScript, {true, true, true, true}},
        {"only init", "local c = QMT.AddObjectClass(12)\nfunction c:init() end", {true, false, false, false}},
        {"only validation",
         "local c = QMT.AddObjectClass(12)\nc.validateSvChange = 1",
         {false, true, false, false}},
        {"no class", "x = 1", {false, false, false, false}},
        {"syntax error", std::string(kFullScript) + "end", {false, false, false, false}},
        {"run error", std::string(kFullScript) + "error('late')", {false, false, false, false}},
        {"empty", "", {false, false, false, false}},
    };
    int const top = lua_gettop(state());
    for (auto const& c : cases) {
        ::testing::internal::CaptureStdout();
        // Starts the host again for each case, because all of them use class 12 and functions left
        // by an earlier case could show up in "no class". The script is built after this, from the
        // machine the host then has.
        host().startup();
        ::testing::internal::GetCapturedStdout();
        ObjectScript script(12, host().getVm());
        script.compileScript(c.source);
        EXPECT_TRUE(flags(script) == c.expected) << c.what;
        EXPECT_EQ(lua_gettop(state()), top) << c.what;
    }
}

TEST_F(ObjectScriptTest, ChunkIsNamedAfterTheClass) {
    ObjectScript script(12, host().getVm());
    script.compileScript("local ok, message = pcall(function() error('here') end)\nWhere = message");
    lua_getglobal(state(), "Where");
    EXPECT_STREQ(lua_tostring(state(), -1), "[string \"Object ClassID = 12\"]:1: here");
    lua_pop(state(), 1);
}

TEST_F(ObjectScriptTest, ResultsAreRecognisedByTheConstantNotByEqualText) {
    ObjectScript script(12, host().getVm());
    // Run directly and not through compileScript, so the class exists but the script object has
    // not yet learned its functions.
    ASSERT_EQ(run(kFullScript), "ok");
    // The copy has the same characters at another address. The call succeeds and returns four
    // results, but the flags stay false until getFunctions() makes the call with the constant
    // itself.
    std::string const sameText = strGetObjectFunctions;
    ASSERT_TRUE(script.fSelectScriptFunction(sameText.c_str()));
    script.vAddParam(12);
    EXPECT_TRUE(script.fGo(4));
    EXPECT_TRUE(flags(script) == (Flags{false, false, false, false}));
    script.getFunctions();
    EXPECT_TRUE(flags(script) == (Flags{true, true, true, true}));
}

TEST_F(ObjectScriptTest, InitAndOnSvChangeRunTheClassFunctionsForTheObject) {
    ObjectScript script(12, host().getVm());
    script.compileScript(kFullScript);
    announce(true);
    script.runInitfunction(&object);
    EXPECT_EQ(units(1), 4);
    // SV 1 holds 4 from init, and the value passed is also 4, so the script stores 4 + 4 = 8 in SV
    // 3.
    script.runOnSvChange(&object, 1, &sv(1));  // SV 3 = getSv(1) + value
    EXPECT_EQ(units(3), 8);
}

TEST_F(ObjectScriptTest, ClassWithOnlyInitCallsNothingElse) {
    ObjectScript script(12, host().getVm());
    // The two QMT functions that would dispatch to the class are replaced by ones that set Calls
    // to 100. A call is thus noticed even if it would have found no class function to run.
    script.compileScript(
        "local c = QMT.AddObjectClass(12)\nfunction c:init() Calls = (Calls or 0) + 1 end\n"
        "function QMT.CallObjectOnSvChange() Calls = 100 end\n"
        "function QMT.CallObjectValidateSvChange() Calls = 100 return 1 end");
    announce(true);
    sv(1).setValueFromUnits(7, Admin, false);
    script.runOnSvChange(&object, 1, &sv(1));
    EXPECT_FALSE(script.runValidateSvChange(&object, 1, &sv(1)));
    // Calls is still unset at this point, and -12345 is what global() gives for that. After init
    // it becomes 0 + 1 = 1; a stray dispatch would have left 100 or 101.
    EXPECT_EQ(global("Calls"), -12345);
    EXPECT_EQ(units(1), 7);
    script.runInitfunction(&object);
    EXPECT_EQ(global("Calls"), 1);
}

TEST_F(ObjectScriptTest, ValidationKeepsTheScriptsValueWithoutNotice) {
    ObjectScript script(12, host().getVm());
    script.compileScript(kFullScript);
    announce(true);
    objtest::CountingCallback notices(0, 0);
    object.addCallback(&notices);
    struct Case {
        double before;
        bool changed;
        double after;
    };
    // The order matters: 7 comes after 8, whose result was 5, so a result left over from the
    // earlier call would turn 7 into 5. The script raises for 7 before it reaches the test for
    // values above 5.
    Case const cases[] = {
        {3, false, 3},  // returned unchanged
        {8, true, 5},   // clamped by the script
        {7, false, 7},  // the script fails: the SV is left alone
        {0, false, 0},
    };
    for (auto const& c : cases) {
        sv(1).setValueFromUnits(c.before, Admin, false);
        EXPECT_EQ(script.runValidateSvChange(&object, 1, &sv(1)), c.changed) << c.before;
        EXPECT_EQ(units(1), c.after) << c.before;
    }
    // Covers both the direct sets in the loop and the value written by validation: none of them
    // may notify.
    EXPECT_EQ(notices.calls, 0);
    // The callback is a local and the object belongs to the fixture, so it must be unregistered
    // before it goes out of scope.
    object.removeCallback(&notices);
}

TEST_F(ObjectScriptTest, FailedValidationBeforeAnySuccessLeavesTheSvAlone) {
    ObjectScript script(12, host().getVm());
    script.compileScript(kFullScript);
    announce(true);
    sv(1).setValueFromUnits(7, Admin, false);
    EXPECT_FALSE(script.runValidateSvChange(&object, 1, &sv(1)));
    EXPECT_EQ(units(1), 7);
    // With no earlier success the stored result is still 0. The SV keeping its 7 shows that this 0
    // was not written to it.
    EXPECT_EQ(script.getValidationResult(), 0);
}

TEST_F(ObjectScriptTest, ScriptCallsMayRunTheSameScriptAgain) {
    ObjectScript script(12, host().getVm());
    script.compileScript(
        "local c = QMT.AddObjectClass(12)\n"
        "function c:validateSvChange(sv, value) self:setSv(3, value) return 5 end\n"
        "function c:onSvChange(sv, value) Seen = value end");
    announce(true);
    // Makes the calls nest: validating SV 1 writes SV 3, the change lands here, and onSvChange
    // runs on the same script object before validation has returned. The test for id 3 keeps
    // changes of other SVs from starting a further call.
    object.onChange = [&](SVBase& changed) {
        if (changed.getId() == 3) script.runOnSvChange(&object, 3, &changed);
    };
    int const top = lua_gettop(state());
    sv(1).setValueFromUnits(8, Admin, false);
    // The inner call sees 8, the value the script put in SV 3. The outer one must still receive
    // its own result, 5, and store it in SV 1.
    EXPECT_TRUE(script.runValidateSvChange(&object, 1, &sv(1)));
    EXPECT_EQ(global("Seen"), 8);
    EXPECT_EQ(units(1), 5);
    EXPECT_EQ(lua_gettop(state()), top);
}

TEST_F(ObjectScriptTest, ThousandFailingCallsLeaveTheStackAsItWas) {
    ObjectScript script(12, host().getVm());
    // The added definitions use the same local class and replace the earlier init and onSvChange,
    // while validateSvChange stays as it was.
    script.compileScript(
        std::string(kFullScript) +
        "function class:init() self:setSv(9, 1) self:getParameter(9, 1) CgetSv(self, 99) end\n"
        "function class:onSvChange() error('no') end");
    announce(true);
    int const top = lua_gettop(state());
    sv(3).setValueFromUnits(10, Admin, false);
    sv(1).setValueFromUnits(7, Admin, false);  // the class's validation fails for 7
    ::testing::internal::CaptureStdout();
    // Repetition makes a small leak plain: one slot left by one of these calls in each round would
    // raise the top by 1000.
    for (int i = 0; i < 1000; ++i) {
        script.runInitfunction(&object);
        script.runOnSvChange(&object, 3, &sv(3));
        EXPECT_FALSE(script.runValidateSvChange(&object, 1, &sv(1)));
        script.compileScript("this is no script");
        EXPECT_FALSE(script.fSelectScriptFunction("Missing"));
    }
    std::string const printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(lua_gettop(state()), top);
    EXPECT_NE(printed.find("Missing device abstraction. Id = 9"), std::string::npos);
}

}  // namespace
