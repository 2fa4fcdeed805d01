// OutputDefinition: declares an output port of the processing object (member type 9); the
// structure adds the port under the expanded name and its children, such as the port's SVs, are
// defined inside it.
#pragma once

#include "model/structure/wiring/PortDefinition.h"

namespace OV4 {

class OutputDefinition : public PortDefinition {
public:
    OutputDefinition() = default;
    OutputDefinition(KivString const& name, unsigned int type) : PortDefinition(name, type) {}

    unsigned int getMemberType() const override { return 9; }

protected:
    void report(KivObjectStructure* structure, bool begin, KivString const& name) override;
};

}  // namespace OV4
