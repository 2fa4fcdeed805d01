#include "controls/bound/OV4Label.h"

#include "controls/bound/OV4LabelText.h"

OV4Label::OV4Label(std::string const& text) : _name(OV4LabelText::nameFromText(text)) {}
