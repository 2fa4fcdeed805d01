/*
 * Switches the label between opaque and fully transparent, and hands a new value to the adapter
 * instead of drawing it.
 */
#include "OV4LabelT.h"

#include "ControlSVT.h"

namespace {
const uint8_t kOpacityShown = 255;
const uint8_t kOpacityHidden = 0;
}  // namespace

template <typename T>
OV4LabelT<T>::~OV4LabelT() = default;

template <typename T>
void OV4LabelT<T>::enableControl(bool enabled) {
    setOpacity(enabled ? kOpacityShown : kOpacityHidden);
}

template <typename T>
void OV4LabelT<T>::setString(T value) {
    // The adapter pointer is null while unbound, so it is tested before use.
    if (this->OV4GuiControl::isEnabled() && this->_typedAdapter) this->_typedAdapter->setValue(value, *this);
}

template class OV4LabelT<float>;
template class OV4LabelT<std::string>;
