#include "core/streams/ObjectOutputHandler.h"

#include "core/Diagnostics.h"

namespace OV4 {

void ObjectOutputHandler::handleText(ObjectOutputType type, unsigned int id, std::string const& text) {
    static const char* const prefixes[] = {"Object", "SV    ", "CC    ", "DSP   ",
                                           "XML : ", "Lua : ", "App : "};
    const unsigned int channel = static_cast<unsigned int>(type);
    if (channel > OBJECT_OUTPUT_APP) return;
    std::string line = prefixes[channel];
    if (channel <= OBJECT_OUTPUT_DSP) line += std::to_string(id) + " : ";
    diag::info(line + text);
}

}  // namespace OV4
