#include "tools/fakeunit/PresetNames.h"

#include "core/streams/KivFileInputStream.h"
#include "formats/presets/OV4Temp/Scene.h"
#include "formats/presets/PresetFile.h"

namespace fakeunit {

std::string readPresetName(std::string const& file) {
    OV4::KivFileInputStream in(file.c_str());
    OV4::KivString firstText;
    OV4Temp::Scene scene(OV4::KivString(), 0);
    PresetFile::readBody(in, firstText, scene);
    return scene.name;
}

void writePreset(std::string const& file, std::string const& name) {
    // Renaming a file that does not exist makes a fresh preset of that name.
    PresetFile::renamePreset(file + ".none", name, file);
}

}  // namespace fakeunit
