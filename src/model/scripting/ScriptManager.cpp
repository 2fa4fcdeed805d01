#include "ScriptManager.h"

#include <cassert>
#include <cstdio>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "CLuaDebugger.h"
#include "ScriptFunctions.h"
#include "model/objects/KivObject.h"
#include "model/sv/SVBase.h"

namespace OV4 {

extern unsigned char const kGlobalScriptText[];
extern std::size_t const kGlobalScriptTextSize;

namespace {

constexpr char kGlobalTable[] = "QMT";
constexpr char kNodeField[] = "__node__";
constexpr char kContextField[] = "__context__";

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

void* getTableField(lua_State* state, char const* field) {
    if (!state) return nullptr;
    int top = lua_gettop(state);
    void* value = nullptr;
    if (pushGlobalTable(state)) {
        lua_pushstring(state, field);
        lua_rawget(state, -2);
        value = lua_touserdata(state, -1);
    }
    lua_settop(state, top);
    return value;
}

void setTableField(lua_State* state, char const* field, void* value) {
    if (!state) return;
    int top = lua_gettop(state);
    if (pushGlobalTable(state)) {
        lua_pushstring(state, field);
        lua_pushlightuserdata(state, value);
        lua_rawset(state, -3);
    }
    lua_settop(state, top);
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
    if (!_machine.fInitialiseVM()) return;
    lua_State* state = _machine.getState();
    _debugger = new CLuaDebugger(_machine);
    registerScriptFunctions(state);
    int top = lua_gettop(state);
    if (_machine.fRunBuffer(kGlobalScriptText, kGlobalScriptTextSize, "GlobalScript.lua")) {
        std::printf("Global script compiled ok! \n");
    } else {
        char const* message = lua_tostring(state, -1);
        std::printf("%s\n", message ? message : "");
    }
    std::fflush(stdout);
    lua_settop(state, top);
    setNode(nullptr);
}

void ScriptManager::shutdown() {}

// --- Script-visible state ---

void ScriptManager::setNode(Node* node) {
    setTableField(_machine.getState(), kNodeField, node);
}

Node* ScriptManager::getNode(lua_State* state) {
    return static_cast<Node*>(getTableField(state, kNodeField));
}

void ScriptManager::setContext(ScriptVariableContext* context) {
    setTableField(_machine.getState(), kContextField, context);
}

ScriptVariableContext* ScriptManager::getContext(lua_State* state) {
    return static_cast<ScriptVariableContext*>(getTableField(state, kContextField));
}

// --- Expressions ---

bool ScriptManager::runExpression(KivString const& expression, bool parenthesised,
                                  ScriptVariableContext* context, int& topBefore) {
    lua_State* state = _machine.getState();
    lua_gc(state, LUA_GCSTEP, 1);
    topBefore = lua_gettop(state);
    setContext(context);
    std::string chunk = "setfenv(1, QMT.ExpressionEnvironment)\n";
    chunk += parenthesised ? "return (" + expression + ")" : "return " + expression;
    bool ran =
        _machine.fRunBuffer(reinterpret_cast<unsigned char const*>(chunk.data()), chunk.size(), nullptr);
    // A chunk that returned nothing leaves no value of its own: the caller must not read below it.
    return ran && lua_gettop(state) > topBefore;
}

double ScriptManager::evaluate(KivString const& expression, ScriptVariableContext* context, double fallback) {
    if (!_machine.fOk()) return fallback;
    lua_State* state = _machine.getState();
    ScriptVariableContext* previous = getContext(state);
    int top = 0;
    double result = fallback;
    if (runExpression(expression, false, context, top)) {
        if (lua_isnumber(state, -1))
            result = lua_tonumber(state, -1);
        else if (lua_isboolean(state, -1))
            result = lua_toboolean(state, -1) ? 1 : 0;
    }
    lua_settop(state, top);
    setContext(previous);
    return result;
}

void ScriptManager::evaluate(KivString const& expression, ScriptVariableContext* context, KivString& text) {
    if (!_machine.fOk()) return;
    lua_State* state = _machine.getState();
    ScriptVariableContext* previous = getContext(state);
    int top = 0;
    if (runExpression(expression, true, context, top)) {
        int type = lua_type(state, -1);
        if (type == LUA_TNUMBER || type == LUA_TSTRING) {
            size_t length = 0;
            char const* value = lua_tolstring(state, -1, &length);
            text = KivString(value, length);
        }
    }
    lua_settop(state, top);
    setContext(previous);
}

bool ScriptManager::evaluate(KivString const& expression, ScriptVariableContext* context, KivString& text,
                             double& number) {
    if (!_machine.fOk()) return false;
    lua_State* state = _machine.getState();
    ScriptVariableContext* previous = getContext(state);
    int top = 0;
    bool isNumber = false;
    bool returned = runExpression(expression, true, context, top);
    if (returned) {
        size_t length = 0;
        switch (lua_type(state, -1)) {
            case LUA_TSTRING: {
                char const* value = lua_tolstring(state, -1, &length);
                text = KivString(value, length);
                break;
            }
            case LUA_TNUMBER:
                number = lua_tonumber(state, -1);
                isNumber = true;
                break;
            case LUA_TBOOLEAN:
                number = lua_toboolean(state, -1) ? 1 : 0;
                isNumber = true;
                break;
            default:
                break;
        }
    } else if (lua_gettop(state) > top && lua_type(state, -1) == LUA_TSTRING) {
        size_t length = 0;
        char const* message = lua_tolstring(state, -1, &length);
        text = KivString(message, length);
    }
    lua_settop(state, top);
    setContext(previous);
    return isNumber;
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
