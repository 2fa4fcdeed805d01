// Test support for the bound widgets: a running scene drawn by the recording renderer, a finger,
// tiny generated images and a bitmap font under the names the widgets load, and a controller
// manager whose connection to the unit never opens a socket but is driven through its I/O seam
// (received lines in, queued lines out; the offline connections of the bound-control tests).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/controls/ControlsTestSupport.h"
#include "tests/framework/controls/ControlsTestSupport.h"

namespace boundwidgettest {

using ctltest::failureOf;
using ctltest::Lines;

/// The images and the font the widgets load by name, each a distinct file (so a distinct texture).
struct Assets {
    static constexpr const char* buttonOn = "Common/ButtonOn.png";
    static constexpr const char* button = "Common/Button.png";
    static constexpr const char* buttonHighlighted = "Common/ButtonHighlighted.png";
    static constexpr const char* meterBackground = "Common/MeterBG.png";
    static constexpr const char* meterFill = "Common/MeterFill.png";
    static constexpr const char* peak = "Common/levelTop.png";
    static constexpr const char* sliderBackground = "Common/SliderBG.png";
    static constexpr const char* sliderProgress = "Common/SliderProgress.png";
    static constexpr const char* sliderKnob = "Common/SliderKnob.png";
    static constexpr const char* sliderKnobSelected = "Common/SliderKnobSelected.png";
    static constexpr const char* bigFont = "Fonts/HelMid24pt.fnt";
};

/// A running scene with a finger, the assets under a resource root of the test's own, and one unit
/// ("unit") on a manager of the test's own.
class WidgetTest : public fwtest::ControlsTest {
protected:
    WidgetTest() : manager(std::make_unique<Tarnhollow::ControllerManager>()) {
        manager->workCallback = [] {};
        manager->traceCallback = [this](std::string const& text) { traces.push_back(text); };
        units.installOn(*manager);
    }

    void SetUp() override {
        ControlsTest::SetUp();
        EXPECT_TRUE(OV4GuiControl::_allGuiControls.empty());
        fw::CCFileUtils::sharedFileUtils()->setResourceRootPath(dir.path());
        std::filesystem::create_directories(dir.file("Common"));
        std::filesystem::create_directories(dir.file("Fonts"));
        // Sizes that keep the arithmetic readable: a 100 x 10 track, a 20 x 20 knob, a 20 x 100 bar.
        png(Assets::buttonOn, 30, 30);
        png(Assets::button, 30, 30);
        png(Assets::buttonHighlighted, 30, 30);
        png(Assets::meterBackground, 20, 100);
        png(Assets::meterFill, 20, 100);
        png(Assets::peak, 20, 4);
        png(Assets::sliderBackground, 100, 10);
        png(Assets::sliderProgress, 100, 10);
        png(Assets::sliderKnob, 20, 20);
        png(Assets::sliderKnobSelected, 20, 20);
        font(Assets::bigFont);
    }
    void TearDown() override {
        ControlsTest::TearDown();  // frees the scene and the autoreleased widgets
        fw::CCFileUtils::purgeFileUtils();
        EXPECT_TRUE(OV4GuiControl::_allGuiControls.empty()) << "a widget outlived its test";
    }

    // --- Assets ---
    void png(const char* name, int width, int height) {
        fwtest::writePng(dir.file(name), width, height, fw::ccc4(255, 255, 255, 255));
    }
    /// A bitmap font whose page is a generated image; only its letters, digits and a few signs.
    void font(const char* name) {
        const std::string page = std::string(name) + ".png";
        png(page.c_str(), 64, 64);
        ctltest::writeBitmapFont(dir.file(name), page);
    }
    /// The texture a named image was loaded into.
    fw::CCTexture2D* texture(const char* name) {
        return fw::CCTextureCache::sharedTextureCache()->addImage(name);
    }

    // --- The unit ---
    Tarnhollow::NetPath path(std::string const& rest) const { return ctltest::pathOn("unit", rest); }
    ctltest::OfflineConsoleDevice* unit() const { return units.find("unit"); }
    /// Queues lines as the unit's reader would, then runs one frame's processing of the manager.
    void receive(Lines const& lines) {
        ASSERT_NE(unit(), nullptr) << "nothing was bound on the unit";
        ctltest::receive(*manager, *unit(), lines);
    }
    void receive(std::string const& line) { receive(Lines{line}); }
    /// Takes every line waiting to be written, without the LF.
    Lines sent() {
        Lines out = ctltest::drain(unit());
        for (std::string& line : out)
            if (!line.empty() && line.back() == '\n') line.pop_back();
        return out;
    }

    // --- Drawing ---
    /// The commands of the next frame drawn with the texture.
    std::vector<fw::RecordingRenderer::Command> drawnWith(fw::CCTexture2D* t) {
        step();
        std::vector<fw::RecordingRenderer::Command> out;
        for (const auto& c : renderer.commands())
            if (c.state.texture == t) out.push_back(c);
        return out;
    }
    /// The world rectangle covered by the vertices of commands; zero when none.
    static fw::CCRect extent(std::vector<fw::RecordingRenderer::Command> const& commands) {
        bool any = false;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (const auto& c : commands)
            for (const auto& v : c.vertices) {
                if (!any) x0 = x1 = v.x, y0 = y1 = v.y, any = true;
                x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
                y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
            }
        return fw::CCRect(x0, y0, x1 - x0, y1 - y0);
    }
    /// The alpha (0..255) the commands were drawn with; -1 when nothing was drawn.
    static int alpha(std::vector<fw::RecordingRenderer::Command> const& commands) {
        if (commands.empty() || commands.front().vertices.empty()) return -1;
        return int(commands.front().vertices.front().color.a * 255.f + 0.5f);
    }

    std::unique_ptr<Tarnhollow::ControllerManager> manager;
    ctltest::OfflineUnits units;
    Lines traces;
};

}  // namespace boundwidgettest
