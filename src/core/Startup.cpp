#include "Startup.h"

#include "model/laws/ControlLawFactory.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/VDFactory.h"

namespace OV4 {

// The model's registries (script manager, control laws, object and virtual-device factories) start
// in this order and stop with the control laws first, as each of them is linked into the library.
void startup() {
    ScriptManager::getScriptManager()->startup();
    ControlLawFactory::startup();
    KivObjectFactory::startup();
    VDFactory::startup();
}

void shutdown() {
    ControlLawFactory::shutdown();
    KivObjectFactory::shutdown();
    VDFactory::shutdown();
}

}  // namespace OV4
