/*
 * Creates a bitmap-font label for a value in units and turns each reported float into text;
 * finishCreate deletes the label if its initialisation failed.
 */
#include "controls/bound/labels/OV4LabelBMFloat.h"

#include "controls/bound/labels/OV4LabelText.h"

OV4LabelBMFloat* OV4LabelBMFloat::create(char const* text, char const* fntFile,
                                         Tarnhollow::ControllerManager& manager,
                                         Tarnhollow::NetPath const& path, float width,
                                         fw::CCTextAlignment alignment, fw::CCPoint imageOffset) {
    // A std::string cannot be built from null, so a null text is replaced for the name.
    OV4LabelBMFloat* label = new OV4LabelBMFloat(text ? text : "");
    const bool initialised = label->initWithString(text, fntFile, width, alignment, imageOffset);
    return finishCreate(label, initialised, Tarnhollow::SV_ASPECT_UNITS, manager, path);
}

void OV4LabelBMFloat::updateControl(float const& value) {
    fw::CCLabelBMFont::setString(OV4LabelText::number(value).c_str());
}
