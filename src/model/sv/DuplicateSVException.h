// DuplicateSVException: an SV id, name or alias that its object has already registered.
#pragma once

#include "core/values/KivString.h"
#include "model/sv/SVException.h"

namespace OV4 {

class DuplicateSVException : public SVException {
public:
    /// "SV already exists. SV id = " and the id in decimal.
    explicit DuplicateSVException(unsigned short id);
    /// "SV already exists. SV name = " and the name (or alias) as given.
    explicit DuplicateSVException(KivString const& name);
};

}  // namespace OV4
