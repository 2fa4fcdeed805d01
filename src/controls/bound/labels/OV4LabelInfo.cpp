/*
 * Creates a TTF label for text values and rebuilds its text from name, value and debug mode at
 * each report.
 */
#include "controls/bound/labels/OV4LabelInfo.h"

#include "controls/bound/labels/DebugSwitches.h"
#include "controls/bound/labels/OV4LabelText.h"

OV4LabelInfo* OV4LabelInfo::create(char const* text, char const* fontName, float fontSize,
                                   Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path) {
    OV4LabelInfo* label = new OV4LabelInfo(text ? text : "");
    const bool initialised =
        label->initWithString(text, fontName, fontSize, fw::CCSizeZero, fw::kCCTextAlignmentCenter,
                              fw::kCCVerticalTextAlignmentTop);
    return finishCreate(label, initialised, Tarnhollow::SV_ASPECT_STRING, manager, path);
}

void OV4LabelInfo::updateControl(std::string const& value) {
    // With the name "Gain" and the value "-3 dB", mode 2 gives "Gain: -3 dB" and mode 1 gives "-3
    // dB".
    const std::string text =
        OV4LabelText::info(DebugSwitches::_debugMode, getName(), value, "OV4Label unknown mode");
    fw::CCLabelTTF::setString(text.c_str());
}
