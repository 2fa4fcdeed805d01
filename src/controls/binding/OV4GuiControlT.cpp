/*
 * Binds a typed control and keeps a typed pointer to its adapter beside the base's pointer.
 * createSV calls the adapter's create, which attaches the control, so that initWithControlSV
 * stores both pointers, and then subscribes. getValue reads through the typed pointer.
 */
#include "controls/binding/OV4GuiControlT.h"

#include "controls/binding/ControlSVPercent.h"
#include "controls/binding/ControlSVString.h"
#include "controls/binding/ControlSVUnits.h"
#include "core/OV4Exception.h"

template <typename T>
OV4GuiControlT<T>::~OV4GuiControlT() {
    // While this is still an OV4GuiControlT, as the adapter knows it.
    suppressResubscribe();
    releaseAdapter();
    _typedAdapter = nullptr;
}

template <typename T>
void OV4GuiControlT<T>::createSV(Tarnhollow::SV_ASPECT_TYPE aspect, Tarnhollow::ControllerManager& manager,
                                 Tarnhollow::NetPath const& path, CONTROL_TYPE controlType) {
    switch (aspect) {
        case Tarnhollow::SV_ASPECT_STRING:
            ControlSVString::create(*this, manager, path, controlType, false);
            break;
        case Tarnhollow::SV_ASPECT_UNITS:
            ControlSVUnits::create(*this, manager, path, controlType, false);
            break;
        case Tarnhollow::SV_ASPECT_PERCENT:
            ControlSVPercent::create(*this, manager, path, controlType, false);
            break;
        default:
            throw OV4::OV4Exception("Unknown aspect type while creating ControlSV");
    }
    // Reached only when create did not throw, so a control whose binding failed is not newly
    // registered.
    registerControl();
}

template <typename T>
void OV4GuiControlT<T>::initWithControlSV(ControlSV& sv) {
    auto* typed = dynamic_cast<ControlSVT<T>*>(&sv);
    // Checked before the base stores anything, so an adapter of the wrong value type leaves the
    // present one in place.
    if (!typed) throw OV4::OV4Exception("Expected parent while initilialising OV4GuiControl");
    OV4GuiControl::initWithControlSV(sv);
    _typedAdapter = typed;
}

template <typename T>
T OV4GuiControlT<T>::getValue() const {
    // No value is cached in the control; the flags only permit the read, and the adapter still
    // throws if its mirror holds no valid value.
    if (!_enabled || !_hasValue || !_typedAdapter)
        throw OV4::OV4Exception("OV4GuiControl unable to retrieve value");
    return _typedAdapter->getValue();
}

template class OV4GuiControlT<float>;
template class OV4GuiControlT<std::string>;
