// OV4Temp::PresetStorageConfiguration: the unit's preset storage layout. The application reads only
// its preset version, the one it stamps into the files it writes; the rest describes the unit's side.
//
// A plain value; the instance the rewrite uses is built once at start-up and only read afterwards.
#pragma once

#include <string>
#include <vector>

namespace OV4 {

/// Virtual device of the node manager.
inline constexpr unsigned char NODE_MANAGER_VD_ID = 0;

}  // namespace OV4

namespace OV4Temp {

class PresetVersioner;  // brings scenes of other preset versions up to date

/// The preset format version of this unit.
inline constexpr unsigned int RZ4_PRESET_VERSION = 2;
/// Virtual device of the model presets.
inline constexpr unsigned char MODEL_PRESET_VD_ID = 1;
/// Virtual device of the preset storage.
inline constexpr unsigned char PRESET_STORAGE_VD_ID = 2;

class PresetStorageConfiguration {
public:
    /// The unit's layout: three folders, virtual devices 0, 1, 2, 100 presets, version 2, Versioner.
    PresetStorageConfiguration();

    std::string currentPresetFolder;
    std::string presetFolder;
    std::string factoryPresetFolder;
    std::vector<unsigned char> vdIds;  ///< virtual devices whose values a preset holds
    int presetCount;
    unsigned int presetVersion;  ///< stamped into every preset file written
    PresetVersioner* versioner;  ///< not owned
};

}  // namespace OV4Temp
