#include "ConfigValue.h"

#include <string>

#include "OV4Exception.h"

ConfigValue::ConfigValue(unsigned char value) : _type(OV4::KIV_UBYTE), _ubyte(value) {}

ConfigValue::ConfigValue(int value) : _type(OV4::KIV_LONG), _long(value) {}

template <>
unsigned char const& ConfigValue::get<unsigned char>() const {
    if (_type != OV4::KIV_UBYTE) throw OV4::KivValueTypeException();
    return _ubyte;
}

template <>
int const& ConfigValue::get<int>() const {
    if (_type != OV4::KIV_LONG) throw OV4::KivValueTypeException();
    return _long;
}

OV4::KivString ConfigValue::toString() const {
    return _type == OV4::KIV_UBYTE ? std::to_string(_ubyte) : std::to_string(_long);
}

bool ConfigValue::operator==(ConfigValue const& other) const {
    if (_type != other._type) return false;
    return _type == OV4::KIV_UBYTE ? _ubyte == other._ubyte : _long == other._long;
}
