// Test support for the bound controls: a controller manager whose connections never open a socket,
// driven through the connection's I/O seam (received lines in, queued lines out), and probe
// controls that record what reaches them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "controls/binding/OV4GuiControl.h"
#include "controls/binding/OV4GuiControlT.h"
#include "core/OV4Exception.h"
#include "framework/model/nodes/CCNodeRGBA.h"
#include "framework/model/runtime/CCDirector.h"
#include "link/ControllerManager.h"
#include "link/GuiSV.h"
#include "link/NetPath.h"
#include "link/TarnhollowConsoleDevice.h"
#include "tests/support/OfflineConsoleDevice.h"

namespace ctltest {

using Lines = std::vector<std::string>;

/// A connection that never opens a socket: started, it only subscribes its mirrors.
using rz4test::OfflineConsoleDevice;

/// Makes offline connections for a manager and keeps them, so a test can feed and drain them.
struct OfflineUnits {
    std::vector<std::shared_ptr<OfflineConsoleDevice>> made;

    void installOn(Tarnhollow::ControllerManager& manager) {
        manager.setConnectionFactory(
            [this](Tarnhollow::ControllerManager& m, Tarnhollow::NetPath const& key) {
                auto device = std::make_shared<OfflineConsoleDevice>(m, key);
                made.push_back(device);
                return device;
            });
    }
    /// The connection to `node`; null when none was made.
    OfflineConsoleDevice* find(std::string const& node) const {
        for (const auto& d : made)
            if (d->getHost() == node) return d.get();
        return nullptr;
    }
};

/// Queues lines as the unit's reader would, then runs one frame's processing of the manager.
inline void receive(Tarnhollow::ControllerManager& manager, OfflineConsoleDevice& device,
                    Lines const& lines) {
    for (const auto& line : lines) device.pushReceivedLine(line + "\n");
    manager.process();
}

/// Takes every line waiting to be written.
inline Lines drain(OfflineConsoleDevice* device) {
    Lines out;
    OV4::KivString line;
    while (device && device->popOutputLine(line)) out.push_back(line);
    return out;
}

/// The path of a state variable on `node`, from its node-less text form.
inline Tarnhollow::NetPath pathOn(std::string const& node, std::string const& rest) {
    Tarnhollow::NetPath p;
    p.parse("\\\\" + node + rest, Tarnhollow::NetPath::NP_CONSOLE, true);
    return p;
}

/// The text of the OV4::OV4Exception that `f` throws; "(none)" when it throws nothing.
template <typename F>
std::string failureOf(F f) {
    try {
        f();
    } catch (OV4::OV4Exception const& e) {
        return e.what();
    }
    return "(none)";
}

/// Writes a bitmap font to `fontFile` whose page `pageFile` (an image of 64 x 64, written by the
/// caller) sits beside it: letters, digits and a few signs, 7 points apart.
inline void writeBitmapFont(std::string const& fontFile, std::string const& pageFile) {
    std::ofstream out(fontFile);
    out << "info face=\"Test\" size=10\ncommon lineHeight=12 base=10 scaleW=64 scaleH=64 pages=1\n"
        << "page id=0 file=\"" << std::filesystem::path(pageFile).filename().string() << "\"\n";
    const std::string glyphs = " .:-ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (char c : glyphs)
        out << "char id=" << int(c) << " x=0 y=0 width=6 height=10 xoffset=0 yoffset=0 xadvance=7 page=0\n";
}

/// The registry must be empty between tests: a control left in it would be a leak or a dangling entry.
inline void expectNoControlsLeft() {
    EXPECT_TRUE(OV4GuiControl::_allGuiControls.empty()) << OV4GuiControl::_allGuiControls.size() << " left";
}

/// One unit, "unit", on a manager of the test's own.
class UnitTest : public ::testing::Test {
protected:
    UnitTest() : manager(std::make_unique<Tarnhollow::ControllerManager>()) {
        manager->workCallback = [] {};
        manager->traceCallback = [this](std::string const& text) { traces.push_back(text); };
        units.installOn(*manager);
    }
    void SetUp() override { expectNoControlsLeft(); }
    void TearDown() override {
        fw::CCDirector::purgeSharedDirector();  // frees the autoreleased nodes
        expectNoControlsLeft();
    }

    Tarnhollow::NetPath path(std::string const& rest) const { return pathOn("unit", rest); }
    OfflineConsoleDevice* device() const { return units.find("unit"); }
    void receive(Lines const& lines) {
        ASSERT_NE(device(), nullptr) << "nothing was bound on the unit";
        ctltest::receive(*manager, *device(), lines);
    }
    void receive(std::string const& line) { receive(Lines{line}); }
    Lines sent() { return drain(device()); }

    std::unique_ptr<Tarnhollow::ControllerManager> manager;
    OfflineUnits units;
    Lines traces;
};

/// A bound control that shows nothing and records every call that reaches it, in order.
template <typename T>
class Probe : public OV4GuiControlT<T> {
public:
    void updateControl(T const& value) override { log.push_back("value " + text(value)); }
    void onSVChangeEnabled(bool enabled) override {
        log.push_back(enabled ? "enabled" : "disabled");
        OV4GuiControl::onSVChangeEnabled(enabled);
    }
    void onSVChangeExists(bool exists) override {
        log.push_back(exists ? "exists" : "absent");
        OV4GuiControl::onSVChangeExists(exists);
    }
    /// The values shown, in order.
    std::vector<std::string> values() const {
        std::vector<std::string> out;
        for (const auto& entry : log)
            if (entry.rfind("value ", 0) == 0) out.push_back(entry.substr(6));
        return out;
    }

    std::vector<std::string> log;

private:
    static std::string text(std::string const& v) { return v; }
    static std::string text(float v) {
        std::ostringstream out;
        out << v;
        return out.str();
    }
};

/// A bound control that is also a colour-and-opacity node, as the real widgets are.
class FadingProbe : public fw::CCNodeRGBA, public OV4GuiControlT<float> {
public:
    static FadingProbe* create() {
        auto* p = new FadingProbe();
        p->init();
        p->autorelease();
        return p;
    }
    void updateControl(float const& value) override { shown.push_back(value); }
    std::vector<float> shown;
};

}  // namespace ctltest
