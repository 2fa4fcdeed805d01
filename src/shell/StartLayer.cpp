#include "shell/StartLayer.h"

#include "controls/widgets/ClearPlacement.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "core/Diagnostics.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/resources/CCUserDefault.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/MainScene.h"
#include "shell/RZ4MessageBox.h"
#include "shell/UrlLauncher.h"

const char* const StartLayer::kDemoVideoUrl = "https://video.rz4control.example/app-demo";
const char* const StartLayer::kNoBrowserText = "No web browser could be started";
const char* const StartLayer::kNoBrowserCause = "Open the video in a browser at ";

namespace {

constexpr float kStartUpdateInterval = 0.02f;
constexpr char const* kNoticeFont = "Fonts/HelMid24pt.fnt";
// The notice's top edge, just under the buttons (which end 160 points above the bottom); its lines
// run down from there.
constexpr float kNoticeTop = 136.f;
constexpr float kNoticeMargin = 64.f;

}  // namespace

StartLayer* StartLayer::create() {
    return fw::ccCreate<StartLayer>();
}

const char* StartLayer::getDisplayName() {
    return "Start";
}

const char* StartLayer::getPanelName() {
    return "Start";
}

float StartLayer::updateInterval() const {
    return kStartUpdateInterval;
}

void StartLayer::onLoad() {
    setTouchEnabled(true);
    hookUpButton("WatchAppDemo", TAG_WATCH_APP_DEMO, cccontrol_selector(StartLayer::handleButton));
    hookUpButton("SearchForDevices", TAG_SEARCH_FOR_DEVICES, cccontrol_selector(StartLayer::handleButton));
    _messageBox = RZ4MessageBox::create("");
    if (_messageBox) addChild(_messageBox);
    showCannotSaveNotice();
}

void StartLayer::showCannotSaveNotice() {
    // The path and the reason do not fit the message box, and the user should read them at leisure.
    const std::string notice = fw::CCUserDefault::sharedUserDefault()->takeCannotSaveNotice();
    if (notice.empty()) return;
    diag::error("StartLayer: " + notice);
    const fw::CCSize size = fw::CCDirector::sharedDirector()->getVisibleSize();
    _notice = fw::CCLabelBMFont::create(notice.c_str(), kNoticeFont, size.width - 2 * kNoticeMargin,
                                        fw::kCCTextAlignmentCenter);
    if (!_notice) return;
    _notice->setColor(fw::ccColor3B{255, 200, 120});
    _notice->setAnchorPoint(fw::CCPoint(0.5f, 1.f));
    _notice->setPosition(fw::CCPoint(size.width * 0.5f, kNoticeTop));
    addChild(_notice);
}

void StartLayer::hookUpButton(char const* id, int tag, fw::SEL_CCControlHandler handler) {
    hookUpButtonById(id, tag, handler);
}

void StartLayer::handleButton(fw::CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<fw::CCNode*>(sender);
    if (!node) return;
    switch (node->getTag()) {
        case TAG_SEARCH_FOR_DEVICES:
            if (ScreenHost* scene = ScreenHost::current()) scene->requestScreen(MainScene::SCREEN_DISCOVERY);
            break;
        case TAG_WATCH_APP_DEMO:
            if (!UrlLauncher::open(kDemoVideoUrl) && _messageBox) {
                // The address, whole, so that the user can open it by hand.
                _messageBox->displayMessage(kNoBrowserText, RZ4MessageBox::kUntilDismissed,
                                            std::string(kNoBrowserCause) + kDemoVideoUrl);
                // Beside the button it answers, clear of the emblem, the tagline and the buttons.
                _messageBox->keepClearOf(ClearPlacement::worldFrame(node));
            }
            break;
        default:
            break;
    }
}

void StartLayer::backPressed(fw::CCObject*, unsigned int) {}

void StartLayer::update(float) {}

bool StartLayer::ccTouchBegan(fw::CCTouch*, fw::CCEvent*) {
    return false;
}

void StartLayer::ccTouchMoved(fw::CCTouch*, fw::CCEvent*) {}

void StartLayer::ccTouchEnded(fw::CCTouch*, fw::CCEvent*) {}

void StartLayer::ccTouchCancelled(fw::CCTouch*, fw::CCEvent*) {}
