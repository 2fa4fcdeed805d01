#include "formats/presets/PresetFile.h"

#include <filesystem>

#include "core/streams/KivFileInputStream.h"
#include "core/streams/KivFileOutputStream.h"
#include "core/streams/KivStreamProperties.h"
#include "formats/presets/OV4Temp/PresetStorageConfiguration.h"
#include "formats/presets/OV4Temp/Scene.h"
#include "framework/io/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

const OV4Temp::PresetStorageConfiguration presetStorage;

// A document like any other the user saves; the data folder above it (0700) keeps others out.
constexpr mode_t kPresetMode = 0644;

}  // namespace

// --- Rewrite ---

void PresetFile::renamePreset(std::string oldPath, std::string newName, std::string newPath) {
    OV4::KivString firstText;
    OV4Temp::Scene scene(OV4::KivString("test"), 1);
    if (fs::exists(fs::symlink_status(oldPath))) {
        OV4::KivFileInputStream in(oldPath.c_str());
        readBody(in, firstText, scene);
    }
    scene.name = OV4::KivString(newName);

    // The old file stays whole until the new one is complete: a full disk or a size limit must not
    // cost the user the preset.
    fw::AtomicFile file(newPath, kPresetMode);
    if (!file.ok()) throw OV4::KivStreamWriteException();
    {
        OV4::KivFileOutputStream out(file.temporaryPath().c_str(), headerProperties());
        writeBody(out, firstText, scene);
        out.close();
    }
    if (!file.commit()) throw OV4::KivStreamWriteException();
    if (oldPath != newPath) fs::remove(oldPath);
}

// --- Header and body ---

OV4Temp::PresetStorageConfiguration const& PresetFile::presetConfiguration() {
    return presetStorage;
}

std::map<unsigned int, unsigned int> PresetFile::headerProperties() {
    return {{OV4Temp::PROPERTY_PRESET_VERSION_ID, presetConfiguration().presetVersion},
            {OV4::PROPERTY_TYPE_ID, 2}};
}

void PresetFile::readBody(OV4::KivStream& in, OV4::KivString& firstText, OV4Temp::Scene& scene) {
    in.readKivString(firstText);
    scene.deserialize(in);
}

void PresetFile::writeBody(OV4::KivStream& out, OV4::KivString const& firstText,
                           OV4Temp::Scene const& scene) {
    out.writeKivString(firstText);
    scene.serialize(out);
}
