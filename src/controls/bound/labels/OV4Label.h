// OV4Label: a TTF label that keeps a name taken from its initial text.
//
// The name is the part of the initial text after its last "/" or backslash; the info labels put
// it before the value. The base of the TTF bound labels (OV4LabelT). Owned by the scene graph.
// GUI thread only.
#pragma once

#include <string>

#include "framework/model/nodes/CCLabelTTF.h"

class OV4Label : public fw::CCLabelTTF {
public:
    explicit OV4Label(std::string const& text);

    std::string const& getName() const { return _name; }

private:
    std::string _name;
};
