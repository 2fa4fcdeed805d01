// OV4Temp::RZ4Versioner: the preset versioner of this unit. A scene of any other preset version
// than RZ4_PRESET_VERSION loses its values (name and number stay), since their meaning is unknown.
//
// One global instance, OV4Temp::Versioner, lives for the whole process; it holds no state.
#pragma once

#include "formats/presets/OV4Temp/PresetVersioner.h"

namespace OV4Temp {

class RZ4Versioner : public PresetVersioner {
public:
    bool upVersion(unsigned int version, Scene& scene) override;
};

/// The one versioner of the unit's preset storage.
extern RZ4Versioner Versioner;

}  // namespace OV4Temp
