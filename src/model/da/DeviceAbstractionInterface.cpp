/*
 * Stores a block type's parameter definitions and creates one parameter from each when a block is
 * filled. Definitions added later do not reach blocks already filled.
 */
#include "model/da/DeviceAbstractionInterface.h"

#include "model/da/DAParameterBase.h"
#include "model/da/DAParameterDefinitionBase.h"
#include "model/da/DeviceAbstraction.h"
#include "model/da/DuplicateDAParameterException.h"

namespace OV4 {

DeviceAbstractionInterface::DeviceAbstractionInterface(unsigned int typeId, KivString const& name)
    : _type(typeId), _name(name) {}

DeviceAbstractionInterface::~DeviceAbstractionInterface() = default;

void DeviceAbstractionInterface::addParameterDefinition(DAParameterDefinitionBase* definition) {
    unsigned int const id = definition->getId();
    // Checked before a unique_ptr wraps the pointer, since the caller keeps a refused definition.
    if (_parameterDefinitions.count(id)) throw DuplicateDAParameterException(id);
    _parameterDefinitions.emplace(id, std::unique_ptr<DAParameterDefinitionBase>(definition));
}

void DeviceAbstractionInterface::addParameters(DeviceAbstraction& da) {
    for (auto const& entry : _parameterDefinitions) {
        std::unique_ptr<DAParameterBase> parameter(entry.second->createParameter());
        da.addParameter(parameter.get());
        // Released only once the block has accepted it; releasing earlier would leak a refused
        // parameter.
        parameter.release();
    }
}

}  // namespace OV4
