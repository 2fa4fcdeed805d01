// ScriptManager: the process-wide scripting host. Owns the one engine and its debugger, evaluates
// the expressions of definitions in a variable context, keeps the objects that scripts may reach
// (by handle, the object's address) and registers the C functions scripts call. The state scripts
// share lives in the global table QMT of our global script; the node and context stay with the host,
// where no script can swap them. Each evaluation gets a fresh environment that reads the untouched
// libraries and sees other tables read-only, so no expression changes a later one. Built on first
// use and never destroyed; used from one thread.
#pragma once

#include <cstdint>
#include <map>

#include "model/scripting/CLuaVirtualMachine.h"
#include "model/scripting/ScriptInterpreter.h"

struct lua_State;

namespace OV4 {

class CLuaDebugger;   // the engine's trace hooks, owned
class GlobalAddress;  // the requester of a change
class Node;           // the device's node, through which scripts find objects
class SVBase;         // a changed state variable
class VD;             // the virtual device of a changed object

class ScriptManager : public ScriptInterpreter {
public:
    using ObjectsMap = std::map<std::uintptr_t, KivObject*>;

    /// The one host, built on first use and kept until the program ends.
    static ScriptManager* getScriptManager();

    // --- Life ---
    /// Starts (or restarts) the engine: libraries, debugger, C functions, global script, no node.
    void startup();
    /// Changes nothing: the host lives as long as the program.
    void shutdown();

    // --- Script-visible state ---
    void setNode(Node* node);
    static Node* getNode(lua_State* state);
    void setContext(ScriptVariableContext* context);
    static ScriptVariableContext* getContext(lua_State* state);
    CLuaVirtualMachine& getVm() { return _machine; }
    ObjectsMap& getObjectsMap() { return _objects; }
    /// Pushes QMT's function `name`, reached without metamethods so that no error can be raised
    /// outside a protected call; false (nothing pushed) when QMT is no table or it is no function.
    static bool pushGlobalFunction(lua_State* state, char const* name);
    /// The handle scripts know an object by.
    static std::uintptr_t handleOf(KivObject const* object) {
        return reinterpret_cast<std::uintptr_t>(object);
    }

    // --- Expressions ---
    double evaluate(KivString const& expression, ScriptVariableContext* context, double fallback) override;
    void evaluate(KivString const& expression, ScriptVariableContext* context, KivString& text) override;
    bool evaluate(KivString const& expression, ScriptVariableContext* context, KivString& text,
                  double& number) override;
    /// The numeric form with no context.
    double evaluate(KivString const& expression, double fallback);

    // --- Objects ---
    /// Adds the object under its handle and tells QMT.AddScriptedObject or QMT.AddObject.
    void objectCreated(KivObject* object, bool scripted) override;
    /// Removes a known object and tells QMT.RemoveObject; an unknown one changes nothing.
    void objectDestroyed(KivObject* object) override;
    /// Runs QMT.TriggerEvents for a known object's state variable that is not a sensor.
    void onSvChange(VD* vd, KivObject* object, SVBase* sv, GlobalAddress const& requester);

    /// What one evaluation gave; filled inside the protected run.
    struct Outcome;

protected:
    ScriptManager() = default;
    virtual ~ScriptManager();

private:
    /// Runs the expression in the context, protected; the context found is restored afterwards.
    Outcome runExpression(KivString const& expression, bool parenthesised, ScriptVariableContext* context,
                          bool wantText);

    CLuaVirtualMachine _machine;
    CLuaDebugger* _debugger = nullptr;
    ObjectsMap _objects;
    Node* _node = nullptr;
    ScriptVariableContext* _context = nullptr;
};

}  // namespace OV4
