/*
 * Runs the home screen's signal-chain diagram and its offer of new firmware. Loading subscribes to
 * the blocks' on/off variables, whose callback writes into one static item list shared by every
 * home screen. Each update then copies those states and the scene's signal chain onto the panel's
 * components. A touch is remembered by table row from its beginning to its end and becomes a
 * screen request to the scene. The screen listens to the firmware service from load until unload
 * or destruction.
 */
#include "shell/HomeLayer.h"

#include "controls/table/DeviceDefinition.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "core/Diagnostics.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/runtime/CCDirector.h"
#include "link/ControllerManager.h"
#include "link/GuiSV.h"
#include "link/NetPath.h"
#include "shell/FirmwareService.h"
#include "shell/MainScene.h"
#include "shell/RZ4Dialog.h"

namespace {

constexpr char const* kFirmwareTitle =
    "A new version of firmware is available for your RZ4. Would you like to install it ?";
constexpr float kFirmwareDialogHeight = 220.f;

std::array<HomeLayer::OnOffItem, HomeDiagram::kBlockCount> makeOnOffItems() {
    std::array<HomeLayer::OnOffItem, HomeDiagram::kBlockCount> items;
    // Items keep the table's row order, and each starts as off.
    for (size_t row = 0; row < items.size(); ++row) {
        HomeDiagram::Block const& block = HomeDiagram::blocks()[row];
        items[row] = {block.object, block.stateVariable, block.onImage, block.offImage, false};
    }
    return items;
}

// The one callback every on/off mirror of every home screen is registered with. It lives as long
// as the process, since a mirror another binding holds keeps it after the screen has gone.
Tarnhollow::GuiSV::Callback& onOffCallback() {
    static Tarnhollow::GuiSV::Callback callback = &HomeLayer::_svOnOffChanged;
    return callback;
}

}  // namespace

// The block table holds only constants, so it is filled in before dynamic initialisation starts
// and can be read here whatever order the source files initialise in.
std::array<HomeLayer::OnOffItem, HomeDiagram::kBlockCount> HomeLayer::onOffItemList = makeOnOffItems();

HomeLayer* HomeLayer::create() {
    return fw::ccCreate<HomeLayer>();
}

HomeLayer::~HomeLayer() {
    // Covers a screen destroyed without an unload, which would leave the service a dangling
    // listener; after an unload the call does nothing.
    leaveFirmwareService();
}

const char* HomeLayer::getDisplayName() {
    return "Home";
}

const char* HomeLayer::getPanelName() {
    return "Home";
}

// ============================================================================================
// Loading
// ============================================================================================

void HomeLayer::onLoad() {
    // Emptied first because a screen can load again after an unload. Positions here must match the
    // rows of HomeDiagram::blocks(), since touches use one index for both.
    _blockNames.clear();
    for (HomeDiagram::Block const& block : HomeDiagram::blocks()) _blockNames.push_back(block.name);
    setTouchEnabled(false);
    // The diagram stays hidden until update() finds all three configuration values non-zero.
    setComponentVisible("Content", false);
    setupOnOffSubs();

    const fw::CCSize design = fw::CCDirector::sharedDirector()->getWinSize();
    // Both buttons report to handleButton(), which tells them apart by tag.
    _firmwareDialog =
        RZ4Dialog::create(*this, fw::CCPoint(design.width * 0.5f, design.height * 0.5f),
                          cccontrol_selector(HomeLayer::handleButton), TAG_FIRMWARE_OK, TAG_FIRMWARE_CANCEL,
                          RZ4Dialog::kNoTextBox, kFirmwareTitle, "", RZ4TextBox::kRZ4TextBoxInputModeAny,
                          nsGuiSpecification::ZORDER_DIALOG_BOX);
    if (_firmwareDialog) {
        _firmwareDialog->setDialogHeight(kFirmwareDialogHeight);
        addChild(_firmwareDialog, nsGuiSpecification::ZORDER_DIALOG_BOX);
    }
    if (FirmwareService* firmware = FirmwareService::getInstance()) {
        firmware->addListener(this);
        // Set only after a registration, so without a service there is nothing to undo later.
        _listening = true;
    }
}

void HomeLayer::onUnload() {
    leaveFirmwareService();
}

void HomeLayer::leaveFirmwareService() {
    if (!_listening) return;
    _listening = false;
    if (FirmwareService* firmware = FirmwareService::getInstance()) firmware->removeListener(this);
}

// ============================================================================================
// On/off state
// ============================================================================================

void HomeLayer::setupOnOffSubs() {
    Tarnhollow::ControllerManager& manager = *ControlLayer::getCtrlMgr();
    for (OnOffItem& item : onOffItemList) {
        // Reset before the skip and before any value arrives, so no block shows a state left by an
        // earlier screen or unit.
        item.state = false;
        if (item.object.empty()) continue;
        // For the PEQHigh row the path is the unit's address, "Preset", "High Outputs PEQ" and
        // "ParametricEQ".
        Tarnhollow::NetPath path;
        path.setNode(ControlLayer::_deviceDefinition.address)
            .setVD("Preset")
            .addObject(item.object)
            .setSV(item.stateVariable);
        std::shared_ptr<Tarnhollow::GuiSV> sv = manager.getSV(path, 0, Tarnhollow::GuiSV::kKeepRawDataType);
        sv->addCallback(&onOffCallback(), Tarnhollow::SV_ASPECT_STRING);
        // A mirror that outlived the last home screen (a screen of the module kept it) reports no
        // change for the value it already holds.
        if (sv->isCurrentValueValid(Tarnhollow::SV_ASPECT_STRING))
            _svOnOffChanged(*sv, Tarnhollow::SV_ASPECT_STRING);
        // The screen holds a share of each mirror until clearOnOffSubs() lets go of it.
        _onOffSVs.push_back(sv);
    }
}

void HomeLayer::clearOnOffSubs() {
    _onOffSVs.clear();
}

void HomeLayer::rebuildOnOff(ControlLayer& screen) {
    auto* home = dynamic_cast<HomeLayer*>(&screen);
    if (!home) return;
    // Clearing comes first because the setup appends; otherwise the old mirrors would stay held
    // beside the new ones. The setup reads the connected unit's address afresh. Screens of another
    // kind are ignored.
    home->clearOnOffSubs();
    home->setupOnOffSubs();
}

// Static, so it needs no living screen: it changes only the shared list, and the images follow at
// the next update. "Off" for "Mid Outputs Delay" clears the state of row 17.
void HomeLayer::_svOnOffChanged(Tarnhollow::GuiSV& sv, Tarnhollow::SV_ASPECT_TYPE aspect) {
    if (aspect != Tarnhollow::SV_ASPECT_STRING) return;
    const std::string value = sv.getCurrentValue(Tarnhollow::SV_ASPECT_STRING).toString();
    OV4::KivString object;
    sv.getNetPath().getObject(object, Tarnhollow::NetPath::NP_CONSOLE);
    // The object name alone picks the item, so names in the table must stay distinct; with a
    // repeated name only the first row would follow its variable.
    for (OnOffItem& item : onOffItemList) {
        if (item.object == object) {
            item.state = HomeDiagram::isOn(value);
            return;
        }
    }
}

// ============================================================================================
// Per frame
// ============================================================================================

void HomeLayer::update(float) {
    ScreenHost const* scene = ScreenHost::current();
    // Without a scene there is no signal chain to read, and the panel stays as it was.
    if (!scene) return;
    SignalChain const& chain = scene->getSignalChain();
    setComponentVisible("Content",
                        HomeDiagram::contentVisible(chain.geqMode, chain.mixerMode, chain.crossoverConfig));
    for (HomeDiagram::Visibility const& change :
         HomeDiagram::configurationVisibility(chain.geqMode, chain.mixerMode, chain.crossoverConfig))
        setComponentVisible(change.id, change.visible);
    updateOnOffImages();
}

void HomeLayer::updateOnOffImages() {
    for (OnOffItem const& item : onOffItemList) {
        if (item.onImage.empty() || item.offImage.empty()) continue;
        // The two images get opposite values, so one replaces the other.
        setComponentVisible(item.onImage, item.state);
        setComponentVisible(item.offImage, !item.state);
    }
}

fw::CCNode* HomeLayer::component(std::string const& id) const {
    // Uses find() because operator[] would add absent ids to the map that all screens share. An
    // entry may also hold null, which callers treat like a missing one.
    auto it = components->find(id);
    return it == components->end() ? nullptr : it->second;
}

void HomeLayer::setComponentVisible(std::string const& id, bool visible) {
    if (fw::CCNode* node = component(id)) node->setVisible(visible);
}

// ============================================================================================
// Touch
// ============================================================================================

bool HomeLayer::isShown(fw::CCNode* node) {
    // Climbs to the root because a node under a hidden parent still has its own visible flag set.
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

bool HomeLayer::isInside(fw::CCNode* node, fw::CCTouch* touch) {
    const fw::CCSize size = node->getContentSize();
    // The touch is converted into the node's own space, so the rectangle starts at 0, 0 wherever
    // the node sits.
    return fw::CCRect(0.f, 0.f, size.width, size.height).containsPoint(node->convertTouchToNodeSpace(touch));
}

bool HomeLayer::ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) {
    _touchedBlock = -1;
    // The first shown block under the finger wins, so row order decides between overlapping
    // blocks. Only a touch that hits none reaches the base class and its page dots.
    for (size_t row = 0; row < _blockNames.size(); ++row) {
        fw::CCNode* block = component(_blockNames[row]);
        if (block && isShown(block) && isInside(block, touch)) {
            _touchedBlock = int(row);
            return true;
        }
    }
    return ControlLayer::ccTouchBegan(touch, event);
}

void HomeLayer::ccTouchMoved(fw::CCTouch*, fw::CCEvent*) {}

void HomeLayer::ccTouchEnded(fw::CCTouch* touch, fw::CCEvent*) {
    // Taken and cleared at once, so no early return below leaves a stale row behind. Lifting the
    // finger outside the block cancels the touch.
    const int row = _touchedBlock;
    _touchedBlock = -1;
    if (row < 0 || size_t(row) >= _blockNames.size()) return;
    fw::CCNode* block = component(_blockNames[size_t(row)]);
    // A block hidden while the finger was down (the configuration changed) no longer acts.
    if (!block || !isShown(block) || !isInside(block, touch)) return;
    diag::infof("node touched = %d\n", row);
    ScreenHost* scene = ScreenHost::current();
    if (!scene) return;
    HomeDiagram::Block const& target = HomeDiagram::blocks()[size_t(row)];
    // A Compressor touch requests screen 14 and leaves the requested panel index alone; a PEQHigh
    // touch requests screen 17 with panel 1.
    if (target.panelIndex == HomeDiagram::kKeepPanelIndex)
        scene->requestScreen(target.screen);
    else
        scene->requestScreen(target.screen, target.panelIndex);
}

// ============================================================================================
// Firmware
// ============================================================================================

void HomeLayer::handleButton(fw::CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<fw::CCNode*>(sender);
    if (!node || !_firmwareDialog) return;
    // OK only leads to the utilities screen and starts no firmware phase here. Either button
    // closes the dialog, and other tags are ignored.
    if (node->getTag() == TAG_FIRMWARE_OK) {
        if (ScreenHost* scene = ScreenHost::current()) scene->requestScreen(MainScene::SCREEN_UTILITIES);
        _firmwareDialog->show(false);
    } else if (node->getTag() == TAG_FIRMWARE_CANCEL) {
        _firmwareDialog->show(false);
    }
}

void HomeLayer::updateProgress(int) {}

void HomeLayer::updateAvailable(bool available, std::string) {
    // A check without a result leaves the dialog as it is. The image URL is not kept here.
    if (!available || !_firmwareDialog) return;
    _firmwareDialog->setVisible(true);
    _firmwareDialog->show(true);
}

void HomeLayer::networkError() {}
