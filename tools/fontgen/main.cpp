// rz4_fontgen: writes an AngelCode text bitmap font (NAME.fnt and its page NAME.png) from a TTF.
//
//   rz4_fontgen --ttf FILE --size PIXELS --out DIR --name NAME
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "tools/fontgen/FontAtlas.h"
#include "tools/fontgen/PngWriter.h"

namespace {

// Returns 2 so that main can pass on a wrong command line as an exit status distinct from 1, a
// failed run.
int usage() {
    std::cerr << "usage: rz4_fontgen --ttf FILE --size PIXELS --out DIR --name NAME\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string ttf, out, name;
    int size = 0;
    // Takes options as key and value pairs in any order; a repeated option keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--ttf")
            ttf = value;
        else if (key == "--size")
            size = std::atoi(value.c_str());
        else if (key == "--out")
            out = value;
        else if (key == "--name")
            name = value;
        else
            return usage();
    }
    // The program name plus whole pairs makes argc odd, for example 9 with all four options, so an
    // even count means an option without its value. Text that is not a number leaves size at 0 and
    // ends here too.
    if (argc % 2 == 0 || ttf.empty() || out.empty() || name.empty() || size <= 0) return usage();

    try {
        const fontgen::FontAtlas atlas(ttf, size, fontgen::defaultCharacterSet());
        // The .fnt file names its page without the directory, so the two files can be moved
        // together.
        const std::string pageFile = name + ".png";
        fontgen::writeRgbaPng(out + "/" + pageFile, atlas.pageWidth(), atlas.pageHeight(), atlas.pageRgba());
        std::ofstream fnt(out + "/" + name + ".fnt", std::ios::binary | std::ios::trunc);
        fnt << atlas.fntText(pageFile);
        // A failed open leaves the stream in an error state that flush also reports, so this one
        // test covers opening and writing.
        if (!fnt.flush()) throw std::runtime_error("cannot write " + out + "/" + name + ".fnt");
    } catch (const std::exception& e) {
        std::cerr << "rz4_fontgen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
