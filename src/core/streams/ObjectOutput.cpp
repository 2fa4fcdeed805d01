#include "core/streams/ObjectOutput.h"

namespace OV4 {

ObjectOutputHandler ObjectOutput::_defaultHandler;
ObjectOutputHandler* ObjectOutput::_handler = &ObjectOutput::_defaultHandler;

ObjectOutput::ObjectOutput(ObjectOutputType type, unsigned int id)
    : std::ostream(nullptr), _buffer(std::make_unique<ObjectOutputBuffer>(type, id)) {
    rdbuf(_buffer.get());
}

// The buffer goes without a sync, so unflushed text never reaches the handler.
ObjectOutput::~ObjectOutput() {
    rdbuf(nullptr);
}

void ObjectOutput::handleText(ObjectOutputType type, unsigned int id, std::string const& text) {
    _handler->handleText(type, id, text);
}

}  // namespace OV4
