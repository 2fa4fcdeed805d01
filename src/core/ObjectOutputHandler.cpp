#include "ObjectOutputHandler.h"

#include <iostream>

namespace OV4 {

void ObjectOutputHandler::handleText(ObjectOutputType type, unsigned int id, std::string const& text) {
    static const char* const prefixes[] = {"Object", "SV    ", "CC    ", "DSP   ",
                                           "XML : ", "Lua : ", "App : "};
    const unsigned int channel = static_cast<unsigned int>(type);
    if (channel > OBJECT_OUTPUT_APP) return;
    std::cout << prefixes[channel];
    if (channel <= OBJECT_OUTPUT_DSP) std::cout << id << " : ";
    std::cout << text << '\n' << std::flush;
}

}  // namespace OV4
