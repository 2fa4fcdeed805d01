// OV4LabelInfo: a TTF label that shows the text aspect of a state variable by the info-label mode.
//
// Mode 2 (the start value, DebugSwitches::_debugMode) shows "name: value", 1 the value alone, 0
// nothing; the mode is read at each value. Made autoreleased; the scene graph owns it. GUI thread
// only.
#pragma once

#include "controls/bound/labels/OV4LabelString.h"

class OV4LabelInfo : public OV4LabelString {
public:
    explicit OV4LabelInfo(std::string const& text) : OV4LabelString(text) {}

    /// A label showing `text` in the font at the size (no dimensions, centred, top-aligned), named
    /// from the text, autoreleased and bound; null (nothing bound) when the framework refuses it.
    static OV4LabelInfo* create(char const* text, char const* fontName, float fontSize,
                                Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path);

    /// Shows the value by the mode; any other mode throws OV4::OV4Exception "OV4Label unknown mode"
    /// and leaves the text.
    void updateControl(std::string const& value) override;
};
