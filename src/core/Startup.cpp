#include "Startup.h"

#include "model/laws/ControlLawFactory.h"
#include "model/scripting/ScriptManager.h"

namespace OV4 {

// The model's registries (script manager, control laws, object and virtual-device factories) start
// in this order and stop with the control laws first, as each of them is linked into the library.
void startup() {
    ScriptManager::getScriptManager()->startup();
    ControlLawFactory::startup();
}

void shutdown() {
    ControlLawFactory::shutdown();
}

}  // namespace OV4
