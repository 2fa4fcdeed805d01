#include "model/scripting/ScriptFunctions.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>
#include <cstdint>
#include <exception>
#include <string>

#include "core/Diagnostics.h"
#include "core/OV4Exception.h"
#include "core/PeerText.h"
#include "core/addresses/InternalAddress.h"
#include "core/values/KivValue.h"
#include "model/da/DAParameterIndex.h"
#include "model/da/DeviceAbstraction.h"
#include "model/objects/KivObject.h"
#include "model/objects/Node.h"
#include "model/objects/VD.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/ScriptVariableContext.h"
#include "model/sv/SVBase.h"

namespace OV4 {

namespace {

void reportOpenArchitecture(OV4Exception const& e) {
    diag::infof("Open architecture exception! %s\n", PeerText::escaped(e.what()).c_str());
}

/// A string or a number as text; false for anything else.
bool textArgument(lua_State* state, int index, char const*& text, size_t& length) {
    int const type = lua_type(state, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return false;
    text = lua_tolstring(state, index, &length);
    return true;
}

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
    char const* name = nullptr;
    size_t length = 0;
    if (!context || !textArgument(state, 1, name, length)) return 0;
    // Kept off this frame: an engine error while pushing would leave it without its destructor.
    static std::string text;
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
        reportOpenArchitecture(e);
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

// Exclusive upper limits of ids, as script numbers.
constexpr double kSvIdLimit = 65536.0;
constexpr double kIdLimit = 4294967296.0;
constexpr double kHandleLimit = sizeof(std::uintptr_t) >= 8 ? 18446744073709551616.0 : 4294967296.0;

/// The number truncated toward zero, when it is finite and below the limit; else false, since
/// casting anything else to an integer is undefined.
bool integerIn(lua_Number number, double limit, unsigned long long& out) {
    if (!std::isfinite(number)) return false;
    lua_Number const whole = std::trunc(number);
    if (whole < 0 || whole >= limit) return false;
    out = static_cast<unsigned long long>(whole);
    return true;
}

bool idArgument(lua_State* state, int index, unsigned int& id) {
    unsigned long long value = 0;
    if (!integerIn(lua_tonumber(state, index), kIdLimit, value)) return false;
    id = static_cast<unsigned int>(value);
    return true;
}

/// The object whose handle is the field "id" of the first argument; null when the host does not
/// know it. A first argument that is no table is the calling script's error, raised here while no
/// C++ object lives on this frame.
KivObject* objectArgument(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    lua_getfield(state, 1, "id");
    lua_Number const number = lua_tonumber(state, -1);
    lua_pop(state, 1);
    unsigned long long handle = 0;
    if (!integerIn(number, kHandleLimit, handle)) return nullptr;
    ScriptManager::ObjectsMap const& objects = ScriptManager::getScriptManager()->getObjectsMap();
    auto const found = objects.find(static_cast<std::uintptr_t>(handle));
    return found == objects.end() ? nullptr : found->second;
}

/// An SV argument: a number names the SV by id, a string by exact name. The name stays valid while
/// the argument is on the stack.
struct SvArgument {
    bool byName = false;
    unsigned short id = 0;
    char const* name = nullptr;
    size_t length = 0;
};

bool svArgument(lua_State* state, int index, SvArgument& sv) {
    switch (lua_type(state, index)) {
        case LUA_TNUMBER: {
            unsigned long long id = 0;
            if (!integerIn(lua_tonumber(state, index), kSvIdLimit, id)) return false;
            sv.id = static_cast<unsigned short>(id);
            return true;
        }
        case LUA_TSTRING:
            sv.byName = true;
            sv.name = lua_tolstring(state, index, &sv.length);
            return true;
        default:
            return false;
    }
}

SVBase* findSV(KivObject* object, SvArgument const& sv) {
    unsigned short const id = sv.byName ? object->findSV(KivString(sv.name, sv.length), Admin, true) : sv.id;
    return object->findSV(id, Admin);
}

enum class Outcome { Done, Reported, Raise };

// An object the script names may lack the SV, DA or parameter: that is reported and the script goes
// on without a result. Any other failure becomes the script's error (message pushed for
// `finish`), since no C++ exception may cross the engine.
template <class Work>
Outcome guarded(lua_State* state, Work&& work) {
    // The message is pushed after the handler has ended and is kept off this frame: pushing may
    // raise an engine error, which must neither leave a handler nor skip a destructor.
    static std::string failure;
    try {
        work();
        return Outcome::Done;
    } catch (OV4Exception const& e) {
        reportOpenArchitecture(e);
        return Outcome::Reported;
    } catch (std::exception const& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception in a C function";
    }
    lua_pushlstring(state, failure.data(), failure.size());
    return Outcome::Raise;
}

/// The function's results: `results` when the work was done, none when it was reported; raises the
/// pushed message otherwise.
int finish(lua_State* state, Outcome outcome, int results) {
    if (outcome == Outcome::Raise) return lua_error(state);
    return outcome == Outcome::Done ? results : 0;
}

/// One number as the result when the work was done.
int finishWithNumber(lua_State* state, Outcome outcome, double number) {
    if (outcome == Outcome::Done) lua_pushnumber(state, number);
    return finish(state, outcome, 1);
}

int CsetSv(lua_State* state) {
    KivObject* const object = objectArgument(state);
    SvArgument sv;
    char const* text = nullptr;
    size_t length = 0;
    if (!object || !svArgument(state, 2, sv) || !textArgument(state, 3, text, length)) return 0;
    Outcome const outcome =
        guarded(state, [&] { findSV(object, sv)->setValueFromString(KivString(text, length), Admin, true); });
    return finish(state, outcome, 0);
}

bool enabledArgument(lua_State* state, int index) {
    switch (lua_type(state, index)) {
        case LUA_TBOOLEAN:
            return lua_toboolean(state, index) != 0;
        case LUA_TSTRING: {
            size_t length = 0;
            char const* text = lua_tolstring(state, index, &length);
            return std::string(text, length) == "enable";
        }
        case LUA_TNUMBER:
            return lua_tonumber(state, index) > 0;
        default:
            return false;
    }
}

int CenableSv(lua_State* state) {
    KivObject* const object = objectArgument(state);
    SvArgument sv;
    if (!object || !svArgument(state, 2, sv)) return 0;
    bool const enabled = enabledArgument(state, 3);
    Outcome const outcome = guarded(state, [&] { findSV(object, sv)->setEnabled(enabled, Admin); });
    return finish(state, outcome, 0);
}

int CgetSv(lua_State* state) {
    KivObject* const object = objectArgument(state);
    if (!object) return 0;
    int const type = lua_type(state, 2);
    if (type != LUA_TNUMBER && type != LUA_TSTRING) {
        lua_pushnumber(state, 0);
        return 1;
    }
    SvArgument sv;
    if (!svArgument(state, 2, sv)) return 0;
    double units = 0;
    Outcome const outcome = guarded(state, [&] { units = findSV(object, sv)->getValueAsUnits(Admin, true); });
    return finishWithNumber(state, outcome, units);
}

/// The object, DA id and parameter id of the parameter functions; false when one does not count.
bool parameterArguments(lua_State* state, KivObject*& object, unsigned int& daId, unsigned int& parameterId) {
    object = objectArgument(state);
    return object && idArgument(state, 2, daId) && idArgument(state, 3, parameterId);
}

int CsetParameter(lua_State* state) {
    KivObject* object = nullptr;
    unsigned int daId = 0;
    unsigned int parameterId = 0;
    if (!parameterArguments(state, object, daId, parameterId)) return 0;
    double const value = lua_tonumber(state, 4);
    Outcome const outcome = guarded(state, [&] {
        object->findDeviceAbstraction(daId)->setParameterFromDouble(parameterId, value,
                                                                    DAParameterIndex(0, 0));
    });
    return finish(state, outcome, 0);
}

int CgetParameter(lua_State* state) {
    KivObject* object = nullptr;
    unsigned int daId = 0;
    unsigned int parameterId = 0;
    if (!parameterArguments(state, object, daId, parameterId)) return 0;
    double value = 0;
    Outcome const outcome = guarded(state, [&] {
        value =
            object->findDeviceAbstraction(daId)->getParameterAsDouble(parameterId, DAParameterIndex(0, 0));
    });
    return finishWithNumber(state, outcome, value);
}

int CstartSensorRead(lua_State* state) {
    KivObject* object = nullptr;
    unsigned int daId = 0;
    unsigned int parameterId = 0;
    if (!parameterArguments(state, object, daId, parameterId)) return 0;
    Outcome const outcome =
        guarded(state, [&] { object->startSensorRead(daId, parameterId, DAParameterIndex(0, 0)); });
    return finish(state, outcome, 0);
}

// By ids when SV, DA and parameter are all numbers, else by names when all are texts or numbers.
int Cbind(lua_State* state) {
    KivObject* const object = objectArgument(state);
    if (!object) return 0;
    char const* script = "";
    size_t scriptLength = 0;
    textArgument(state, 5, script, scriptLength);
    if (lua_type(state, 2) == LUA_TNUMBER && lua_type(state, 3) == LUA_TNUMBER &&
        lua_type(state, 4) == LUA_TNUMBER) {
        SvArgument sv;
        unsigned int daId = 0;
        unsigned int parameterId = 0;
        if (!svArgument(state, 2, sv) || !idArgument(state, 3, daId) || !idArgument(state, 4, parameterId))
            return 0;
        Outcome const outcome = guarded(state, [&] {
            object->bind(sv.id, daId, parameterId, KivString(script, scriptLength), false, false,
                         DAParameterIndex(0, 0));
        });
        return finish(state, outcome, 0);
    }
    char const* names[3] = {};
    size_t lengths[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!textArgument(state, 2 + i, names[i], lengths[i])) return 0;
    Outcome const outcome = guarded(state, [&] {
        object->bind(KivString(names[0], lengths[0]), KivString(names[1], lengths[1]),
                     KivString(names[2], lengths[2]), KivString(script, scriptLength), false, false,
                     DAParameterIndex(0, 0));
    });
    return finish(state, outcome, 0);
}

}  // namespace

void registerScriptFunctions(lua_State* state) {
    lua_register(state, "CsetSv", CsetSv);
    lua_register(state, "CenableSv", CenableSv);
    lua_register(state, "CgetSv", CgetSv);
    lua_register(state, "CsetParameter", CsetParameter);
    lua_register(state, "CgetParameter", CgetParameter);
    lua_register(state, "CstartSensorRead", CstartSensorRead);
    lua_register(state, "Cbind", Cbind);
    lua_register(state, "CfindPO", CfindPO);
    lua_register(state, "CgetVariable", CgetVariable);
    lua_register(state, "Cprint", Cprint);
}

}  // namespace OV4
