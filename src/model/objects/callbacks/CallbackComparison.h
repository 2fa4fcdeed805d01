// CallbackComparison: a search key for an object's callback registry, a type and an SV id. Never
// registered; lives on the stack of the search.
#pragma once

#include "model/objects/callbacks/ObjectCallback.h"

namespace OV4 {

class CallbackComparison : public ObjectCallback {
public:
    CallbackComparison(unsigned int type, unsigned short svId) : _type(type), _svId(svId) {}

    unsigned int getType() const override { return _type; }
    unsigned short getSVId() const override { return _svId; }

private:
    unsigned int _type;
    unsigned short _svId;
};

}  // namespace OV4
