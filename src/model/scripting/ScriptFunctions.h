// The C functions the scripting host registers as globals of its engine: CgetVariable, CfindPO,
// Cprint and the seven object functions (CsetSv, CenableSv, CgetSv, CsetParameter, CgetParameter,
// CstartSensorRead, Cbind). They run inside the engine, so no C++ exception leaves them.
#pragma once

struct lua_State;

namespace OV4 {

/// Registers the ten host functions as globals of the state.
void registerScriptFunctions(lua_State* state);

}  // namespace OV4
