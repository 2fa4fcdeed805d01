/*
 * Creates a TTF label for a text value, with or without an initial text, and shows each reported
 * value as it is.
 */
#include "controls/bound/labels/OV4LabelString.h"

OV4LabelString* OV4LabelString::create(char const* text, char const* fontName, float fontSize,
                                       Tarnhollow::ControllerManager& manager,
                                       Tarnhollow::NetPath const& path) {
    OV4LabelString* label = new OV4LabelString(text ? text : "");
    const bool initialised =
        label->initWithString(text, fontName, fontSize, fw::CCSizeZero, fw::kCCTextAlignmentCenter,
                              fw::kCCVerticalTextAlignmentTop);
    // Binding happens in here, after the initialiser, so a first value finds a label that can
    // already show it.
    return finishCreate(label, initialised, Tarnhollow::SV_ASPECT_STRING, manager, path);
}

OV4LabelString* OV4LabelString::create(char const* fontName, float fontSize,
                                       Tarnhollow::ControllerManager& manager,
                                       Tarnhollow::NetPath const& path) {
    // Goes through the full overload, so binding and the null result on failure are the same for
    // both forms.
    return create("", fontName, fontSize, manager, path);
}

void OV4LabelString::updateControl(std::string const& value) {
    fw::CCLabelTTF::setString(value.c_str());
}
