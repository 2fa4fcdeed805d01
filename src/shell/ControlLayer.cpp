/*
 * Runs the life of a screen: load builds its panels, page dots, title and update timer, subscribe
 * and pause switch its bindings through hooks, and unload takes the timer and component lookup
 * away. Subclasses supply the names and override the on… hooks, while the flags here make repeated
 * calls harmless to them. Of several panels one is on view at a time, and components follows it,
 * so lookups by id give that panel's controls once loading is done.
 */
#include "shell/ControlLayer.h"

#include <exception>

#include "controls/binding/ControlServices.h"
#include "controls/binding/OV4GuiControl.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/RZ4TextBox.h"
#include "core/Diagnostics.h"
#include "core/OV4Exception.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/ScreenHost.h"

namespace {

// Hidden panels are moved this far right instead of being made invisible, so their bound
// controls keep taking values.
constexpr float kHiddenPanelX = 64000.f;
constexpr int kScreenTouchPriority = 2;

bool isTablet() {
    return PanelLoader::getInstance()->layout == 1;
}

}  // namespace

// A reference to the one definition in ControlServices, not a copy, so both names read and write
// the same device.
DeviceDefinition& ControlLayer::_deviceDefinition = ControlServices::_deviceDefinition;
std::map<std::string, fw::CCNode*> ControlLayer::emptyComponentMap;

// Layers that keep this pointer share one static map, and load, showLayer and unload all write to
// it. One such screen must therefore be unloaded before the next is loaded, or the late unload
// would empty the new screen's entries.
ControlLayer::ControlLayer() : components(&emptyComponentMap) {}

ControlLayer::~ControlLayer() = default;

// ============================================================================================
// Lifecycle
// ============================================================================================

bool ControlLayer::init() {
    _subscribed = _loaded = _paused = _hidden = false;
    if (!OV4Layer::init()) return false;
    setKeypadEnabled(true);
    onInit();
    return true;
}

void ControlLayer::load() {
    if (_loaded) return;
    // Set before the build, so that if a later step throws, unload still does its cleanup.
    _loaded = true;
    panels.clear();

    // Without a name there are no panels: showLayer(0) then returns early and onShowPanel is not
    // called, but onLoad still runs.
    const char* name = getPanelName();
    if (name && *name) {
        PanelLoader::getInstance()->load(name, panels, getContext());
        // The ids of all panels are merged for now, so onLoad can find controls on any of them.
        // Where two panels use the same id, the later one wins.
        for (PanelLoader::PanelInfo const& panel : panels) {
            OV4Node::addChild(panel.root);
            for (auto const& entry : panel.idMap) (*components)[entry.first] = entry.second;
        }
    }

    makePageDots();

    // The index operator adds a null entry when there is no "title"; the cast of null gives null
    // and the block is skipped.
    if (auto* title = dynamic_cast<fw::CCLabelBMFont*>((*components)["title"])) {
        const char* displayName = getDisplayName();
        title->setString(displayName ? displayName : "");
    }
    // Must come before showLayer, which cuts components down to the first panel's ids and calls
    // onShowPanel, a hook that may rely on what onLoad prepared.
    onLoad();
    showLayer(0);
    // Last, so a screen whose build throws leaves no timer holding it.
    const float interval = updateInterval();
    // A negative interval means no timer; zero still schedules one.
    if (interval >= 0.f) schedule(schedule_selector(ControlLayer::updateHandler), interval);
}

void ControlLayer::makePageDots() {
    _dotSpacing = isTablet() ? 27.2f : 21.312f;
    const float scale = isTablet() ? 0.85f : 0.666f;
    const size_t n = panels.size();
    if (n < 2) {
        pageDotStrip = fw::CCRect(0.f, 0.f, 0.f, 0.f);
        return;
    }
    const fw::CCSize size = getContentSize();
    const float s = _dotSpacing;
    // With a width of 1024, three panels and a spacing of 27.2, the first dot is at 512 - 40.8 =
    // 471.2 and the others at 498.4 and 525.6. The touch strip then starts at 457.6 and is 81.6
    // wide.
    _firstDotX = size.width / 2.f - s * static_cast<float>(n) / 2.f;
    _dotY = s / 2.f;
    for (size_t k = 0; k < n; ++k) {
        // Only the first sprite has the lit image. showLayer moves it to the current panel's place
        // instead of swapping images.
        fw::CCSprite* dot = fw::CCSprite::create(k == 0 ? "Common/DotOn.png" : "Common/Dot.png");
        if (!dot) {
            diag::error("ControlLayer: page dot image not found");
            continue;
        }
        dot->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
        dot->setScale(scale);
        OV4Node::addChild(dot);
        pageDots.push_back(dot);
    }
    // The band of 1.5 dot spacings along the bottom edge under the dots, in view coordinates.
    pageDotStrip =
        fw::CCRect(_firstDotX - s / 2.f, size.height - 1.5f * s, static_cast<float>(n) * s, 1.5f * s);
}

void ControlLayer::unload() {
    RZ4TextBox::commitFocusWithin(this);
    if (!_loaded) return;
    if (_subscribed) {
        // onUnsubscribe runs while components is still filled, so it can look controls up by id.
        _subscribed = false;
        onUnsubscribe();
    }
    // By the time onUnload runs the map is empty: that hook has to use pointers or bindings the
    // screen kept itself.
    components->clear();
    _loaded = false;
    unschedule(schedule_selector(ControlLayer::updateHandler));
    onUnload();
}

void ControlLayer::subscribe() {
    if (_subscribed) return;
    // The flag changes before the hook, so a nested call from onSubscribe returns at once.
    _subscribed = true;
    onSubscribe();
}

void ControlLayer::unsubscribe() {
    // A figure typed but not yet entered goes to the unit while the screen's bindings still send.
    RZ4TextBox::commitFocusWithin(this);
    if (!_subscribed) return;
    _subscribed = false;
    onUnsubscribe();
}

void ControlLayer::show() {
    // A layer starts as not hidden, so show does nothing until hide has been called.
    if (!_hidden) return;
    _hidden = false;
    onShow();
}

void ControlLayer::hide() {
    if (_hidden) return;
    _hidden = true;
    onHide();
}

void ControlLayer::pause() {
    if (_paused) return;
    // Goes through unsubscribe so that pending text is committed and the bindings end before
    // onPause.
    unsubscribe();
    _paused = true;
    onPause();
}

void ControlLayer::resume() {
    if (!_paused) return;
    // Subscribes whether or not the layer was subscribed when it was paused. onResume runs after
    // the bindings are back.
    subscribe();
    _paused = false;
    onResume();
}

// ============================================================================================
// Panels
// ============================================================================================

void ControlLayer::showLayer(int i) {
    // An index out of range changes nothing, neither the panel on view nor the components.
    if (i < 0 || static_cast<size_t>(i) >= panels.size()) return;
    for (size_t k = 0; k < panels.size(); ++k)
        if (panels[k].root) panels[k].root->setPositionX(static_cast<int>(k) == i ? 0.f : kHiddenPanelX);

    if (!pageDots.empty()) {
        const float s = _dotSpacing;
        // The lit dot takes place i and the plain ones fill the rest in order: with three panels
        // and i = 1 they go to places 0 and 2. The check on next covers dots whose image failed to
        // load.
        pageDots[0]->setPosition(fw::CCPoint(_firstDotX + s * static_cast<float>(i), _dotY));
        size_t next = 1;
        for (size_t k = 0; k < panels.size() && next < pageDots.size(); ++k) {
            if (static_cast<int>(k) == i) continue;
            pageDots[next++]->setPosition(fw::CCPoint(_firstDotX + s * static_cast<float>(k), _dotY));
        }
    }

    // The index and the map are both switched before the hook, so onShowPanel already finds the
    // new panel's controls. Controls on other panels can no longer be found by id; a screen that
    // needs them keeps the pointers from onLoad.
    currentPanel = i;
    *components = panels[static_cast<size_t>(i)].idMap;
    onShowPanel(i);
}

void ControlLayer::showNextLayer() {
    if (panels.empty()) return;
    // Wraps round: with three panels, 2 is followed by 0.
    showLayer(static_cast<int>((static_cast<size_t>(currentPanel) + 1) % panels.size()));
}

// ============================================================================================
// Components
// ============================================================================================

void ControlLayer::subscribeSV(std::string const& id, Tarnhollow::NetPath const& path, bool mustExist) {
    // An unknown id gives null here, which ends like a component that is no OV4GuiControl: an
    // exception when mustExist is set, otherwise nothing.
    fw::CCNode* node = (*components)[id];
    if (auto* control = dynamic_cast<OV4GuiControl*>(node)) {
        control->subscribe(path);
        return;
    }
    if (mustExist) throw OV4::OV4Exception("Supplied SV doesn't exist for subscription");
}

void ControlLayer::hookUpButtonById(std::string const& id, int tag, fw::SEL_CCControlHandler action) {
    auto* button = componentAs<RZ4ControlButton>(id);
    if (!button) return;
    button->setTag(tag);
    button->addTargetWithActionForControlEvents(this, action, fw::extension::CCControlEventTouchUpInside);
}

// ============================================================================================
// Per frame
// ============================================================================================

void ControlLayer::updateHandler(float dt) {
    // Exceptions stop here and are logged, so a failing update does not unwind into the scheduler
    // and the timer stays in place for the next tick.
    try {
        update(dt);
    } catch (std::exception const& e) {
        diag::error(std::string("ControlLayer: update failed: ") + e.what());
    } catch (...) {
        diag::error("ControlLayer: update failed");
    }
}

void ControlLayer::update(float) {}

float ControlLayer::updateInterval() const {
    return kNoUpdate;
}

// ============================================================================================
// Input
// ============================================================================================

void ControlLayer::keyBackClicked() {
    // With a parent that is not a ScreenHost, the key is ignored.
    if (auto* host = dynamic_cast<ScreenHost*>(getParent())) host->requestBack();
}

void ControlLayer::keyMenuClicked() {
    if (auto* host = dynamic_cast<ScreenHost*>(getParent())) host->requestHome();
}

bool ControlLayer::ccTouchBegan(fw::CCTouch* touch, fw::CCEvent*) {
    // A screen with fewer than two panels has an empty strip, so touches do not page. Returning
    // false even after paging leaves the touch unclaimed, so other touch handlers can still
    // receive it.
    const bool hasStrip = pageDotStrip.size.width > 0.f && pageDotStrip.size.height > 0.f;
    if (touch && hasStrip && pageDotStrip.containsPoint(touch->getLocationInView())) showNextLayer();
    return false;
}

void ControlLayer::registerWithTouchDispatcher() {
    fw::CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kScreenTouchPriority,
                                                                                true);
}

// ============================================================================================
// What a screen is
// ============================================================================================

const char* ControlLayer::getDisplayName() {
    return nullptr;
}

// With this default, load builds no panel.
const char* ControlLayer::getPanelName() {
    return nullptr;
}

std::string ControlLayer::getContext() const {
    return std::string();
}

// The hooks are empty by default, so a subclass overrides just those it needs and need not call
// the base.
void ControlLayer::onInit() {}
void ControlLayer::onSubscribe() {}
void ControlLayer::onUnsubscribe() {}
void ControlLayer::onLoad() {}
void ControlLayer::onUnload() {}
void ControlLayer::onShow() {}
void ControlLayer::onHide() {}
void ControlLayer::onPause() {}
void ControlLayer::onResume() {}
void ControlLayer::onShowPanel(int) {}

// ============================================================================================
// Shared state
// ============================================================================================

void ControlLayer::setDeviceInformation(DeviceDefinition const& device) {
    // Writes through the shared reference, so later reads in any screen see the new device.
    // Existing bindings are not remade here.
    _deviceDefinition = device;
}

Tarnhollow::ControllerManager* ControlLayer::getCtrlMgr() {
    return ControlServices::getCtrlMgr();
}
