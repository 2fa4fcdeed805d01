// OV4LabelBMT<T>: a bitmap-font label bound to a state variable, for values of type T (float or
// std::string).
//
// The bound label (OV4BoundLabelT) over OV4LabelBM; the TTF family is OV4LabelT. GUI thread only.
#pragma once

#include <string>

#include "controls/bound/labels/OV4BoundLabelT.h"
#include "controls/bound/labels/OV4LabelBM.h"

template <typename T>
using OV4LabelBMT = OV4BoundLabelT<OV4LabelBM, T>;

extern template class OV4BoundLabelT<OV4LabelBM, float>;
extern template class OV4BoundLabelT<OV4LabelBM, std::string>;
