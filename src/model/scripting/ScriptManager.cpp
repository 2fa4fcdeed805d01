#include "ScriptManager.h"

namespace OV4 {

ScriptManager* ScriptManager::getScriptManager() {
    // Never destroyed: objects owned by other statics announce their end to it on the way out.
    static ScriptManager* const host = new ScriptManager();
    return host;
}

void ScriptManager::objectDestroyed(KivObject*) {}

}  // namespace OV4
