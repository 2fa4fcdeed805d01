/*
 * Turns a polled meter value into one visible image out of four. bind collects the images and
 * creates the binding, each report goes through show, and unbind stops the reports.
 */
#include "screens/ThresholdMeter.h"

#include <algorithm>

#include "controls/binding/OV4GuiSVUnits.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "shell/ControlLayer.h"

ThresholdMeter::ThresholdMeter() = default;

// Defined here, where OV4GuiSVUnits is a complete type, as the unique_ptr needs to delete it.
ThresholdMeter::~ThresholdMeter() = default;

void ThresholdMeter::bind(std::map<std::string, fw::CCNode*> const& components,
                          Tarnhollow::NetPath const& path) {
    // The order is the meter value itself: index 2 is the red image, shown for value 2.
    static char const* const ids[4] = {"ThresholdMeterGreen", "ThresholdMeterYellow", "ThresholdMeterRed",
                                       "ThresholdMeterOff"};
    for (size_t i = 0; i < sprites.size(); ++i) {
        auto found = components.find(ids[i]);
        sprites[i] =
            found == components.end() ? nullptr : dynamic_cast<fw::extension::CCScale9Sprite*>(found->second);
    }
    // Green first: the binding delivers a value the unit already holds while it is made, and a
    // polled meter reports only changes after that.
    show(0);
    control.reset(OV4GuiSVUnits<int>::create(
        *ControlLayer::getCtrlMgr(), path, [this](int v) { show(v); }, CT_METER_POLLED));
}

void ThresholdMeter::unbind() {
    control.reset();
}

void ThresholdMeter::show(int value) {
    // Out-of-range values take the nearest end: -5 shows image 0 and 7 shows image 3.
    const int shown = std::min(std::max(value, 0), 3);
    for (size_t i = 0; i < sprites.size(); ++i)
        if (sprites[i]) sprites[i]->setVisible(int(i) == shown);
}
