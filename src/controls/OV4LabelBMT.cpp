/*
 * Shows or hides the label through its opacity alone and passes writes on to the bound adapter,
 * leaving the shown text as it is.
 */
#include "OV4LabelBMT.h"

#include "ControlSVT.h"

namespace {
const uint8_t kOpacityShown = 255;
const uint8_t kOpacityHidden = 0;
}  // namespace

template <typename T>
OV4LabelBMT<T>::~OV4LabelBMT() = default;

template <typename T>
void OV4LabelBMT<T>::enableControl(bool enabled) {
    setOpacity(enabled ? kOpacityShown : kOpacityHidden);
}

template <typename T>
void OV4LabelBMT<T>::setString(T value) {
    // A write while disabled or unbound is dropped without an error.
    if (this->OV4GuiControl::isEnabled() && this->_typedAdapter) this->_typedAdapter->setValue(value, *this);
}

template class OV4LabelBMT<float>;
template class OV4LabelBMT<std::string>;
