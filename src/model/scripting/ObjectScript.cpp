#include "model/scripting/ObjectScript.h"

#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/addresses/InternalAddress.h"
#include "model/scripting/CLuaVirtualMachine.h"
#include "model/scripting/ScriptManager.h"
#include "model/scripting/ScriptedProcessingObject.h"
#include "model/sv/SVBase.h"

namespace OV4 {

char const strCallObjectInit[] = "CallObjectInit";
char const strCallObjectOnSvChange[] = "CallObjectOnSvChange";
char const strCallObjectValidateSvChange[] = "CallObjectValidateSvChange";
char const strCallObjectOnParameterChange[] = "CallObjectOnParameterChange";
char const strGetObjectFunctions[] = "GetObjectFunctions";

namespace {

// Scripts know objects by handle; its full width fits a script number exactly for any address a
// process can hold.
double handleNumber(ScriptedProcessingObject* object) {
    return static_cast<double>(ScriptManager::handleOf(object));
}

}  // namespace

ObjectScript::ObjectScript(unsigned short classId, CLuaVirtualMachine& machine)
    : CLuaScript(machine), _classId(classId) {}

ObjectScript::~ObjectScript() = default;

// --- Compiling ---

void ObjectScript::compileScript(std::string source) {
    // The engine refuses a chunk of length 0, and a class without source defines nothing.
    if (source.empty()) return;
    std::vector<unsigned char> buffer(source.begin(), source.end());
    std::string const chunkName = "Object ClassID = " + std::to_string(_classId);
    if (fCompileBuffer(buffer.data(), buffer.size(), chunkName.c_str())) getFunctions();
}

void ObjectScript::getFunctions() {
    if (!fSelectScriptFunction(strGetObjectFunctions)) return;
    vAddParam(static_cast<int>(_classId));
    fGo(4);
}

// --- Calls for an object ---

void ObjectScript::runInitfunction(ScriptedProcessingObject* object) {
    if (!_hasInit || !fSelectScriptFunction(strCallObjectInit)) return;
    vAddParam(handleNumber(object));
    fGo(0);
}

bool ObjectScript::selectSvCall(char const* function, ScriptedProcessingObject* object, unsigned short svId,
                                double units) {
    if (!fSelectScriptFunction(function)) return false;
    vAddParam(handleNumber(object));
    vAddParam(static_cast<int>(svId));
    vAddParam(units);
    return true;
}

void ObjectScript::runOnSvChange(ScriptedProcessingObject* object, unsigned short svId, SVBase* sv) {
    if (!_hasOnSvChange) return;
    // Read before selecting: a throwing read must not leave a selection behind.
    double const units = sv->getValueAsUnits(Admin, true);
    if (selectSvCall(strCallObjectOnSvChange, object, svId, units)) fGo(0);
}

bool ObjectScript::runValidateSvChange(ScriptedProcessingObject* object, unsigned short svId, SVBase* sv) {
    if (!_hasValidateSvChange || !fScriptHasFunction(strCallObjectValidateSvChange)) return false;
    double const units = sv->getValueAsUnits(Admin, true);
    // A failed call has no value to keep: the SV stays as it is.
    if (!selectSvCall(strCallObjectValidateSvChange, object, svId, units) || !fGo(1)) return false;
    sv->setValueFromUnits(_validationResult, Admin, false);
    return units != _validationResult;
}

void ObjectScript::vHandleReturns(CLuaVirtualMachine& machine, char const* functionName) {
    lua_State* state = machine.getState();
    if (functionName == strGetObjectFunctions) {
        _hasInit = !lua_isnil(state, -4);
        _hasValidateSvChange = !lua_isnil(state, -3);
        _hasOnSvChange = !lua_isnil(state, -2);
        _hasOnParameterChange = !lua_isnil(state, -1);
    } else if (functionName == strCallObjectValidateSvChange) {
        _validationResult = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : 0;
    }
}

}  // namespace OV4
