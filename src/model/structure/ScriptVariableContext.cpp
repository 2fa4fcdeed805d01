/*
 * Supplies the defaults of a context without variables: it refuses each name and answers a direct
 * request with an error text.
 */
#include "model/structure/ScriptVariableContext.h"

namespace OV4 {

KivValue ScriptVariableContext::getVariable(KivString const&) {
    return KivValue(KivString("Variable Not Found!"));
}

bool ScriptVariableContext::hasVariable(KivString const&) {
    return false;
}

}  // namespace OV4
