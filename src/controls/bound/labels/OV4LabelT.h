// OV4LabelT<T>: a TTF label bound to a state variable, for values of type T (float or std::string).
//
// The bound label (OV4BoundLabelT) over OV4Label; the bitmap-font family is OV4LabelBMT. GUI thread
// only.
#pragma once

#include <string>

#include "controls/bound/labels/OV4BoundLabelT.h"
#include "controls/bound/labels/OV4Label.h"

template <typename T>
using OV4LabelT = OV4BoundLabelT<OV4Label, T>;

extern template class OV4BoundLabelT<OV4Label, float>;
extern template class OV4BoundLabelT<OV4Label, std::string>;
