// ControllerManagerDiscovery: the interface of a way of finding units, registered with and owned by
// the ControllerManager, which starts, stops and processes it on the GUI thread.
#pragma once

#include "core/values/KivString.h"

namespace Tarnhollow {

class ControllerManagerDiscovery {
public:
    virtual ~ControllerManagerDiscovery() = default;
    /// Starts looking for units from `localAddress` (dotted IPv4 text; empty means any). Never throws.
    virtual void start(OV4::KivString const& localAddress) = 0;
    /// Stops looking and reports every unit it knew as gone. Never called from the discovery's thread.
    virtual void stop() = 0;
    /// GUI thread, under the manager's mutex: reports units heard and units gone to the manager.
    virtual void process() = 0;
};

}  // namespace Tarnhollow
