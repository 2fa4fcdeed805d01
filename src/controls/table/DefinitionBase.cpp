/*
 * Returns a row's flags to the state they were constructed with.
 */
#include "controls/table/DefinitionBase.h"

void DefinitionBase::reset() {
    dirty = false;
    selected = false;
    highlighted = false;
}
