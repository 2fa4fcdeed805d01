/*
 * Clears a definition's dirty, selected and highlighted flags together and touches nothing else.
 */
#include "DefinitionBase.h"

void DefinitionBase::reset() {
    dirty = false;
    selected = false;
    highlighted = false;
}
