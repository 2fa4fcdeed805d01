#include "core/streams/KivStreamProperties.h"

#include "core/streams/KivStream.h"

namespace OV4 {

KivStreamProperties::KivStreamProperties(std::map<unsigned int, unsigned int> const& properties)
    : _properties(properties) {}

void KivStreamProperties::serialize(KivStream& out) {
    _properties[PROPERTY_VERSION_ID] = CURRENT_VERSION;
    out.writeKivULong(1);
    serializeMap(out, _properties);
}

void KivStreamProperties::deserialize(KivStream& in) {
    if (in.readKivULong() != 0) {
        std::map<unsigned int, unsigned int> properties;
        deserializeMap(in, properties);
        _properties.swap(properties);
    }
    auto version = _properties.find(PROPERTY_VERSION_ID);
    if (version == _properties.end() || version->second > CURRENT_VERSION) throw KivStreamVersionException();
}

unsigned int KivStreamProperties::getProperty(unsigned int id) const {
    auto found = _properties.find(id);
    return found == _properties.end() ? MISSING : found->second;
}

}  // namespace OV4
