// CLuaVirtualMachine: the one Lua 5.1 engine of the scripting host, owned by value by the
// ScriptManager. Opens the safe standard libraries with `bit`, registers "trace", and runs chunks and
// function calls in protected mode. Used from one thread only.
#pragma once

struct lua_State;  // the engine's state, owned

namespace OV4 {

class CLuaDebugger;  // the attached trace hooks, not owned

class CLuaVirtualMachine {
public:
    CLuaVirtualMachine() = default;
    CLuaVirtualMachine(CLuaVirtualMachine const&) = delete;
    CLuaVirtualMachine& operator=(CLuaVirtualMachine const&) = delete;
    /// Closes the state when there is one.
    virtual ~CLuaVirtualMachine();

    // --- State ---
    /// A fresh state (an old one is closed first) with the libraries, "trace" and a panic handler
    /// that returns. False when no state could be made.
    bool fInitialiseVM();
    /// Closes the state; always true.
    bool fDestroyVM();
    /// Whether a state exists.
    virtual bool fOk();
    lua_State* getState() const { return _state; }

    // --- Running ---
    /// Loads the file and calls it with no arguments, keeping all its results on the stack. On
    /// failure the engine's message is left on the stack instead and the answer is false.
    bool fRunFile(char const* path);
    /// The same for a buffer under the chunk name ("Temp" when null). Binary chunks are refused.
    bool fRunBuffer(unsigned char const* buffer, unsigned long length, char const* chunkName);
    /// Calls the function below the arguments; false (message on the stack) when it is no function
    /// or fails.
    bool fCallFunction(int arguments, int results);

    // --- Debugger ---
    CLuaDebugger* getDebugger() const { return _debugger; }
    /// Set by a debugger when it attaches, cleared when it goes.
    void setDebugger(CLuaDebugger* debugger) { _debugger = debugger; }

private:
    void reportError();

    lua_State* _state = nullptr;
    bool _ok = false;
    CLuaDebugger* _debugger = nullptr;
};

}  // namespace OV4
