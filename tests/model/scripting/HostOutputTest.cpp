// What the host writes to standard output: start-up, "trace" and the debugger's hook.
#include "model/scripting/CLuaDebugger.h"
#include "tests/model/scripting/ScriptingTestSupport.h"

using scripttest::ScriptingTest;

namespace {

using HostOutputTest = ScriptingTest;

TEST_F(HostOutputTest, StartupReportsTheGlobalScript) {
    EXPECT_EQ(startupOutput, "Global script compiled ok! \n");
}

TEST_F(HostOutputTest, TraceNamesTheCallingChunkAndLine) {
    struct Case {
        char const* chunk;
        char const* name;
        char const* output;
    };
    const Case cases[] = {
        {"trace('hi')", "T", "SCRIPT: hi -- at T line 1\n"},
        {"\n\ntrace(12)", "Lines", "SCRIPT: 12 -- at Lines line 3\n"},
        {"local t = trace\nt('direct')", "D", "SCRIPT: direct -- at D line 2\n"},
        // A script and its chunk's name come from the unit: their controls are shown escaped.
        {"trace('a\\27[2J\\0\\226\\128\\174b')", "E\x1b]0;x\x07",
         "SCRIPT: a\\x1b[2J\\x00\\xe2\\x80\\xaeb -- at E\\x1b]0;x\\x07 line 1\n"},
    };
    for (auto const& c : cases) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(run(c.chunk, c.name), "ok") << c.chunk;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.output) << c.chunk;
    }
    // Called straight from the host, trace has no calling script.
    ::testing::internal::CaptureStdout();
    lua_getglobal(state(), "trace");
    lua_pushstring(state(), "alone");
    EXPECT_TRUE(host().getVm().fCallFunction(1, 0));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "SCRIPT: alone -- at ? line -1\n");
}

TEST_F(HostOutputTest, TraceOfANonTextIsAnArgumentError) {
    for (char const* chunk : {"trace({})", "trace()", "trace(nil)", "trace(true)"}) {
        ::testing::internal::CaptureStdout();
        EXPECT_NE(run(chunk).find("bad argument #1 to 'trace'"), std::string::npos) << chunk;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << chunk;
    }
}

TEST_F(HostOutputTest, HookPrintsCallStacksAndLines) {
    auto* debugger = new OV4::CLuaDebugger(host().getVm());
    EXPECT_EQ(host().getVm().getDebugger(), debugger);
    debugger->vSetHooksFlag(LUA_MASKCALL | LUA_MASKLINE);
    ::testing::internal::CaptureStdout();
    run("local a = 1\nlocal function f() return a end\nf()", "H");
    debugger->vSetHooksFlag(0);
    std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(
        output.find("---- Call Stack ----\n\tLevel 0 : name='?' (), UPs=0,    LINE 0, SRC='[string \"H\"]'\n"
                    "---------------------\n\n"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("\tLevel 0 : name='f' (local), UPs=1,    LINE 2, SRC='[string \"H\"]'\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("exe [string \"H\"] on line 3\n"), std::string::npos) << output;
    // Once deleted, the machine no longer refers to it and runs stay quiet.
    delete debugger;
    EXPECT_EQ(host().getVm().getDebugger(), nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_NE(run("error('x')"), "ok");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
