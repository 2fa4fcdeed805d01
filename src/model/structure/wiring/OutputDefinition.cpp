/*
 * Routes the begin and end reports of the shared port expansion to the structure's onOutput.
 */
#include "model/structure/wiring/OutputDefinition.h"

#include "model/structure/KivObjectStructure.h"

namespace OV4 {

void OutputDefinition::report(KivObjectStructure* structure, bool begin, KivString const& name) {
    structure->onOutput(begin, name, this);
}

}  // namespace OV4
