/*
 * Shows the unit's filter mode in the title and turns two buttons into clear requests. onLoad
 * binds the mode, whose reports go to onModeChanged, and points both buttons at handleButton,
 * which tells them apart by tag. The requests are written through SVHelper and do not depend on
 * the mode binding.
 */
#include "screens/ZRNLayer.h"

#include "controls/binding/OV4GuiSVString.h"
#include "controls/binding/SVHelper.h"
#include "controls/table/DeviceDefinition.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "link/NetPath.h"

ZRNLayer::ZRNLayer() = default;

// Defined here because deleting modeControl needs the complete OV4GuiSVString type.
ZRNLayer::~ZRNLayer() = default;

ZRNLayer* ZRNLayer::create() {
    return fw::ccCreate<ZRNLayer>();
}

void ZRNLayer::onLoad() {
    setTouchEnabled(true);
    Tarnhollow::NetPath path;
    path.setNode(_deviceDefinition.address).setVD("Preset").addObject("Zrn").setSV("FilterMode");
    // load() has already written the plain display name when onLoad runs, so a mode delivered
    // while the binding is made replaces it and is not overwritten.
    modeControl.reset(OV4GuiSVString::create(
        *getCtrlMgr(), path, [this](std::string const& mode) { onModeChanged(mode); }, CT_SUBSCRIBE));
    hookUpButton("ClearLiveButton", TAG_CLEAR_LIVE, cccontrol_selector(ZRNLayer::handleButton));
    hookUpButton("ClearAllButton", TAG_CLEAR_ALL, cccontrol_selector(ZRNLayer::handleButton));
}

void ZRNLayer::onUnload() {
    modeControl.reset();
}

void ZRNLayer::hookUpButton(std::string const& id, int tag, fw::SEL_CCControlHandler action) {
    auto found = components->find(id);
    if (found == components->end()) return;
    auto* button = dynamic_cast<RZ4ControlButton*>(found->second);
    if (!button) return;
    // handleButton sees only the sender, so this tag is what selects the request.
    button->setTag(tag);
    button->addTargetWithActionForControlEvents(this, action, fw::extension::CCControlEventTouchUpInside);
}

void ZRNLayer::handleButton(fw::CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<fw::CCNode*>(sender);
    if (!node) return;
    switch (node->getTag()) {
        case TAG_CLEAR_LIVE:
            SVHelper::setSV("Preset;Zrn;ClearLive", "1", {});
            break;
        case TAG_CLEAR_ALL:
            SVHelper::setSV("Preset;Zrn;ClearAll", "1", {});
            break;
        default:
            break;
    }
}

void ZRNLayer::onModeChanged(std::string const& mode) {
    // Looked up at each report, since components changes with the shown panel and is emptied on
    // unload.  A mode text of X gives "Zerran ( X mode )".
    auto found = components->find("title");
    if (found == components->end()) return;
    if (auto* title = dynamic_cast<fw::CCLabelBMFont*>(found->second))
        title->setString((std::string(getDisplayName()) + " ( " + mode + " mode )").c_str());
}
