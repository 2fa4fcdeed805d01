#include "formats/presets/PresetFile.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "core/streams/KivFileInputStream.h"
#include "core/streams/KivFileOutputStream.h"
#include "core/streams/KivStreamProperties.h"
#include "formats/presets/OV4Temp/PresetStorageConfiguration.h"
#include "formats/presets/OV4Temp/Scene.h"

namespace fs = std::filesystem;

namespace {

const OV4Temp::PresetStorageConfiguration presetStorage;

/// Creates an unused hidden file beside `path` and returns its name.
std::string createTemporaryBeside(std::string const& path) {
    fs::path target(path);
    std::string stem = (target.parent_path() / ("." + target.filename().string() + ".tmp")).string();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string candidate = stem + std::to_string(getpid()) + "." + std::to_string(attempt);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) break;
    }
    throw OV4::KivStreamWriteException();
}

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
    std::string temporary = createTemporaryBeside(newPath);
    try {
        OV4::KivFileOutputStream out(temporary.c_str(), headerProperties());
        writeBody(out, firstText, scene);
        out.close();
        fs::rename(temporary, newPath);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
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
