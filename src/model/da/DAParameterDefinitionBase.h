// DAParameterDefinitionBase: one parameter of a device-abstraction type, the pattern from which every
// device abstraction of the type gets its own parameter. Concrete definitions (supplied with the
// concrete types) know the value type, range and default and make the parameter. Owned by its
// DeviceAbstractionInterface; one thread at a time.
#pragma once

#include "core/values/KivString.h"

namespace OV4 {

class DAParameterBase;  // the parameter a definition makes

class DAParameterDefinitionBase {
public:
    /// Stores the fields as given; a width or height of 0 becomes 1 only in the parameter made.
    DAParameterDefinitionBase(unsigned int id, KivString const& name, unsigned int flags, unsigned int width,
                              unsigned int height, KivString const& widthOption,
                              KivString const& heightOption);
    virtual ~DAParameterDefinitionBase();
    DAParameterDefinitionBase(DAParameterDefinitionBase const&) = delete;
    DAParameterDefinitionBase& operator=(DAParameterDefinitionBase const&) = delete;

    /// A new parameter with this definition's id, name, flags, shape and options; the caller owns it.
    virtual DAParameterBase* createParameter() = 0;

    unsigned int getId() const { return _id; }
    KivString getName() const { return _name; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    KivString getWidthOption() const { return _widthOption; }
    KivString getHeightOption() const { return _heightOption; }
    unsigned int getFlags() const { return _flags; }

private:
    KivString _name;
    unsigned int _id;
    unsigned int _width;
    unsigned int _height;
    unsigned int _flags;
    KivString _widthOption;
    KivString _heightOption;
};

}  // namespace OV4
