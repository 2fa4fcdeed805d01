/*
 * Routes the begin and end reports of the shared port expansion to the structure's onInput.
 */
#include "model/structure/wiring/InputDefinition.h"

#include "model/structure/KivObjectStructure.h"

namespace OV4 {

void InputDefinition::report(KivObjectStructure* structure, bool begin, KivString const& name) {
    structure->onInput(begin, name, this);
}

}  // namespace OV4
