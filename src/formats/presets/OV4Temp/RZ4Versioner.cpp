/*
 * Discards the values of a scene whose preset version is not the current one; older and newer
 * versions are treated alike.
 */
#include "formats/presets/OV4Temp/RZ4Versioner.h"

#include "formats/presets/OV4Temp/PresetStorageConfiguration.h"
#include "formats/presets/OV4Temp/Scene.h"

namespace OV4Temp {

RZ4Versioner Versioner;

bool RZ4Versioner::upVersion(unsigned int version, Scene& scene) {
    if (version == RZ4_PRESET_VERSION) return false;
    scene.removeAll();
    return true;
}

}  // namespace OV4Temp
