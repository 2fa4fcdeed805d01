/*
 * Stores a copy at one column; a longer path keeps its length.
 */
#include "formats/config/RowConfig.h"

void RowConfig::setPO(unsigned column, ConfigObject const& object) {
    if (size() < static_cast<size_t>(column) + 1) resize(static_cast<size_t>(column) + 1);
    (*this)[column] = object;
}
