// OV4LabelBMInfo: a bitmap-font label that shows the text aspect of a state variable by the
// info-label mode.
//
// Mode 2 (the start value, DebugSwitches::_debugMode) shows "name: value", 1 the value alone, 0
// nothing; the mode is read at each value. Made autoreleased; the scene graph owns it. GUI thread
// only.
#pragma once

#include "controls/bound/labels/OV4LabelBMString.h"

class OV4LabelBMInfo : public OV4LabelBMString {
public:
    explicit OV4LabelBMInfo(std::string const& text) : OV4LabelBMString(text) {}

    /// As OV4LabelBMString::create; the float after the font file is not used.
    static OV4LabelBMInfo* create(char const* text, char const* fntFile, float unused,
                                  Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                  float width, fw::CCTextAlignment alignment, fw::CCPoint imageOffset);

    /// Shows the value by the mode; any other mode throws OV4::OV4Exception "OV4LabelBM unknown
    /// mode" and leaves the text.
    void updateControl(std::string const& value) override;
};
