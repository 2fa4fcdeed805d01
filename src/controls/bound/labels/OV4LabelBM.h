// OV4LabelBM: a bitmap-font label that keeps a name taken from its initial text.
//
// The name is the part of the initial text after its last "/" or backslash; the info labels put
// it before the value. The base of the bitmap-font bound labels (OV4LabelBMT). Owned by the scene
// graph. GUI thread only.
#pragma once

#include <string>

#include "framework/model/nodes/CCLabelBMFont.h"

class OV4LabelBM : public fw::CCLabelBMFont {
public:
    explicit OV4LabelBM(std::string const& text);

    std::string const& getName() const { return _name; }

private:
    std::string _name;
};
