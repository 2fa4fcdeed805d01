#include "core/streams/ObjectOutputBuffer.h"

#include "core/streams/ObjectOutput.h"

namespace OV4 {

ObjectOutputBuffer::ObjectOutputBuffer(ObjectOutputType type, unsigned int id)
    : std::stringbuf(std::ios::in | std::ios::out), _type(type), _id(id) {}

int ObjectOutputBuffer::sync() {
    const std::string text = str();
    str(std::string());
    ObjectOutput::handleText(_type, _id, text);
    return 0;
}

}  // namespace OV4
