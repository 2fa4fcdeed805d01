// PresetFile: reads and writes a whole preset file (header, the unit's opaque first text, scene)
// and rewrites a file's scene name, which is all the application ever changes inside one.
//
// A file is a header property map {0: stream version 9, 1: string mode, 10: preset version}, the
// first text, then the scene. Files written here always say preset version 2 and string mode 2; the
// first text and the values are carried over unchanged. Stateless; GUI thread only.
#pragma once

#include <map>
#include <string>

#include "core/values/KivString.h"

namespace OV4 {
class KivStream;  // a stream positioned after the header
}
namespace OV4Temp {
class PresetStorageConfiguration;  // gives the preset version written
class Scene;                       // the scene read or written
}  // namespace OV4Temp

class PresetFile {
public:
    // --- Rewrite ---
    /// Gives the file at `oldPath` the scene name `newName` and places it at `newPath` (full paths;
    /// equal paths rewrite in place). Without a file at `oldPath` the new file holds an empty first
    /// text, the name, number 1 and no values. The new content is written to a temporary file beside
    /// `newPath`, closed and renamed over it; only then is a differing old path removed, so a failure
    /// leaves both files as they were. Throws the stream errors ("Incompatible stream version",
    /// "Stream read error", "Stream write error", "Unknown Kivnet type") or the file-system
    /// library's error.
    static void renamePreset(std::string oldPath, std::string newName, std::string newPath);

    // --- Header and body ---
    /// The one storage configuration, built at start-up.
    static OV4Temp::PresetStorageConfiguration const& presetConfiguration();
    /// The header properties a written file carries besides the stream version.
    static std::map<unsigned int, unsigned int> headerProperties();
    /// Reads what follows the header: the first text, then the scene.
    static void readBody(OV4::KivStream& in, OV4::KivString& firstText, OV4Temp::Scene& scene);
    /// Writes what follows the header: the first text, then the scene.
    static void writeBody(OV4::KivStream& out, OV4::KivString const& firstText, OV4Temp::Scene const& scene);
};
