#include "core/streams/KivFileInputStream.h"

#include <limits>

#include "core/Diagnostics.h"
#include "core/PeerText.h"

namespace OV4 {

KivFileInputStream::KivFileInputStream(char const* path) {
    _file.exceptions(std::ios::failbit | std::ios::badbit);
    try {
        _file.open(path, std::ios::in | std::ios::binary);
    } catch (std::ios_base::failure const& e) {
        // A data file's name comes from the unit or the store.
        diag::infof("Can't open file for input %s %s\n", PeerText::escaped(path).c_str(), e.what());
        throw KivStreamReadException();
    }
    try {
        _file.seekg(0, std::ios::end);
        _size = static_cast<unsigned long long>(_file.tellg());
        _file.seekg(0, std::ios::beg);
    } catch (std::ios_base::failure const&) {
        // Not seekable (a pipe): lengths cannot be checked up front; reads still fail at the end.
        _file.clear();
        _size = std::numeric_limits<unsigned long long>::max();
    }
    _header.deserialize(*this);
}

void KivFileInputStream::read(void* buffer, unsigned int count) {
    try {
        _file.read(static_cast<char*>(buffer), count);
    } catch (std::ios_base::failure const&) {
        throw KivStreamReadException();
    }
    _consumed += count;
    _readCounter += count;
}

void KivFileInputStream::write(void const*, unsigned int) {
    throw KivStreamWriteException();
}

unsigned int KivFileInputStream::getProperty(unsigned int id) const {
    unsigned int value = _header.getProperty(id);
    return value != KivStreamProperties::MISSING ? value : KivStream::getProperty(id);
}

void KivFileInputStream::checkReadable(unsigned long long count) {
    if (_consumed > _size || count > _size - _consumed) throw KivStreamReadException();
}

}  // namespace OV4
