// CLuaDebugger: the engine's debug hook, printing the call stack on calls and the running line on
// line and count events. Attaches to a machine that is ok when made and detaches when deleted; the
// ScriptManager owns the one it makes at start-up.
#pragma once

namespace OV4 {

class CLuaVirtualMachine;  // the engine hooked

class CLuaDebugger {
public:
    explicit CLuaDebugger(CLuaVirtualMachine& machine);
    CLuaDebugger(CLuaDebugger const&) = delete;
    CLuaDebugger& operator=(CLuaDebugger const&) = delete;
    /// Silences the hook and detaches from the machine.
    virtual ~CLuaDebugger();

    /// Installs the hook with the engine's event mask (LUA_MASKCALL, LUA_MASKLINE, ...).
    void vSetHooksFlag(int mask);
    /// Told of a failed run; does nothing.
    void vErrorRun(int error);

private:
    int _hookCount = 10;
    CLuaVirtualMachine& _machine;
};

}  // namespace OV4
