#include "core/streams/KivMemoryPropertyStream.h"

namespace OV4 {

KivMemoryPropertyStream::KivMemoryPropertyStream(std::map<unsigned int, unsigned int> const& properties,
                                                 unsigned int capacity)
    : KivMemoryStream(capacity), _header(properties) {
    _header.serialize(*this);
}

KivMemoryPropertyStream::KivMemoryPropertyStream(unsigned char const* bytes, unsigned int count)
    : KivMemoryStream(count) {
    if (count > 0) _bytes.assign(bytes, bytes + count);
    _header.deserialize(*this);
}

unsigned int KivMemoryPropertyStream::getProperty(unsigned int id) const {
    unsigned int value = _header.getProperty(id);
    return value != KivStreamProperties::MISSING ? value : KivStream::getProperty(id);
}

}  // namespace OV4
