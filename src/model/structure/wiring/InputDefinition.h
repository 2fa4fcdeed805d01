// InputDefinition: declares an input port of the processing object (member type 8); the
// structure adds the port under the expanded name and its children, such as the port's SVs, are
// defined inside it.
#pragma once

#include "model/structure/wiring/PortDefinition.h"

namespace OV4 {

class InputDefinition : public PortDefinition {
public:
    InputDefinition() = default;
    InputDefinition(KivString const& name, unsigned int type) : PortDefinition(name, type) {}

    unsigned int getMemberType() const override { return 8; }

protected:
    void report(KivObjectStructure* structure, bool begin, KivString const& name) override;
};

}  // namespace OV4
