#include "controls/bound/labels/OV4ZRNFilterModeBMFloat.h"

#include "controls/bound/labels/OV4LabelText.h"

OV4ZRNFilterModeBMFloat* OV4ZRNFilterModeBMFloat::create(char const* text, char const* fntFile,
                                                         Tarnhollow::ControllerManager& manager,
                                                         Tarnhollow::NetPath const& path, float width,
                                                         fw::CCTextAlignment alignment,
                                                         fw::CCPoint imageOffset) {
    OV4ZRNFilterModeBMFloat* label = new OV4ZRNFilterModeBMFloat(text ? text : "");
    const bool initialised = label->initWithString(text, fntFile, width, alignment, imageOffset);
    return finishCreate(label, initialised, Tarnhollow::SV_ASPECT_UNITS, manager, path);
}

void OV4ZRNFilterModeBMFloat::updateControl(float const& value) {
    fw::CCLabelBMFont::setString(OV4LabelText::filterMode(_filterNumber, value).c_str());
}
