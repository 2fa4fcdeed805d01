#include "model/scripting/ScriptManager.h"

#include <cassert>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/Diagnostics.h"
#include "model/objects/KivObject.h"
#include "model/scripting/CLuaDebugger.h"
#include "model/scripting/ScriptFunctions.h"
#include "model/sv/SVBase.h"

namespace OV4 {

extern unsigned char const kGlobalScriptText[];
extern std::size_t const kGlobalScriptTextSize;

namespace {

constexpr char kGlobalTable[] = "QMT";

// Registry keys: their addresses are unique light userdata no script can name.
char const kEnvironmentMetatableKey = 0;
char const kViewMetatableKey = 0;
char const kViewCacheKey = 0;
char const kGlobalsViewKey = 0;

// The host reaches QMT without metamethods: a failed or hostile global script must not raise an
// error outside a protected call, which would end the process. False (nothing pushed) when QMT is
// not a table.
bool pushGlobalTable(lua_State* state) {
    lua_pushstring(state, kGlobalTable);
    lua_rawget(state, LUA_GLOBALSINDEX);
    if (lua_istable(state, -1)) return true;
    lua_pop(state, 1);
    return false;
}

void pushRegistry(lua_State* state, char const& key) {
    lua_pushlightuserdata(state, const_cast<char*>(&key));
    lua_rawget(state, LUA_REGISTRYINDEX);
}

void setRegistry(lua_State* state, char const& key) {
    lua_pushlightuserdata(state, const_cast<char*>(&key));
    lua_insert(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

// --- Read-only views ---
// An expression reaches shared tables (QMT, the globals, library tables) only through views: userdata
// that read the table, and give views of the tables inside it, but refuse writes. Being userdata, a
// view takes no rawset and no metatable of the script's.

/// Pushes the value at `index`, or for a table its view (one per table, kept while used).
void pushView(lua_State* state, int index) {
    if (index < 0) index = lua_gettop(state) + index + 1;
    if (!lua_istable(state, index)) {
        lua_pushvalue(state, index);
        return;
    }
    // The globals are seen through the expressions' own lookup, which leaves out what leads back
    // to shared state.
    CLuaVirtualMachine::pushGlobals(state);
    bool const globals = lua_rawequal(state, -1, index) != 0;
    lua_pop(state, 1);
    if (globals) {
        pushRegistry(state, kGlobalsViewKey);
        return;
    }
    pushRegistry(state, kViewCacheKey);
    lua_pushvalue(state, index);
    lua_rawget(state, -2);
    if (lua_isuserdata(state, -1)) {
        lua_remove(state, -2);
        return;
    }
    lua_pop(state, 1);
    lua_newuserdata(state, 0);
    pushRegistry(state, kViewMetatableKey);
    lua_setmetatable(state, -2);
    lua_pushvalue(state, index);
    lua_setfenv(state, -2);
    lua_pushvalue(state, index);
    lua_pushvalue(state, -2);
    lua_rawset(state, -4);
    lua_remove(state, -2);
}

int view(lua_State* state) {
    pushView(state, 1);
    return 1;
}

int viewIndex(lua_State* state) {
    lua_getfenv(state, 1);
    lua_pushvalue(state, 2);
    lua_gettable(state, -2);
    pushView(state, -1);
    return 1;
}

int viewNewIndex(lua_State* state) {
    return luaL_error(state, "attempt to change a read-only table");
}

int viewLength(lua_State* state) {
    lua_getfenv(state, 1);
    lua_pushinteger(state, static_cast<lua_Integer>(lua_objlen(state, -1)));
    return 1;
}

/// A fresh expression environment: writes stay in it, reads go to the lookup.
int newEnvironment(lua_State* state) {
    lua_newtable(state);
    pushRegistry(state, kEnvironmentMetatableKey);
    lua_setmetatable(state, -2);
    return 1;
}

// The lookup of names in an expression: the context's variables, then `bit` and `math` by bare names,
// then the standard globals as they were at start, then the present globals. Every source is held
// here, out of the scripts' reach; the expressions' own loaders give their chunks fresh environments,
// and the environment functions are left out, so that nothing leads back to shared state.
constexpr char kLookupBuilder[] = R"(
local getVariable, bitLibrary, mathLibrary, base, globals, view, newEnvironment = ...
local rawget, setfenv, loadstring, load = base.rawget, base.setfenv, base.loadstring, base.load
local own = {}
for name, value in base.pairs(base) do own[name] = value end
own.setfenv, own.getfenv = nil, nil
local function withEnvironment(chunk, message)
    if chunk then setfenv(chunk, newEnvironment()) end
    return chunk, message
end
own.loadstring = function(...) return withEnvironment(loadstring(...)) end
own.load = function(...) return withEnvironment(load(...)) end
return function(t, k)
    local value = getVariable(k)
    if value then return value end
    value = bitLibrary[k]
    if value then return value end
    value = mathLibrary[k]
    if value then return value end
    value = own[k]
    if value then return view(value) end
    -- A standard name left out here must not be found among the present globals either.
    if base[k] ~= nil then return nil end
    return view(rawget(globals, k))
end
)";

// Builds the view and environment metatables and the lookup; run protected at start, after the C
// functions are registered and before the global script.
void buildExpressionEnvironment(lua_State* state) {
    lua_newtable(state);
    lua_pushcfunction(state, viewIndex);
    lua_setfield(state, -2, "__index");
    lua_pushcfunction(state, viewNewIndex);
    lua_setfield(state, -2, "__newindex");
    lua_pushcfunction(state, viewLength);
    lua_setfield(state, -2, "__len");
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    setRegistry(state, kViewMetatableKey);

    lua_newtable(state);
    lua_newtable(state);
    lua_pushliteral(state, "kv");
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
    setRegistry(state, kViewCacheKey);

    if (luaL_loadbuffer(state, kLookupBuilder, sizeof kLookupBuilder - 1, "=expression environment") != 0)
        lua_error(state);
    lua_getfield(state, LUA_GLOBALSINDEX, "CgetVariable");
    CLuaVirtualMachine::pushPristineGlobals(state);
    lua_getfield(state, -1, "bit");
    lua_getfield(state, -2, "math");
    lua_pushvalue(state, -3);
    lua_remove(state, -4);
    CLuaVirtualMachine::pushGlobals(state);
    lua_pushcfunction(state, view);
    lua_pushcfunction(state, newEnvironment);
    lua_call(state, 7, 1);

    lua_newuserdata(state, 0);
    lua_newtable(state);
    lua_pushvalue(state, -3);
    lua_setfield(state, -2, "__index");
    lua_pushcfunction(state, viewNewIndex);
    lua_setfield(state, -2, "__newindex");
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    lua_setmetatable(state, -2);
    setRegistry(state, kGlobalsViewKey);

    lua_newtable(state);
    lua_insert(state, -2);
    lua_setfield(state, -2, "__index");
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    setRegistry(state, kEnvironmentMetatableKey);
}

}  // namespace

ScriptManager* ScriptManager::getScriptManager() {
    // Never destroyed: objects owned by other statics announce their end to it on the way out.
    static ScriptManager* const host = new ScriptManager();
    return host;
}

ScriptManager::~ScriptManager() {
    _machine.fDestroyVM();
    delete _debugger;
    _objects.clear();
}

// --- Life ---

void ScriptManager::startup() {
    // The old debugger points at the engine being replaced.
    delete _debugger;
    _debugger = nullptr;
    _node = nullptr;
    _context = nullptr;
    if (!_machine.fInitialiseVM()) return;
    lua_State* state = _machine.getState();
    _debugger = new CLuaDebugger(_machine);
    registerScriptFunctions(state);
    auto build = [](lua_State* engine) { buildExpressionEnvironment(engine); };
    if (!_machine.fProtect(build)) {
        // Without its environment no expression could run safely.
        diag::info(_machine.lastError());
        _machine.fDestroyVM();
        return;
    }
    int top = lua_gettop(state);
    if (_machine.fRunBuffer(kGlobalScriptText, kGlobalScriptTextSize, "GlobalScript.lua")) {
        diag::info("Global script compiled ok! ");
    } else {
        diag::info(_machine.lastError());
    }
    lua_settop(state, top);
    setNode(nullptr);
}

void ScriptManager::shutdown() {}

// --- Script-visible state ---

void ScriptManager::setNode(Node* node) {
    _node = node;
}

Node* ScriptManager::getNode(lua_State* state) {
    return state ? getScriptManager()->_node : nullptr;
}

void ScriptManager::setContext(ScriptVariableContext* context) {
    _context = context;
}

ScriptVariableContext* ScriptManager::getContext(lua_State* state) {
    return state ? getScriptManager()->_context : nullptr;
}

// --- Expressions ---

struct ScriptManager::Outcome {
    bool ran = false;      ///< the chunk compiled, ran and returned a value
    int type = LUA_TNONE;  ///< the type of its (last) value
    bool numeric = false;  ///< a number or numeric text
    double number = 0;
    bool hasText = false;  ///< text holds the text value, or the error of a failed run
    std::string text;
};

namespace {

/// The protected part of an evaluation. No object with a destructor lives on its frame while it
/// calls the engine, since an engine error leaves the frame without running destructors.
struct ExpressionRun {
    char const* chunk;
    size_t length;
    bool wantText;
    ScriptManager::Outcome* outcome;
    CLuaVirtualMachine* machine;

    void keepText(char const* text, size_t size) {
        try {
            outcome->text.assign(text, size);
            outcome->hasText = true;
        } catch (...) {
        }
    }

    void operator()(lua_State* state) {
        lua_gc(state, LUA_GCSTEP, 1);
        int const base = lua_gettop(state);
        int status = luaL_loadbuffer(state, chunk, length, "Temp");
        if (status == 0) {
            newEnvironment(state);
            lua_setfenv(state, -2);
            status = lua_pcall(state, 0, LUA_MULTRET, 0);
        }
        if (status != 0) {
            machine->reportError();
            if (lua_type(state, -1) == LUA_TSTRING) {
                size_t size = 0;
                char const* message = lua_tolstring(state, -1, &size);
                keepText(message, size);
            }
            return;
        }
        // A chunk that returned nothing leaves no value of its own.
        if (lua_gettop(state) <= base) return;
        outcome->ran = true;
        outcome->type = lua_type(state, -1);
        outcome->numeric = lua_isnumber(state, -1) != 0;
        if (outcome->numeric) outcome->number = lua_tonumber(state, -1);
        if (outcome->type == LUA_TBOOLEAN) outcome->number = lua_toboolean(state, -1) ? 1 : 0;
        if (outcome->type == LUA_TSTRING || (wantText && outcome->type == LUA_TNUMBER)) {
            size_t size = 0;
            char const* text = lua_tolstring(state, -1, &size);
            keepText(text, size);
        }
    }
};

}  // namespace

ScriptManager::Outcome ScriptManager::runExpression(KivString const& expression, bool parenthesised,
                                                    ScriptVariableContext* context, bool wantText) {
    Outcome outcome;
    // The first line keeps the numbering of messages the same as when it switched environments.
    std::string const chunk =
        parenthesised ? "\nreturn (" + std::string(expression) + ")" : "\nreturn " + std::string(expression);
    ScriptVariableContext* const previous = _context;
    _context = context;
    ExpressionRun run{chunk.data(), chunk.size(), wantText, &outcome, &_machine};
    if (!_machine.fProtect(run)) {
        outcome = Outcome();
        outcome.hasText = true;
        outcome.text = _machine.lastError();
    }
    _context = previous;
    return outcome;
}

double ScriptManager::evaluate(KivString const& expression, ScriptVariableContext* context, double fallback) {
    if (!_machine.fOk()) return fallback;
    Outcome const outcome = runExpression(expression, false, context, false);
    if (!outcome.ran) return fallback;
    if (outcome.numeric || outcome.type == LUA_TBOOLEAN) return outcome.number;
    return fallback;
}

void ScriptManager::evaluate(KivString const& expression, ScriptVariableContext* context, KivString& text) {
    if (!_machine.fOk()) return;
    Outcome const outcome = runExpression(expression, true, context, true);
    if (outcome.ran && (outcome.type == LUA_TNUMBER || outcome.type == LUA_TSTRING) && outcome.hasText)
        text = KivString(outcome.text.data(), outcome.text.size());
}

bool ScriptManager::evaluate(KivString const& expression, ScriptVariableContext* context, KivString& text,
                             double& number) {
    if (!_machine.fOk()) return false;
    Outcome const outcome = runExpression(expression, true, context, false);
    if (!outcome.ran) {
        if (outcome.hasText) text = KivString(outcome.text.data(), outcome.text.size());
        return false;
    }
    switch (outcome.type) {
        case LUA_TSTRING:
            if (outcome.hasText) text = KivString(outcome.text.data(), outcome.text.size());
            return false;
        case LUA_TNUMBER:
        case LUA_TBOOLEAN:
            number = outcome.number;
            return true;
        default:
            return false;
    }
}

double ScriptManager::evaluate(KivString const& expression, double fallback) {
    return evaluate(expression, nullptr, fallback);
}

// --- Objects ---

bool ScriptManager::pushGlobalFunction(lua_State* state, char const* name) {
    if (!pushGlobalTable(state)) return false;
    lua_pushstring(state, name);
    lua_rawget(state, -2);
    lua_remove(state, -2);
    if (lua_isfunction(state, -1)) return true;
    lua_pop(state, 1);
    return false;
}

void ScriptManager::objectCreated(KivObject* object, bool scripted) {
    std::uintptr_t handle = handleOf(object);
    bool inMap = _objects.count(handle) != 0;
    assert(inMap == false);
    (void)inMap;
    _objects[handle] = object;
    if (!_machine.fOk()) return;
    lua_State* state = _machine.getState();
    int top = lua_gettop(state);
    if (pushGlobalFunction(state, scripted ? "AddScriptedObject" : "AddObject")) {
        lua_pushnumber(state, object->getClassId());
        lua_pushnumber(state, static_cast<lua_Number>(handle));
        _machine.fCallFunction(2, 0);
    }
    lua_settop(state, top);
}

void ScriptManager::objectDestroyed(KivObject* object) {
    auto found = _objects.find(handleOf(object));
    if (found == _objects.end()) return;
    _objects.erase(found);
    if (!_machine.fOk()) return;
    lua_State* state = _machine.getState();
    int top = lua_gettop(state);
    if (pushGlobalFunction(state, "RemoveObject")) {
        lua_pushnumber(state, static_cast<lua_Number>(handleOf(object)));
        _machine.fCallFunction(1, 0);
    }
    lua_settop(state, top);
}

void ScriptManager::onSvChange(VD*, KivObject* object, SVBase* sv, GlobalAddress const&) {
    if (sv->isSensor() || _objects.count(handleOf(object)) == 0 || !_machine.fOk()) return;
    lua_State* state = _machine.getState();
    int top = lua_gettop(state);
    if (pushGlobalFunction(state, "TriggerEvents")) {
        lua_pushnumber(state, static_cast<lua_Number>(handleOf(object)));
        lua_pushnumber(state, sv->getId());
        _machine.fCallFunction(2, 0);
    }
    lua_settop(state, top);
}

}  // namespace OV4
