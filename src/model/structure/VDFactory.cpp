#include "VDFactory.h"

namespace OV4 {

// --- Registry ---

void VDFactory::startup() {}

void VDFactory::shutdown() {
    getCreatorsMap().clear();
    classes().deleteStructures();
}

}  // namespace OV4
