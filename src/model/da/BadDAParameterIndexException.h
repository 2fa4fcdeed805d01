// BadDAParameterIndexException: an element index beyond a parameter's elements, or a shape whose
// element count does not fit 32 bits.
#pragma once

#include "model/da/DAParameterException.h"
#include "model/da/DAParameterIndex.h"

namespace OV4 {

class BadDAParameterIndexException : public DAParameterException {
public:
    /// "Control index out of bounds. Control ID = " id "Index = " x ", " y (no blank before "Index").
    BadDAParameterIndexException(unsigned int id, DAParameterIndex const& index);
};

}  // namespace OV4
