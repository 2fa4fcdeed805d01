// OV4LabelBMFloat: a bitmap-font label that shows the value in units of a state variable with two
// decimals.
//
// Made autoreleased; the scene graph owns it. GUI thread only.
#pragma once

#include "controls/bound/labels/OV4LabelBMT.h"

class OV4LabelBMFloat : public OV4LabelBMT<float> {
public:
    explicit OV4LabelBMFloat(std::string const& text) : OV4LabelBMT<float>(text) {}

    /// A label showing `text` in the bitmap font (width, alignment and image offset as the
    /// framework's), named from the text, autoreleased and bound; null (nothing bound) when the
    /// font cannot be loaded.
    static OV4LabelBMFloat* create(char const* text, char const* fntFile,
                                   Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                   float width, fw::CCTextAlignment alignment, fw::CCPoint imageOffset);

    /// Shows the value as "%0.2f".
    void updateControl(float const& value) override;
};
