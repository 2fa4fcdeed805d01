#include "model/scripting/CLuaDebugger.h"

#include <string>

extern "C" {
#include <lua.h>
}

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "model/scripting/CLuaVirtualMachine.h"

namespace OV4 {

namespace {

/// The name as a terminal may show it (a script and its names come from the unit), "?" for none.
std::string orUnknown(char const* text) noexcept {
    try {
        return text ? PeerText::escaped(text) : "?";
    } catch (...) {
        return {};
    }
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
                        orUnknown(level.name).c_str(), orUnknown(level.namewhat).c_str(), level.nups,
                        level.linedefined, orUnknown(level.short_src).c_str());
        }
        diag::infof("---------------------\n\n");
    } else if (event->event == LUA_HOOKLINE || event->event == LUA_HOOKCOUNT) {
        lua_getinfo(state, "Sl", event);
        diag::infof("exe %s on line %d\n", orUnknown(event->short_src).c_str(), event->currentline);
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
