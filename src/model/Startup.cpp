#include "model/Startup.h"

#include "model/TypedObjectCreators.h"
#include "model/laws/ControlLawFactory.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/VDFactory.h"

namespace OV4 {

// The type factories' creators of the model's typed objects come first, as the registries may read
// typed objects; then the model's registries (script manager, control laws, object and
// virtual-device factories) start in this order and stop with the control laws first.
void startup() {
    registerTypedObjectCreators();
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
