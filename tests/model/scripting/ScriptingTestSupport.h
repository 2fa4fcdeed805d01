// Shared by the scripting suites: a started host per test, a context of fixed variables, and
// running a chunk in the host's engine.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

extern "C" {
#include <lua.h>
}

#include "core/values/KivValue.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/ScriptVariableContext.h"

namespace scripttest {

/// A context holding a fixed set of variables, with an optional parent and an optional hook run on
/// each lookup.
class FakeContext : public OV4::ScriptVariableContext {
public:
    explicit FakeContext(std::map<std::string, OV4::KivValue> variables,
                         ScriptVariableContext* parent = nullptr)
        : _variables(std::move(variables)), _parent(parent) {}

    bool hasVariable(OV4::KivString const& name) override {
        if (onLookup) onLookup(name);
        return _variables.count(name) != 0;
    }
    OV4::KivValue getVariable(OV4::KivString const& name) override { return _variables.at(name); }
    ScriptVariableContext* getParentContext() override { return _parent; }

    std::function<void(OV4::KivString const&)> onLookup;

private:
    std::map<std::string, OV4::KivValue> _variables;
    ScriptVariableContext* _parent;
};

/// Starts the host afresh, so that every test sees a new engine and global script.
class ScriptingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::testing::internal::CaptureStdout();
        host().startup();
        startupOutput = ::testing::internal::GetCapturedStdout();
    }

    static OV4::ScriptManager& host() { return *OV4::ScriptManager::getScriptManager(); }
    static lua_State* state() { return host().getVm().getState(); }

    /// Runs the chunk; on failure returns the engine's message. The stack is left as it was.
    static std::string run(std::string const& chunk, char const* name = "Test") {
        int top = lua_gettop(state());
        bool ok = host().getVm().fRunBuffer(reinterpret_cast<unsigned char const*>(chunk.data()),
                                            chunk.size(), name);
        std::string message = ok ? "" : (lua_tostring(state(), -1) ? lua_tostring(state(), -1) : "?");
        lua_settop(state(), top);
        return ok ? "ok" : message;
    }

    std::string startupOutput;
};

}  // namespace scripttest
