/*
 * Creates a bitmap-font label for text values and combines each value with the label's name by the
 * current debug mode.
 */
#include "controls/bound/labels/OV4LabelBMInfo.h"

#include "controls/bound/labels/DebugSwitches.h"
#include "controls/bound/labels/OV4LabelText.h"

OV4LabelBMInfo* OV4LabelBMInfo::create(char const* text, char const* fntFile, float,
                                       Tarnhollow::ControllerManager& manager,
                                       Tarnhollow::NetPath const& path, float width,
                                       fw::CCTextAlignment alignment, fw::CCPoint imageOffset) {
    OV4LabelBMInfo* label = new OV4LabelBMInfo(text ? text : "");
    const bool initialised = label->initWithString(text, fntFile, width, alignment, imageOffset);
    return finishCreate(label, initialised, Tarnhollow::SV_ASPECT_STRING, manager, path);
}

void OV4LabelBMInfo::updateControl(std::string const& value) {
    // Built before the label is touched, so a throw for an unknown mode keeps the old text; a mode
    // change shows only from the next value on.
    const std::string text =
        OV4LabelText::info(DebugSwitches::_debugMode, getName(), value, "OV4LabelBM unknown mode");
    fw::CCLabelBMFont::setString(text.c_str());
}
