/*
 * Creates a TTF label for a value in units and formats each reported float for display.
 */
#include "controls/bound/labels/OV4LabelFloat.h"

#include "controls/bound/labels/OV4LabelText.h"

OV4LabelFloat* OV4LabelFloat::create(char const* text, char const* fontName, float fontSize,
                                     Tarnhollow::ControllerManager& manager,
                                     Tarnhollow::NetPath const& path) {
    OV4LabelFloat* label = new OV4LabelFloat(text ? text : "");
    const bool initialised =
        label->initWithString(text, fontName, fontSize, fw::CCSizeZero, fw::kCCTextAlignmentCenter,
                              fw::kCCVerticalTextAlignmentTop);
    return finishCreate(label, initialised, Tarnhollow::SV_ASPECT_UNITS, manager, path);
}

void OV4LabelFloat::updateControl(float const& value) {
    // Names the framework's setter because setString(float) writes to the state variable; a value
    // of 0.5 is shown as "0.50".
    fw::CCLabelTTF::setString(OV4LabelText::number(value).c_str());
}
