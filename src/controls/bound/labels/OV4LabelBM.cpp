/*
 * Takes the name once, from the constructor's text, not from later texts.
 */
#include "controls/bound/labels/OV4LabelBM.h"

#include "controls/bound/labels/OV4LabelText.h"

OV4LabelBM::OV4LabelBM(std::string const& text) : _name(OV4LabelText::nameFromText(text)) {}
