// Feeds arbitrary bytes to the preset file reader twice: from memory, and as a file through the name
// rewrite. Both must agree on what they accept; a refused file must stay as it was; what is accepted
// must write, read back and write again to the same bytes, and the rewritten file must hold them.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "core/streams/KivMemoryPropertyStream.h"
#include "formats/presets/OV4Temp/Scene.h"
#include "formats/presets/PresetFile.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

std::string const& workFolder() {
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "rz4fuzzpreset.XXXXXX").string();
        require(mkdtemp(pattern.data()) != nullptr);
        return pattern;
    }();
    static const bool cleanupRegistered = std::atexit([] {
                                              std::error_code ignored;
                                              fs::remove_all(workFolder(), ignored);
                                          }) == 0;
    (void)cleanupRegistered;
    return folder;
}

Bytes readAll(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The bytes of a file written from the text and scene, header included.
Bytes written(OV4::KivString const& firstText, OV4Temp::Scene const& scene) {
    OV4::KivMemoryPropertyStream out(PresetFile::headerProperties(), 64);
    PresetFile::writeBody(out, firstText, scene);
    return out.getBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    Bytes input(data, data + size);
    std::string oldPath = workFolder() + "/old";
    std::string newPath = workFolder() + "/new";
    {
        std::ofstream out(oldPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
    }

    bool fileAccepted = false;
    try {
        PresetFile::renamePreset(oldPath, "fuzz", newPath);
        fileAccepted = true;
    } catch (OV4::OV4Exception const&) {
    }

    OV4::KivString firstText;
    OV4Temp::Scene scene(OV4::KivString("test"), 1);
    bool memoryAccepted = false;
    try {
        OV4::KivMemoryPropertyStream in(data, static_cast<unsigned int>(size));
        PresetFile::readBody(in, firstText, scene);
        memoryAccepted = true;
    } catch (OV4::OV4Exception const&) {
    }
    require(fileAccepted == memoryAccepted);

    if (!memoryAccepted) {
        require(readAll(oldPath) == input);
        require(!fs::exists(newPath));
    } else {
        require(!fs::exists(oldPath));
        scene.name = OV4::KivString("fuzz");
        Bytes once = written(firstText, scene);
        require(readAll(newPath) == once);

        OV4::KivString firstTextAgain;
        OV4Temp::Scene sceneAgain(OV4::KivString(""), 0);
        OV4::KivMemoryPropertyStream in(once.data(), static_cast<unsigned int>(once.size()));
        PresetFile::readBody(in, firstTextAgain, sceneAgain);
        require(firstTextAgain == firstText);
        require(sceneAgain.name == scene.name && sceneAgain.number == scene.number);
        require(sceneAgain.size() == scene.size());
        require(written(firstTextAgain, sceneAgain) == once);
        fs::remove(newPath);
    }
    require(std::distance(fs::directory_iterator(workFolder()), fs::directory_iterator()) <= 1);
    return 0;
}
