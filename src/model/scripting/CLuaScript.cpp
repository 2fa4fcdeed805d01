#include "model/scripting/CLuaScript.h"

#include <cassert>

extern "C" {
#include <lua.h>
}

#include "model/scripting/CLuaVirtualMachine.h"
#include "model/scripting/ScriptManager.h"

namespace OV4 {

CLuaScript::CLuaScript(CLuaVirtualMachine& machine) : _machine(machine) {}

CLuaScript::~CLuaScript() = default;

// --- Compiling ---

namespace {

// The machine leaves a chunk's results or its error message on the stack; a script compiled once
// per class must not leave them behind.
template <class Run>
bool runKeepingStack(CLuaVirtualMachine& machine, Run&& run) {
    if (!machine.fOk()) return false;
    lua_State* state = machine.getState();
    int const top = lua_gettop(state);
    bool const ran = run();
    lua_settop(state, top);
    return ran;
}

}  // namespace

bool CLuaScript::fCompileBuffer(unsigned char* buffer, unsigned long length, char const* chunkName) {
    assert(_machine.fOk() && buffer && length > 0 && chunkName);
    return runKeepingStack(_machine, [&] { return _machine.fRunBuffer(buffer, length, chunkName); });
}

bool CLuaScript::fCompileFile(char const* path) {
    assert(_machine.fOk() && path);
    return runKeepingStack(_machine, [&] { return _machine.fRunFile(path); });
}

// --- Calling ---

bool CLuaScript::fSelectScriptFunction(char const* name) {
    assert(_machine.fOk() && name);
    if (!_machine.fOk()) return false;
    lua_State* state = _machine.getState();
    // A selection never followed by fGo is dropped by the next one.
    if (_topBeforeSelection >= 0) lua_settop(state, _topBeforeSelection);
    _topBeforeSelection = -1;
    int top = lua_gettop(state);
    if (!ScriptManager::pushGlobalFunction(state, name)) return false;
    _topBeforeSelection = top;
    _parameterCount = 0;
    _parameterLost = false;
    _selectedFunction = name;
    return true;
}

bool CLuaScript::fScriptHasFunction(char const* name) {
    assert(_machine.fOk() && name);
    if (!_machine.fOk()) return false;
    lua_State* state = _machine.getState();
    if (!ScriptManager::pushGlobalFunction(state, name)) return false;
    lua_pop(state, 1);
    return true;
}

void CLuaScript::vAddParam(char* text) {
    assert(text);
    if (!makeRoomForParameter()) return;
    lua_pushstring(_machine.getState(), text);
    ++_parameterCount;
}

void CLuaScript::vAddParam(int number) {
    vAddParam(static_cast<double>(number));
}

void CLuaScript::vAddParam(double number) {
    if (!makeRoomForParameter()) return;
    lua_pushnumber(_machine.getState(), number);
    ++_parameterCount;
}

bool CLuaScript::makeRoomForParameter() {
    assert(_machine.fOk());
    if (lua_checkstack(_machine.getState(), 1)) return true;
    _parameterLost = true;
    return false;
}

bool CLuaScript::fGo(int results) {
    assert(_machine.fOk());
    if (!_machine.fOk() || _topBeforeSelection < 0) return false;
    lua_State* state = _machine.getState();
    // The call may reach this script again (a script sets an SV whose hook runs the class's script),
    // so the selection is closed before it runs.
    struct RestoreTop {
        lua_State* state;
        int top;
        ~RestoreTop() { lua_settop(state, top); }
    } const restore{state, _topBeforeSelection};
    char const* const function = _selectedFunction;
    _topBeforeSelection = -1;
    bool called = !_parameterLost && lua_checkstack(state, results > 0 ? results : 0) &&
                  _machine.fCallFunction(_parameterCount, results);
    if (called && results > 0) vHandleReturns(_machine, function);
    return called;
}

}  // namespace OV4
