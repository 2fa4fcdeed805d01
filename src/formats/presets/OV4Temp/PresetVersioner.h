// OV4Temp::PresetVersioner: brings a scene read with an older or newer preset version up to the
// version of this unit.
//
// An interface that is never deleted through; its one implementation is RZ4Versioner.
#pragma once

namespace OV4Temp {

class Scene;  // the scene to bring up to date

class PresetVersioner {
public:
    /// True when the scene, read with preset version `version`, was changed.
    virtual bool upVersion(unsigned int version, Scene& scene) = 0;

protected:
    ~PresetVersioner() = default;
};

}  // namespace OV4Temp
