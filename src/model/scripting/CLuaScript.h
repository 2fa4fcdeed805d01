// CLuaScript: calls a named function of the global script's table QMT in the host's engine with
// parameters, and hands its results to the subclass. Select a function, add parameters, then go;
// after each step the engine's stack is as before the selection. Borrows the engine; used from the
// host's one thread.
#pragma once

namespace OV4 {

class CLuaVirtualMachine;  // the scripting host's engine, not owned

class CLuaScript {
public:
    /// The machine must be started (fOk) for every call below.
    explicit CLuaScript(CLuaVirtualMachine& machine);
    virtual ~CLuaScript();
    CLuaScript(CLuaScript const&) = delete;
    CLuaScript& operator=(CLuaScript const&) = delete;

    // --- Compiling ---
    /// Runs the chunk, defining its functions. False when it does not compile or fails; the stack is
    /// left as it was either way.
    bool fCompileBuffer(unsigned char* buffer, unsigned long length, char const* chunkName);
    /// The same for a file.
    bool fCompileFile(char const* path);

    // --- Calling ---
    /// Pushes QMT's function `name` and starts counting parameters. False (nothing pushed) when it
    /// is no function or QMT is no table. `name` is kept, not copied: pass a constant.
    bool fSelectScriptFunction(char const* name);
    /// Whether QMT has the function; the stack is left as it was.
    bool fScriptHasFunction(char const* name);
    void vAddParam(char* text);
    void vAddParam(int number);
    void vAddParam(double number);
    /// Calls the selected function with the added parameters. On success with results > 0 the
    /// results go to vHandleReturns. Afterwards the stack is as before the selection, also when the
    /// call failed (the script's error is dropped). False after a failure or without a selection.
    bool fGo(int results);

    /// The call's results are the top `results` values of the stack; `functionName` is the pointer
    /// given to fSelectScriptFunction.
    virtual void vHandleReturns(CLuaVirtualMachine& machine, char const* functionName) = 0;

protected:

private:
    /// False, and the call is spoiled, when the stack cannot grow by one.
    bool makeRoomForParameter();

    CLuaVirtualMachine& _machine;
    int _parameterCount = 0;
    char const* _selectedFunction = nullptr;
    int _topBeforeSelection = -1;  ///< -1: nothing selected
    bool _parameterLost = false;   ///< a parameter found no room on the stack: the call must not run
};

}  // namespace OV4
