/*
 * Fills a new configuration with fixed default values.
 */
#include "formats/presets/OV4Temp/PresetStorageConfiguration.h"

#include "formats/presets/OV4Temp/RZ4Versioner.h"

namespace OV4Temp {

// Takes only the address of Versioner, so it need not be constructed yet; copies of a
// configuration point to the same object.
PresetStorageConfiguration::PresetStorageConfiguration()
    : currentPresetFolder("./currentpreset/"),
      presetFolder("./presets/"),
      factoryPresetFolder("./factorypresets/"),
      vdIds{OV4::NODE_MANAGER_VD_ID, MODEL_PRESET_VD_ID, PRESET_STORAGE_VD_ID},
      presetCount(100),
      presetVersion(RZ4_PRESET_VERSION),
      versioner(&Versioner) {}

}  // namespace OV4Temp
