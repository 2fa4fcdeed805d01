// A console connection that never opens a socket: tests push the unit's lines in and take the
// application's lines out through the connection's test seam.
#pragma once

#include <chrono>

#include "link/ControllerManager.h"
#include "link/NetPath.h"
#include "link/TarnhollowConsoleDevice.h"

namespace rz4test {

class OfflineConsoleDevice : public Tarnhollow::TarnhollowConsoleDevice {
public:
    OfflineConsoleDevice(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& node)
        : TarnhollowConsoleDevice(manager, node, "19272") {
        // These tests check what a frame applies, not how long it takes: a loaded machine must not
        // leave some of a test's few lines for a frame the test never runs.
        setFrameBudget(std::chrono::hours(1));
    }
    void start() override { resubscribeAll(); }
};

}  // namespace rz4test
