// OV4LabelString: a TTF label that shows the text aspect of a state variable unchanged.
//
// The panel loader makes it for bound "Label" elements without a bitmap font. Made autoreleased;
// the scene graph owns it. GUI thread only.
#pragma once

#include "controls/bound/labels/OV4LabelT.h"

class OV4LabelString : public OV4LabelT<std::string> {
public:
    explicit OV4LabelString(std::string const& text) : OV4LabelT<std::string>(text) {}

    /// A label showing `text` in the font at the size (no dimensions, centred, top-aligned), named
    /// from the text, autoreleased and bound; null (nothing bound) when the framework refuses it.
    static OV4LabelString* create(char const* text, char const* fontName, float fontSize,
                                  Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path);
    /// The same with an empty initial text.
    static OV4LabelString* create(char const* fontName, float fontSize,
                                  Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path);

    /// Shows the text.
    void updateControl(std::string const& value) override;
};
