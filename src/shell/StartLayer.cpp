#include "shell/StartLayer.h"

#include "controls/widgets/RZ4ControlButton.h"
#include "framework/model/base/ccCreate.h"
#include "shell/MainScene.h"
#include "shell/RZ4MessageBox.h"
#include "shell/UrlLauncher.h"

const char* const StartLayer::kDemoVideoUrl = "https://video.rz4control.example/app-demo";
const char* const StartLayer::kNoBrowserText = "No web browser could be started";

namespace {

constexpr float kUpdateInterval = 0.02f;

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
    return kUpdateInterval;
}

void StartLayer::onLoad() {
    setTouchEnabled(true);
    hookUpButton("WatchAppDemo", TAG_WATCH_APP_DEMO, cccontrol_selector(StartLayer::handleButton));
    hookUpButton("SearchForDevices", TAG_SEARCH_FOR_DEVICES, cccontrol_selector(StartLayer::handleButton));
    _messageBox = RZ4MessageBox::create("");
    if (_messageBox) addChild(_messageBox);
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
            if (!UrlLauncher::open(kDemoVideoUrl) && _messageBox)
                _messageBox->displayMessage(kNoBrowserText, RZ4MessageBox::kUntilDismissed);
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
