#include "core/OV4Exception.h"

namespace OV4 {

void OV4Exception::addInfo(std::string const& info) {
    _message += "\n";
    _message += info;
}

KivStreamReadException::KivStreamReadException() : OV4Exception("Stream read error") {}
KivStreamReadException::KivStreamReadException(int offset)
    : OV4Exception("Stream read error at offset " + std::to_string(offset)) {}
KivStreamWriteException::KivStreamWriteException() : OV4Exception("Stream write error") {}
KivStreamVersionException::KivStreamVersionException() : OV4Exception("Incompatible stream version") {}
KivValueTypeException::KivValueTypeException() : OV4Exception("KivValue type missmatch") {}
UnknownTypeException::UnknownTypeException() : OV4Exception("Unknown Kivnet type") {}
ModelNotStartedException::ModelNotStartedException()
    : OV4Exception("Object model not started: its typed objects cannot be created yet") {}
SocketException::SocketException() : OV4Exception("Socket exception") {}

}  // namespace OV4
