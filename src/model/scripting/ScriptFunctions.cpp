#include "ScriptFunctions.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <initializer_list>
#include <string>

#include "KivValue.h"
#include "ScriptManager.h"
#include "model/structure/ScriptVariableContext.h"

namespace OV4 {

namespace {

// --- CgetVariable ---

enum class Found { Nothing, Text, Number };

// The first context of the chain that has the name answers. A context that throws ends the walk
// with nothing found, since the exception must not cross the engine.
Found lookUpVariable(ScriptVariableContext* context, KivString const& name, std::string& text,
                     double& number) {
    try {
        for (; context; context = context->getParentContext()) {
            if (!context->hasVariable(name)) continue;
            KivValue value = context->getVariable(name);
            if (value.getKivDataType() == KIV_STRING) {
                text = value.get<KivString>();
                return Found::Text;
            }
            number = value.toDouble();
            return Found::Number;
        }
    } catch (...) {
    }
    return Found::Nothing;
}

int CgetVariable(lua_State* state) {
    ScriptVariableContext* context = ScriptManager::getContext(state);
    int type = lua_type(state, 1);
    if (!context || (type != LUA_TSTRING && type != LUA_TNUMBER)) return 0;
    size_t length = 0;
    char const* name = lua_tolstring(state, 1, &length);
    std::string text;
    double number = 0;
    switch (lookUpVariable(context, KivString(name, length), text, number)) {
        case Found::Text:
            lua_pushlstring(state, text.data(), text.size());
            return 1;
        case Found::Number:
            lua_pushnumber(state, number);
            return 1;
        case Found::Nothing:
            break;
    }
    return 0;
}

// --- CfindPO ---

// Objects are found through the node's virtual devices; until the node can be searched, scripts
// find no object, as with no node at all.
int CfindPO(lua_State*) {
    return 0;
}

// --- Cprint ---

// Script output is swallowed so that scripts cannot fill the console.
int Cprint(lua_State*) {
    return 0;
}

// --- Object functions ---

// The object functions act on processing objects through the object interface; until objects are
// scripted they answer nothing.
int answerNothing(lua_State*) {
    return 0;
}

}  // namespace

void registerScriptFunctions(lua_State* state) {
    for (char const* name :
         {"CsetSv", "CenableSv", "CgetSv", "CsetParameter", "CgetParameter", "CstartSensorRead", "Cbind"})
        lua_register(state, name, answerNothing);
    lua_register(state, "CfindPO", CfindPO);
    lua_register(state, "CgetVariable", CgetVariable);
    lua_register(state, "Cprint", Cprint);
}

}  // namespace OV4
