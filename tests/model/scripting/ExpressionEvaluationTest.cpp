// The host's three evaluation forms: results by form, the lookup order of the expression environment,
// the sandbox, and what an evaluation leaves behind (context, stack).
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "model/scripting/CLuaVirtualMachine.h"
#include "tests/model/scripting/ScriptingTestSupport.h"

using OV4::KivString;
using OV4::KivValue;
using scripttest::FakeContext;
using scripttest::ScriptingTest;

namespace {

using ExpressionEvaluationTest = ScriptingTest;

TEST_F(ExpressionEvaluationTest, NumericFormGivesNumbersNumericTextAndBooleansElseTheDefault) {
    struct Case {
        char const* expression;
        double expected;
    };
    const Case cases[] = {
        {"1 + 1", 2},      {"x", 5},          {"1 <", 5},
        {"band(6, 3)", 2}, {"floor(2.7)", 2}, {"lshift(1, 31)", -2147483648.0},
        {"true", 1},       {"false", 0},      {"'7'", 7},
        {"' 7 '", 7},      {"'7x'", 5},       {"", 5},
        {"nil", 5},        {"{}", 5},         {"pi > 3", 1},
    };
    for (auto const& c : cases)
        EXPECT_DOUBLE_EQ(host().evaluate(c.expression, 5.0), c.expected) << c.expression;
}

TEST_F(ExpressionEvaluationTest, TextFormSetsTextForNumbersAndTextOnly) {
    FakeContext context({{"n", KivValue(KivString("abc"))}});
    struct Case {
        char const* expression;
        char const* expected;
    };
    const Case cases[] = {
        {"'abc'", "abc"},
        {"3", "3"},
        {"1/3", "0.33333333333333"},
        {"2^53", "9.007199254741e+15"},
        {"1 <", "unchanged"},
        {"true", "unchanged"},
        {"nil", "unchanged"},
        {"n .. 'x'", "abcx"},
    };
    for (auto const& c : cases) {
        KivString text = "unchanged";
        host().evaluate(c.expression, &context, text);
        EXPECT_EQ(text, c.expected) << c.expression;
    }
}

TEST_F(ExpressionEvaluationTest, TextAndNumberFormTellsNumbersFromTextAndReportsErrors) {
    struct Case {
        char const* expression;
        bool isNumber;
        char const* text;
        double number;
    };
    const Case cases[] = {
        {"'x'", false, "x", -1},
        {"'5'", false, "5", -1},
        {"2 > 1", true, "before", 1},
        {"1 + 2", true, "before", 3},
        {"1 <", false, "[string \"Temp\"]:2: unexpected symbol near ')'", -1},
        {"nil", false, "before", -1},
        {"{}", false, "before", -1},
        {"print", false, "before", -1},
    };
    for (auto const& c : cases) {
        KivString text = "before";
        double number = -1;
        EXPECT_EQ(host().evaluate(c.expression, nullptr, text, number), c.isNumber) << c.expression;
        EXPECT_EQ(text, c.text) << c.expression;
        EXPECT_DOUBLE_EQ(number, c.number) << c.expression;
    }
}

TEST_F(ExpressionEvaluationTest, NamesResolveThroughContextChainThenBitThenMathThenGlobals) {
    FakeContext root({{"Chan", KivValue(3)}, {"floor", KivValue(40)}, {"label", KivValue(KivString("L"))}});
    FakeContext middle({}, &root);
    FakeContext leaf({{"band", KivValue(100)}}, &middle);
    ASSERT_EQ(run("answer = 42 abs = 'global abs'"), "ok");
    struct Case {
        char const* expression;
        double expected;
    };
    const Case cases[] = {
        {"Chan", 3},    {"band", 100},  {"floor", 40},  {"bor(1, 2)", 3},
        {"abs(-2)", 2}, {"answer", 42}, {"missing", 5}, {"label == 'L' and 1 or 0", 1},
    };
    for (auto const& c : cases)
        EXPECT_DOUBLE_EQ(host().evaluate(c.expression, &leaf, 5.0), c.expected) << c.expression;
    // Without the context the same names fall through to the libraries.
    EXPECT_DOUBLE_EQ(host().evaluate("band(6, 3) + floor(2.7)", nullptr, 5.0), 4);
}

TEST_F(ExpressionEvaluationTest, ContextThatThrowsEndsTheLookupWithNothing) {
    FakeContext root({{"x", KivValue(7)}});
    FakeContext throwing({}, &root);
    throwing.onLookup = [](KivString const&) { throw OV4::OV4Exception("lookup failed"); };
    EXPECT_DOUBLE_EQ(host().evaluate("x", &throwing, 5.0), 5);
    EXPECT_DOUBLE_EQ(host().evaluate("floor(2.7)", &throwing, 5.0), 2);
}

TEST_F(ExpressionEvaluationTest, EvaluationRestoresTheContextItFound) {
    FakeContext inner({{"y", KivValue(10)}});
    FakeContext outer({{"x", KivValue(1)}, {"z", KivValue(100)}});
    // A variable whose lookup evaluates another expression in another context, as nested members do.
    outer.onLookup = [&](KivString const& name) {
        if (name == "x") {
            EXPECT_DOUBLE_EQ(host().evaluate("y", &inner, 0), 10);
        }
    };
    EXPECT_DOUBLE_EQ(host().evaluate("x + z", &outer, 0), 101);
    EXPECT_EQ(OV4::ScriptManager::getContext(state()), nullptr);
}

TEST_F(ExpressionEvaluationTest, EveryFormLeavesTheStackAsItFound) {
    int top = lua_gettop(state());
    for (char const* expression : {"1 + 1", "1 <", "'abc'", "", "error('x')", "nil"}) {
        KivString text;
        double number = 0;
        host().evaluate(expression, nullptr, 0.0);
        host().evaluate(expression, nullptr, text);
        host().evaluate(expression, nullptr, text, number);
        EXPECT_EQ(lua_gettop(state()), top) << expression;
    }
}

TEST_F(ExpressionEvaluationTest, StoppedEngineGivesDefaultsAndChangesNothing) {
    host().getVm().fDestroyVM();
    KivString text = "kept";
    double number = 8;
    EXPECT_DOUBLE_EQ(host().evaluate("1 + 1", nullptr, 5.0), 5);
    host().evaluate("'abc'", nullptr, text);
    EXPECT_FALSE(host().evaluate("2", nullptr, text, number));
    EXPECT_EQ(text, "kept");
    EXPECT_DOUBLE_EQ(number, 8);
}

// --- Sandbox ---

class SandboxTest : public ScriptingTest {
protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        _dir = std::filesystem::temp_directory_path() / ("rz4-sandbox-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_dir);
        _previous = std::filesystem::current_path();
        std::filesystem::current_path(_dir);
    }
    void TearDown() override {
        std::filesystem::current_path(_previous);
        std::filesystem::remove_all(_dir);
    }

private:
    std::filesystem::path _dir;
    std::filesystem::path _previous;
};

TEST_F(SandboxTest, ExpressionsCannotReachFilesProcessesModulesOrBytecode) {
    struct Case {
        char const* expression;
        char const* named;  // in the error message
    };
    const Case cases[] = {
        {"os.execute('touch M')", "execute"},
        {"io.open('M', 'w')", "io"},
        {"io.popen('touch M')", "io"},
        {"loadfile('M')", "loadfile"},
        {"dofile('M')", "dofile"},
        {"require('io')", "require"},
        {"debug.getregistry()", "debug"},
        {"os.remove('M')", "remove"},
        {"package.loadlib('M', 'f')", "package"},
    };
    for (auto const& c : cases) {
        EXPECT_DOUBLE_EQ(host().evaluate(c.expression, nullptr, 5.0), 5) << c.expression;
        KivString text;
        double number = 0;
        EXPECT_FALSE(host().evaluate(c.expression, nullptr, text, number)) << c.expression;
        EXPECT_NE(text.find(c.named), std::string::npos) << c.expression << ": " << text;
    }
    EXPECT_FALSE(std::filesystem::exists("M"));
    EXPECT_DOUBLE_EQ(host().evaluate("os.time() > 0", nullptr, 5.0), 1);
    EXPECT_DOUBLE_EQ(host().evaluate("os.clock() >= 0 and os.difftime(2, 1)", nullptr, 5.0), 1);
}

TEST_F(SandboxTest, BinaryChunksAreRefusedAndTextChunksStillLoad) {
    EXPECT_EQ(run("assert(loadstring(string.dump(function() end)) == nil)\n"
                  "local pieces = { string.dump(function() return 1 end) }\n"
                  "assert(load(function() return table.remove(pieces, 1) end) == nil)\n"
                  "assert(loadstring('return 4')() == 4)\n"
                  "local text = { 'return ', '5' }\n"
                  "assert(load(function() return table.remove(text, 1) end)() == 5)\n"
                  "local f, message = loadstring('return (')\n"
                  "assert(f == nil and message:find('expected'))"),
              "ok");
    std::string bytecode = "\x1bLua";
    EXPECT_FALSE(host().getVm().fRunBuffer(reinterpret_cast<unsigned char const*>(bytecode.data()),
                                           bytecode.size(), "bin"));
    EXPECT_STREQ(lua_tostring(state(), -1), "binary chunks are not accepted");
    lua_pop(state(), 1);
}

}  // namespace
