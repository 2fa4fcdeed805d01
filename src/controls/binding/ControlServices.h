// ControlServices: the application's one controller manager and the record of the connected unit.
//
// Both live here, below the screens, so that bound controls, the one-shot setter and the panel
// loader reach them without depending on the shell; the shell's screen base and the bound layer
// forward to these. GUI thread only.
#pragma once

#include "controls/table/DeviceDefinition.h"

namespace Tarnhollow {
class ControllerManager;  // owner of the device link
}

class ControlServices {
public:
    /// The one manager, made on first use with its own recursive mutex and never destroyed.
    static Tarnhollow::ControllerManager* getCtrlMgr();

    /// The unit the application is connected to; empty until a connection stores one. Its address is
    /// the node of every state-variable path the interface builds.
    static DeviceDefinition _deviceDefinition;
    /// The FTP port of the connected unit, for presets, firmware uploads and data files: 21 unless
    /// the executable is told otherwise (a test bench serving the unit's files elsewhere).
    static unsigned int unitFtpPort;
};
