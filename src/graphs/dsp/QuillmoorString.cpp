/*
 * Raises an exception from the constructor, so no String object ever comes into being.
 */
#include "graphs/dsp/QuillmoorString.h"

#include "core/OV4Exception.h"

namespace Quillmoor {

String::String(char const* /*text*/) {
    throw OV4::OV4Exception("Dummy Quillmoor code called");
}

}  // namespace Quillmoor
