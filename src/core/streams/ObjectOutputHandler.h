// ObjectOutputHandler: receives every flushed piece of diagnostic text of the object model.
//
// The default handler writes each text behind its channel's prefix as an info line of the diagnostics
// sink (Diagnostics.h: standard output by default). A program that wants the traces elsewhere derives
// its own and points ObjectOutput::_handler at it.
#pragma once

#include <string>

namespace OV4 {

/// The diagnostic channels; the default handler prints the prefix given beside each.
enum ObjectOutputType : unsigned int {
    OBJECT_OUTPUT_OBJECT = 0,  ///< "Object" and the object id
    OBJECT_OUTPUT_SV = 1,      ///< "SV    " and the object id
    OBJECT_OUTPUT_CC = 2,      ///< "CC    " and the object id: coefficient calculation
    OBJECT_OUTPUT_DSP = 3,     ///< "DSP   " and the object id
    OBJECT_OUTPUT_XML = 4,     ///< "XML : "
    OBJECT_OUTPUT_LUA = 5,     ///< "Lua : "
    OBJECT_OUTPUT_APP = 6,     ///< "App : "
};

class ObjectOutputHandler {
public:
    virtual ~ObjectOutputHandler() = default;

    /// Default: for channels 0-3 the prefix, the id and " : "; for 4-6 the prefix alone; then the
    /// text, a line feed and a flush, all on standard output. Any other channel prints nothing.
    virtual void handleText(ObjectOutputType type, unsigned int id, std::string const& text);
};

}  // namespace OV4
