/*
 * Builds a combo box and links its text to a state variable. A chosen value goes out through
 * setValue to the adapter, and the label changes only when the unit's answer reaches
 * updateControl. The enabled state gates these writes.
 */
#include "controls/bound/OV4ComboBox.h"

#include "controls/binding/ControlSVT.h"
#include "framework/model/base/ccCreate.h"

OV4ComboBox* OV4ComboBox::create(std::vector<std::string>& items, std::map<std::string, std::string>& labels,
                                 int selectedIndex, fw::CCSize size, const char* mainBackground,
                                 const char* dropDownButton, const char* unusedImage,
                                 const char* cellBackground, const char* tableBackground, int listFontSize,
                                 float inset, int expandDirection, Tarnhollow::ControllerManager& manager,
                                 Tarnhollow::NetPath const& path, const char* fontFile) {
    CC_UNUSED_PARAM(unusedImage);
    auto* box = fw::ccCreate<OV4ComboBox>([&](OV4ComboBox* b) {
        return b->init(items, labels, selectedIndex, size, mainBackground, dropDownButton, cellBackground,
                       tableBackground, listFontSize, inset, expandDirection, fontFile);
    });
    if (!box) return nullptr;
    // Binding comes last because a delivery ends in setLabel, which needs the finished box.
    box->createSV(Tarnhollow::SV_ASPECT_STRING, manager, path, CT_SUBSCRIBE);
    return box;
}

void OV4ComboBox::setValue(std::string value) {
    // Without an adapter or while disabled, the value is dropped, not queued for later.
    if (_enabled && _typedAdapter) _typedAdapter->setValue(value, *this);
}

void OV4ComboBox::updateControl(std::string const& value) {
    // Calls setLabel rather than setValue, which would send the unit's own value back to it.
    setLabel(value.c_str());
}

void OV4ComboBox::enableControl(bool enabled) {
    setEnabled(enabled);
}
