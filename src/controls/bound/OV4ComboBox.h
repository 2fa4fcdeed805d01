// OV4ComboBox: a combo box bound to the text aspect of one state variable.
//
// The unit's value is shown through the label map (a value without a label shows itself);
// choosing a row sends the item's value to the unit and the reply is shown again when it comes
// back. A state variable that is disabled or absent leaves the box dimmed, empty and deaf to
// touches. Owned by its parent node; leaves the bound-control registry when destroyed. GUI thread
// only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "controls/binding/OV4GuiControlT.h"
#include "controls/widgets/RZ4ComboBox.h"

namespace Tarnhollow {
class ControllerManager;
class NetPath;
}  // namespace Tarnhollow

class OV4ComboBox : public RZ4ComboBox, public OV4GuiControlT<std::string> {
public:
    /// Builds the box as RZ4ComboBox::create and binds it to path's text aspect (control type 0).
    /// Null when building fails.
    static OV4ComboBox* create(std::vector<std::string>& items, std::map<std::string, std::string>& labels,
                               int selectedIndex, fw::CCSize size, const char* mainBackground,
                               const char* dropDownButton, const char* unusedImage,
                               const char* cellBackground, const char* tableBackground, int listFontSize,
                               float inset, int expandDirection, Tarnhollow::ControllerManager& manager,
                               Tarnhollow::NetPath const& path, const char* fontFile);

    using RZ4ComboBox::getLabel;
    using RZ4ComboBox::getValue;
    using RZ4ComboBox::isEnabled;
    using RZ4ComboBox::setLabel;

    /// Sends value to the unit while the control is enabled and bound; the shown value waits for
    /// the unit's reply.
    void setValue(std::string value) override;
    /// Shows the unit's value through the label map.
    void updateControl(std::string const& value) override;
    /// setEnabled.
    void enableControl(bool enabled) override;

private:
    OV4ComboBox() = default;
    template <typename T, typename Init, typename... Args>
    friend T* fw::ccCreate(Init, Args&&...);  // create() builds through it
};
