// CLuaVirtualMachine: the one Lua 5.1 engine of the scripting host, owned by value by the
// ScriptManager. Opens the safe standard libraries with `bit`, registers "trace", and runs chunks and
// function calls in protected mode. Scripts may come from outsiders' streams, so every run is bounded:
// a capped allocator, an instruction budget per run, pattern matching that spends from that budget
// (PatternMatcher), refused long patterns and bounded trace output.
// Used from one thread only.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

struct lua_State;  // the engine's state, owned
struct lua_Debug;

namespace OV4 {

class CLuaDebugger;  // the attached trace hooks, not owned

/// The work pointer handed to a protected run's trampoline.
void* scriptWorkArgument(lua_State* state);

/// Thrown by the engine's panic handler, which must not return into the engine: an error was raised
/// outside any protected call. The machine is no longer ok; its state is closed when the machine is
/// next started or destroyed.
class ScriptEnginePanic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CLuaVirtualMachine {
public:
    /// Bytes the engine may hold while a script runs; beyond it an allocation fails as out of memory.
    static constexpr std::size_t kMemoryLimit = std::size_t(64) << 20;
    /// Instructions one run (with the runs nested in it) may execute before it is stopped.
    static constexpr long kInstructionLimit = 10000000;
    /// Longest pattern the string library's pattern functions accept (a plain find takes any length).
    static constexpr std::size_t kPatternLimit = 512;
    /// Longest text of one "trace", and the output all traces of one run may write.
    static constexpr std::size_t kTraceTextLimit = 512;
    static constexpr std::size_t kTraceRunLimit = 64 * 1024;

    /// The engine's error for a run stopped by the instruction budget.
    static char const kTooLongMessage[];

    using Hook = void (*)(lua_State*, lua_Debug*);

    CLuaVirtualMachine() = default;
    CLuaVirtualMachine(CLuaVirtualMachine const&) = delete;
    CLuaVirtualMachine& operator=(CLuaVirtualMachine const&) = delete;
    /// Closes the state when there is one.
    virtual ~CLuaVirtualMachine();

    // --- State ---
    /// A fresh state (an old one is closed first) with the libraries, "trace" and a panic handler
    /// that throws ScriptEnginePanic. False when no state could be made.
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
    /// Runs `work(state)` inside a protected call with the run's limits; its errors end it and are
    /// reported. Work must not throw, and must hold no object with a destructor while it calls the
    /// engine (an engine error unwinds without destructors). False when the machine is not ok or the
    /// work raised an error.
    template <class Work>
    bool fProtect(Work& work) {
        return protect(&trampoline<Work>, &work);
    }
    /// One incremental collection step, protected.
    bool fCollectStep();
    /// Records the message at the top of the stack as the last error (it stays there) and tells the
    /// debugger; for failures caught inside protected work.
    void reportError();
    /// The message of the last failed run (bounded), empty before one.
    std::string const& lastError() const { return _lastError; }
    /// Bytes the engine holds now.
    std::size_t memoryInUse() const { return _account.used; }

    // --- Kept tables ---
    /// Pushes the globals table the state started with.
    static void pushGlobals(lua_State* state);
    /// Pushes the untouched copy of the globals made at start, whose library tables are untouched
    /// copies too: what scripts replace later does not show in it.
    static void pushPristineGlobals(lua_State* state);

    // --- Debugger ---
    CLuaDebugger* getDebugger() const { return _debugger; }
    /// Set by a debugger when it attaches, cleared when it goes.
    void setDebugger(CLuaDebugger* debugger) { _debugger = debugger; }
    /// The debugger's hook, called for the events of `mask` (count events every `count`
    /// instructions) next to the machine's own budget counting; a null hook or empty mask silences it.
    void setDebugHook(Hook hook, int mask, int count);

    /// What the allocator, the hook and "trace" share with the machine; reached from the state.
    struct Account {
        CLuaVirtualMachine* machine = nullptr;
        std::size_t used = 0;
        int depth = 0;  ///< protected runs in progress; allocations are capped only inside one
        long spent = 0;
        int hookCount = 1000;
        Hook debugHook = nullptr;
        int debugMask = 0;
        int debugCount = 0;
        std::size_t traced = 0;
    };

private:
    friend class MachineRun;

    template <class Work>
    static int trampoline(lua_State* state);
    bool protect(int (*function)(lua_State*), void* work);
    void installHook(int count);
    void markPanicked();
    static int onPanic(lua_State* state);

    void closeAbandoned();

    lua_State* _state = nullptr;
    lua_State* _abandoned = nullptr;  ///< a state given up by the panic handler, not yet closed
    bool _ok = false;
    CLuaDebugger* _debugger = nullptr;
    Account _account;
    std::string _lastError;
};

template <class Work>
int CLuaVirtualMachine::trampoline(lua_State* state) {
    (*static_cast<Work*>(scriptWorkArgument(state)))(state);
    return 0;
}

}  // namespace OV4
