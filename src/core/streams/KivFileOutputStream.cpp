#include "core/streams/KivFileOutputStream.h"

#include "core/Diagnostics.h"
#include "core/PeerText.h"

namespace OV4 {

KivFileOutputStream::KivFileOutputStream(char const* path,
                                         std::map<unsigned int, unsigned int> const& properties)
    : _header(properties) {
    _file.exceptions(std::ios::failbit | std::ios::badbit);
    try {
        _file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    } catch (std::ios_base::failure const& e) {
        // A data file's name comes from the unit or the store.
        diag::infof("Can't open file for output %s %s\n", PeerText::escaped(path).c_str(), e.what());
        throw KivStreamWriteException();
    }
    _header.serialize(*this);
}

KivFileOutputStream::~KivFileOutputStream() {
    if (!_file.is_open()) return;
    try {
        _file.close();
    } catch (...) {
        // Nothing may leave a destructor; close() is where a failure is reported.
    }
}

void KivFileOutputStream::read(void*, unsigned int) {
    throw KivStreamReadException();
}

void KivFileOutputStream::write(void const* buffer, unsigned int count) {
    try {
        _file.write(static_cast<char const*>(buffer), count);
    } catch (std::ios_base::failure const&) {
        throw KivStreamWriteException();
    }
    _writeCounter += count;
}

void KivFileOutputStream::flush() {
    try {
        _file.flush();
    } catch (std::ios_base::failure const&) {
        throw KivStreamWriteException();
    }
}

unsigned int KivFileOutputStream::getProperty(unsigned int id) const {
    unsigned int value = _header.getProperty(id);
    return value != KivStreamProperties::MISSING ? value : KivStream::getProperty(id);
}

void KivFileOutputStream::close() {
    if (!_file.is_open()) return;
    try {
        _file.close();
    } catch (std::ios_base::failure const& e) {
        diag::infof("Can't close file %s\n", e.what());
        throw KivStreamWriteException();
    }
}

}  // namespace OV4
