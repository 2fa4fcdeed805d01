/*
 * Stores the descriptive fields of a parameter definition exactly as passed, without checking
 * shape or flags; making the parameter itself is left to the derived classes through
 * createParameter.
 */
#include "model/da/DAParameterDefinitionBase.h"

namespace OV4 {

DAParameterDefinitionBase::DAParameterDefinitionBase(unsigned int id, KivString const& name,
                                                     unsigned int flags, unsigned int width,
                                                     unsigned int height, KivString const& widthOption,
                                                     KivString const& heightOption)
    : _name(name),
      _id(id),
      _width(width),
      _height(height),
      _flags(flags),
      _widthOption(widthOption),
      _heightOption(heightOption) {}

DAParameterDefinitionBase::~DAParameterDefinitionBase() = default;

}  // namespace OV4
