/*
 * Fixes the label's name at construction; later text changes leave it alone.
 */
#include "controls/bound/labels/OV4Label.h"

#include "controls/bound/labels/OV4LabelText.h"

OV4Label::OV4Label(std::string const& text) : _name(OV4LabelText::nameFromText(text)) {}
