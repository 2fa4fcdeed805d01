#include "ScriptFunctions.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "InternalAddress.h"
#include "KivValue.h"
#include "OV4Exception.h"
#include "ScriptManager.h"
#include "model/objects/KivObject.h"
#include "model/objects/Node.h"
#include "model/objects/VD.h"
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

/// The number as an integer of its low `bits`, when it is finite and within 64 bits; else false.
bool lowBits(lua_Number number, int bits, unsigned long long& out) {
    if (!std::isfinite(number) || number <= -9.2e18 || number >= 9.2e18) return false;
    unsigned long long const all = static_cast<unsigned long long>(static_cast<long long>(number));
    out = bits >= 64 ? all : all & ((1ULL << bits) - 1);
    return true;
}

// The object at (VD id, object id) of the host's node, found as Admin; its handle is recorded so
// that the host tells scripts when it goes. No node, or an id that is no number: no result.
int CfindPO(lua_State* state) {
    Node* node = ScriptManager::getNode(state);
    unsigned long long vdId = 0;
    unsigned long long objectId = 0;
    if (!node || !lowBits(lua_tonumber(state, 1), 8, vdId) || !lowBits(lua_tonumber(state, 2), 32, objectId))
        return 0;
    KivObject* object = nullptr;
    try {
        VD* vd = node->findVD(static_cast<unsigned char>(vdId), Admin);
        object = vd->findChildObject(static_cast<unsigned int>(objectId), Admin);
    } catch (OV4Exception const& e) {
        std::printf("Open architecture exception! %s\n", e.what());
        std::fflush(stdout);
        return 0;
    } catch (...) {
        return 0;
    }
    std::uintptr_t const handle = ScriptManager::handleOf(object);
    ScriptManager::getScriptManager()->getObjectsMap()[handle] = object;
    lua_pushnumber(state, static_cast<lua_Number>(handle));
    return 1;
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
