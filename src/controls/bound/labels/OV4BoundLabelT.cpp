/*
 * Gates a bound label by its enabled state: enabling changes only the opacity, and a write goes to
 * the adapter rather than to the text.
 */
#include "controls/bound/labels/OV4BoundLabelT.h"

#include "controls/binding/ControlSVT.h"
#include "controls/bound/labels/OV4LabelBMT.h"
#include "controls/bound/labels/OV4LabelT.h"

namespace {
const uint8_t kOpacityShown = 255;
const uint8_t kOpacityHidden = 0;
}  // namespace

template <typename Label, typename T>
OV4BoundLabelT<Label, T>::~OV4BoundLabelT() = default;

template <typename Label, typename T>
void OV4BoundLabelT<Label, T>::enableControl(bool enabled) {
    this->setOpacity(enabled ? kOpacityShown : kOpacityHidden);
}

template <typename Label, typename T>
void OV4BoundLabelT<Label, T>::setString(T value) {
    if (this->OV4GuiControl::isEnabled() && this->_typedAdapter) this->_typedAdapter->setValue(value, *this);
}

// The member bodies are visible only in this unit, so another label or value type needs its own
// line here to link.
template class OV4BoundLabelT<OV4Label, float>;
template class OV4BoundLabelT<OV4Label, std::string>;
template class OV4BoundLabelT<OV4LabelBM, float>;
template class OV4BoundLabelT<OV4LabelBM, std::string>;
