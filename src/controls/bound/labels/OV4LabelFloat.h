// OV4LabelFloat: a TTF label that shows the value in units of a state variable with two decimals.
//
// Made autoreleased; the scene graph owns it. GUI thread only.
#pragma once

#include "controls/bound/labels/OV4LabelT.h"

class OV4LabelFloat : public OV4LabelT<float> {
public:
    explicit OV4LabelFloat(std::string const& text) : OV4LabelT<float>(text) {}

    /// A label showing `text` in the font at the size (no dimensions, centred, top-aligned), named
    /// from the text, autoreleased and bound; null (nothing bound) when the framework refuses it.
    static OV4LabelFloat* create(char const* text, char const* fontName, float fontSize,
                                 Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path);

    /// Shows the value as "%0.2f" (-3.14159 as "-3.14", 2 as "2.00").
    void updateControl(float const& value) override;
};
