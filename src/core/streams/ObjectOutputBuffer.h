// ObjectOutputBuffer: the stream buffer of an ObjectOutput; each sync hands the buffered text to the
// process-wide handler with the buffer's channel and id, then empties the buffer.
#pragma once

#include <sstream>

#include "core/streams/ObjectOutputHandler.h"

namespace OV4 {

class ObjectOutputBuffer : public std::stringbuf {
public:
    ObjectOutputBuffer(ObjectOutputType type, unsigned int id);

protected:
    /// Hands over everything written since the last hand-over (empty text included); returns 0.
    int sync() override;

private:
    ObjectOutputType _type;
    unsigned int _id;
};

}  // namespace OV4
