// OV4LabelBMString: a bitmap-font label that shows the text aspect of a state variable unchanged.
//
// The panel loader makes it for bound "Label" elements with a bitmap font. Made autoreleased; the
// scene graph owns it. GUI thread only.
#pragma once

#include "controls/bound/labels/OV4LabelBMT.h"

class OV4LabelBMString : public OV4LabelBMT<std::string> {
public:
    explicit OV4LabelBMString(std::string const& text) : OV4LabelBMT<std::string>(text) {}

    /// A label showing `text` in the bitmap font (width, alignment and image offset as the
    /// framework's), named from the text, autoreleased and bound; null (nothing bound) when the
    /// font cannot be loaded.
    static OV4LabelBMString* create(char const* text, char const* fntFile,
                                    Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                    float width, fw::CCTextAlignment alignment, fw::CCPoint imageOffset);

    /// Shows the text.
    void updateControl(std::string const& value) override;
};
