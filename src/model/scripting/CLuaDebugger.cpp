#include "model/scripting/CLuaDebugger.h"

extern "C" {
#include <lua.h>
}

#include "core/Diagnostics.h"
#include "model/scripting/CLuaVirtualMachine.h"

namespace OV4 {

namespace {

char const* orUnknown(char const* text) {
    return text ? text : "?";
}

// Runs inside the engine: nothing that throws (the sink never does). The machine calls it beside its
// own instruction counting.
void hook(lua_State* state, lua_Debug* event) {
    if (event->event == LUA_HOOKCALL) {
        diag::infof("---- Call Stack ----\n");
        lua_Debug level;
        for (int depth = 0; lua_getstack(state, depth, &level); ++depth) {
            lua_getinfo(state, "nSlu", &level);
            diag::infof("\tLevel %d : name='%s' (%s), UPs=%d,    LINE %d, SRC='%s'\n", depth,
                        orUnknown(level.name), orUnknown(level.namewhat), level.nups, level.linedefined,
                        level.short_src);
        }
        diag::infof("---------------------\n\n");
    } else if (event->event == LUA_HOOKLINE || event->event == LUA_HOOKCOUNT) {
        lua_getinfo(state, "Sl", event);
        diag::infof("exe %s on line %d\n", event->short_src, event->currentline);
    }
}

}  // namespace

CLuaDebugger::CLuaDebugger(CLuaVirtualMachine& machine) : _machine(machine) {
    if (!_machine.fOk()) return;
    _machine.setDebugger(this);
    _machine.setDebugHook(hook, 0, _hookCount);
}

CLuaDebugger::~CLuaDebugger() {
    if (_machine.getDebugger() == this) _machine.setDebugger(nullptr);
    if (_machine.fOk()) _machine.setDebugHook(hook, 0, _hookCount);
}

void CLuaDebugger::vSetHooksFlag(int mask) {
    if (_machine.fOk()) _machine.setDebugHook(hook, mask, _hookCount);
}

void CLuaDebugger::vErrorRun(int) {}

}  // namespace OV4
