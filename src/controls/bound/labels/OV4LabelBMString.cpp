/*
 * Creates a bitmap-font label for a text value and passes each reported value to the display
 * unchanged.
 */
#include "controls/bound/labels/OV4LabelBMString.h"

OV4LabelBMString* OV4LabelBMString::create(char const* text, char const* fntFile,
                                           Tarnhollow::ControllerManager& manager,
                                           Tarnhollow::NetPath const& path, float width,
                                           fw::CCTextAlignment alignment, fw::CCPoint imageOffset) {
    OV4LabelBMString* label = new OV4LabelBMString(text ? text : "");
    const bool initialised = label->initWithString(text, fntFile, width, alignment, imageOffset);
    return finishCreate(label, initialised, Tarnhollow::SV_ASPECT_STRING, manager, path);
}

void OV4LabelBMString::updateControl(std::string const& value) {
    // Qualified, because setString with a std::string would write to the state variable instead of
    // changing the display.
    fw::CCLabelBMFont::setString(value.c_str());
}
