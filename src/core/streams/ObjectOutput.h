// ObjectOutput: a diagnostic output stream of one channel and object id.
//
// Written to like any std::ostream; each flush (std::flush, std::endl) hands the text written since the
// last flush to the process-wide handler. Text never flushed is dropped with the stream. One thread at
// a time per stream.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "core/streams/ObjectOutputBuffer.h"
#include "core/streams/ObjectOutputHandler.h"

namespace OV4 {

class ObjectOutput : public std::ostream {
public:
    ObjectOutput(ObjectOutputType type, unsigned int id);
    ~ObjectOutput() override;
    ObjectOutput(ObjectOutput const&) = delete;
    ObjectOutput& operator=(ObjectOutput const&) = delete;

    /// Passes the three arguments to the handler in use.
    static void handleText(ObjectOutputType type, unsigned int id, std::string const& text);

    /// The handler that prints on standard output.
    static ObjectOutputHandler _defaultHandler;
    /// The handler in use, at first _defaultHandler. A program may point it at its own handler, which
    /// must outlive every ObjectOutput.
    static ObjectOutputHandler* _handler;

private:
    std::unique_ptr<ObjectOutputBuffer> _buffer;
};

}  // namespace OV4
