// Test support for the device link: a connection driven through its I/O seam, with no network.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/values/KivValue.h"
#include "link/ControllerManager.h"
#include "link/GuiSV.h"
#include "link/GuiSVCallback.h"
#include "link/NetPath.h"
#include "link/TarnhollowConsoleDevice.h"
#include "link/TarnhollowConsoleGuiSV.h"
#include "tests/support/OfflineConsoleDevice.h"

namespace linktest {

using namespace Tarnhollow;
using OV4::KivString;
using OV4::KivValue;
using Lines = std::vector<std::string>;

/// The gain the mirror tests watch: its path, and the same quoted the way lines open it (the suffix
/// and the closing quote follow).
inline const std::string P = R"(\\Preset\Zrn\SV\Gain)";
inline const std::string Q = "\"\\\\Preset\\Zrn\\SV\\Gain";

/// A connection that never opens a socket: started, it only subscribes its mirrors.
using rz4test::OfflineConsoleDevice;

/// A mirror's path without node, as the unit names it.
inline NetPath path(const std::string& text) {
    NetPath p;
    p.parse(text, NetPath::NP_CONSOLE, false);
    return p;
}

/// One manager with one connection that the test owns, so it can drop it.
class Link : public ::testing::Test {
protected:
    Link() {
        manager.workCallback = [] {};
        manager.traceCallback = [this](std::string const& text) { traces.push_back(text); };
        NetPath node;
        node.setNode("127.0.0.1");
        device = std::make_shared<OfflineConsoleDevice>(manager, node);
        device->setClock([this] { return clockNow += tickPerRead; });
    }

    std::shared_ptr<TarnhollowConsoleGuiSV> sv(const std::string& text, uint32_t flags = 0,
                                               int raw = GuiSV::kKeepRawDataType) {
        auto generic = device->getSV(device, path(text), flags, raw);
        return std::static_pointer_cast<TarnhollowConsoleGuiSV>(generic);
    }

    /// Feeds lines as the input thread would, then runs one frame's dispatch.
    void receive(const Lines& lines) {
        for (const auto& l : lines) device->pushReceivedLine(l + "\n");
        process();
    }
    void receive(const std::string& line) { receive(Lines{line}); }
    void process() {
        std::lock_guard<std::recursive_mutex> lock(manager.getMutex());
        device->process();
    }

    /// Takes every line waiting to be written.
    Lines sent() {
        Lines out;
        KivString line;
        while (device && device->popOutputLine(line)) out.push_back(line);
        return out;
    }

    ControllerManager manager;
    std::shared_ptr<TarnhollowConsoleDevice> device;
    Lines traces;
    /// The connection's clock stands still unless a test makes each reading advance it, so one
    /// frame applies every line unless the test lets its budget run out.
    TarnhollowConsoleDevice::Clock::time_point clockNow{};
    std::chrono::microseconds tickPerRead{0};
};

/// Records (aspect reported) for each call; optionally runs an action inside the callback.
struct Recorder {
    std::vector<int> calls;
    std::function<void(GuiSV&, SV_ASPECT_TYPE)> action;
    GuiSV::Callback callback = [this](GuiSV& sv, SV_ASPECT_TYPE a) {
        calls.push_back(a);
        if (action) action(sv, a);
    };
};

}  // namespace linktest
