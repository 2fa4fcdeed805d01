#include "presets/UtilitiesLayer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "controls/table/DeviceDefinition.h"
#include "controls/widgets/ClearPlacement.h"
#include "controls/widgets/NumberEntry.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/RZ4Meter.h"
#include "controls/widgets/RZ4TextBox.h"
#include "core/Diagnostics.h"
#include "framework/model/actions/CCActionManager.h"
#include "framework/model/actions/CCCallFunc.h"
#include "framework/model/actions/CCDelayTime.h"
#include "framework/model/actions/CCMoveBy.h"
#include "framework/model/actions/CCSequence.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/resources/CCUserDefault.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/LabelFit.h"
#include "shell/MainScene.h"
#include "shell/ProxySettings.h"
#include "shell/RZ4MessageBox.h"
#include "shell/RefusedEntry.h"

// The build gives the one version of the project, which --version and the package show too.
const char* const UtilitiesLayer::kApplicationVersion = "v" RZ4_VERSION;

namespace {

constexpr float kUpdateInterval = 0.02f;
constexpr float kStartDelay = 0.05f;
constexpr int kStartActionTag = 2;      ///< the short delay before the update starts
constexpr float kOutcomeMargin = 40.f;  ///< left and right of the outcome's lines, inside the panel
constexpr float kOutcomeGap = 10.f;     ///< above the outcome's lines, to the panel's edge and to OK
constexpr float kPanelGap = 12.f;       ///< between a refusal's panel and the box it speaks of
constexpr float kColumnGap = 20.f;      ///< between the unit's values and the proxy's column
constexpr float kValueWidth = 230.f;    ///< a unit's value's room where the panel has no proxy column
const char* const kCheckOnStart = "checkOnstart";
const char* const kUpdateAvailable = "FWUpdateAvailable";
const char* const kAddressNeeded = "The proxy needs an address before it can be used";

bool blank(std::string const& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

const char* const kUserNeeded = "Logging in to the proxy needs a user name";
const char* const kPasswordNeeded = "Logging in to the proxy needs a password";

/// Why the proxy cannot be logged in to with this user name and password; empty when it can.
std::string loginRefusal(std::string const& user, std::string const& password) {
    if (blank(user) && password.empty()) return "Logging in to the proxy needs a user name and a password";
    if (blank(user)) return kUserNeeded;
    if (password.empty()) return kPasswordNeeded;
    return "";
}

}  // namespace

// --- The proxy port ---

std::string UtilitiesLayer::portRefusal(std::string const& typed) {
    NumberEntry::Rule port;
    port.lowest = 1.0;
    port.highest = double(ProxySettings::kHighestPort);
    port.emptyTaken = true;
    std::string figure;
    if (NumberEntry::read(typed, port, figure)) return "";
    const std::string unreadable = NumberEntry::unreadable(typed, port);
    if (!unreadable.empty()) return unreadable + ". " + kPortRule;
    // A whole number outside the range; a long one is named by its start.
    constexpr size_t kMostNamedDigits = 12;
    NumberEntry::Rule anyRange;
    NumberEntry::read(typed, anyRange, figure);
    if (figure.size() > kMostNamedDigits) figure = figure.substr(0, kMostNamedDigits) + "...";
    return figure + " is not a port. " + kPortRule;
}

UtilitiesLayer* UtilitiesLayer::create() {
    return fw::ccCreate<UtilitiesLayer>();
}

UtilitiesLayer::~UtilitiesLayer() {
    proxyRefusal.reset();
    lockMenuBar(false);
    leaveFirmwareService();
}

const char* UtilitiesLayer::getDisplayName() {
    return "Utilities";
}

const char* UtilitiesLayer::getPanelName() {
    return "Utilities";
}

template <typename T>
T* UtilitiesLayer::component(char const* id) const {
    auto found = components->find(id);
    return found == components->end() ? nullptr : dynamic_cast<T*>(found->second);
}

void UtilitiesLayer::setShown(fw::CCNode* node, bool shown) {
    if (node) node->setVisible(shown);
}

void UtilitiesLayer::setText(char const* id, std::string const& text) {
    if (auto* label = component<fw::CCLabelBMFont>(id)) label->setString(text.c_str());
}

void UtilitiesLayer::fitValue(fw::CCLabelBMFont* label, std::string const& text) {
    if (!label) return;
    // The column ends short of the proxy's, whose switch is its widest control.
    auto* proxy = component<fw::CCNode>("ProxyEnable");
    const float left = label->boundingBox().getMinX();
    const float right = proxy ? proxy->boundingBox().getMinX() - kColumnGap : left + kValueWidth;
    LabelFit::fitWidthKeepingEnds(*label, text, std::max(right - left, 0.f));
}

bool UtilitiesLayer::showWholeName(fw::CCTouch* touch) {
    if (!touch || !deviceNameLabel || !messageCloser || awaitingOk()) return false;
    const std::string& name = _deviceDefinition.name;
    if (name == deviceNameLabel->getString()) return false;
    const fw::CCSize size = deviceNameLabel->getContentSize();
    if (!fw::CCRect(0.f, 0.f, size.width, size.height)
             .containsPoint(deviceNameLabel->convertTouchToNodeSpace(touch)))
        return false;
    // A long name takes a while to read: it stays until the user closes it, as other messages do.
    messageCloser->displayMessage("The unit's name", RZ4MessageBox::kUntilDismissed, name);
    messageCloser->keepClearOf(ClearPlacement::worldFrame(deviceNameLabel));
    return true;
}

void UtilitiesLayer::lockMenuBar(bool locked) {
    if (ScreenHost* scene = ScreenHost::current()) scene->lockMenuBar(locked);
}

float UtilitiesLayer::updateInterval() const {
    return kUpdateInterval;
}

void UtilitiesLayer::onLoad() {
    setTouchEnabled(true);
    firmwareUpdate = FirmwareService::getInstance();

    // The update button: a known image goes straight to the download.
    const bool imageKnown = firmwareUpdate && !firmwareUpdate->getImageUrl().empty();
    auto* updateButton = component<RZ4ControlButton>("updateButton");
    auto* updateWithCheckButton = component<RZ4ControlButton>("updateWithCheckButton");
    activeUpdateButton = imageKnown ? updateButton : updateWithCheckButton;
    setShown(imageKnown ? updateWithCheckButton : updateButton, false);
    setShown(component<fw::CCNode>(imageKnown ? "FirmwareUpdateLabel" : "FirmwareUpdateAvailableLabel"),
             false);
    const auto handler = cccontrol_selector(UtilitiesLayer::handleButton);
    if (activeUpdateButton)
        activeUpdateButton->addTargetWithActionForControlEvents(this, handler,
                                                                fw::extension::CCControlEventTouchUpInside);
    if ((checkButton = component<RZ4ControlButton>("checkButton"))) {
        checkButton->addTargetWithActionForControlEvents(this, handler,
                                                         fw::extension::CCControlEventTouchUpInside);
        checkButton->setSelected(fw::CCUserDefault::sharedUserDefault()->getBoolForKey(kCheckOnStart, false));
    }
    if ((okButton = component<RZ4ControlButton>("OKButton"))) {
        okButton->addTargetWithActionForControlEvents(this, handler,
                                                      fw::extension::CCControlEventTouchUpInside);
        okButton->setVisible(false);
    }
    if ((cancelButton = component<RZ4ControlButton>("CancelButton"))) {
        cancelButton->addTargetWithActionForControlEvents(this, handler,
                                                          fw::extension::CCControlEventTouchUpInside);
        cancelButton->setVisible(false);
    }

    progressMeter = component<RZ4Meter>("progressMeter");
    overlayImage1 = component<fw::extension::CCScale9Sprite>("overLayImage1");
    overlayImage2 = component<fw::extension::CCScale9Sprite>("overLayImage2");
    genericProgressLabel = component<fw::CCLabelBMFont>("genericProgressLabel");
    updateProgressLabel = component<fw::CCLabelBMFont>("updateProgressLabel");
    downloadingProgressLabel = component<fw::CCLabelBMFont>("downloadingProgressLabel");
    uploadingProgressLabel = component<fw::CCLabelBMFont>("uploadingProgressLabel");
    if (uploadingProgressLabel) uploadingPanelText = uploadingProgressLabel->getString();
    restartLabel = component<fw::CCLabelBMFont>("restartLabel");
    errorLabel = component<fw::CCLabelBMFont>("errorLabel");
    deviceRestartingLabel = component<fw::CCLabelBMFont>("deviceRestarting");
    // A failure says why, which may take more than the panel's width: it wraps within the panel.
    if (errorLabel) {
        errorPanelText = errorLabel->getString();
        errorLabel->setAlignment(fw::kCCTextAlignmentCenter);
        errorLabel->setWidth(overlayImage2 ? overlayImage2->getContentSize().width - kOutcomeMargin : 0.f);
        errorLabelHome = errorLabel->getPosition();
    }
    if ((messageCloser = RZ4MessageBox::create(""))) addChild(messageCloser);
    deviceNameLabel = component<fw::CCLabelBMFont>("DeviceNameValue");
    ipAddressLabel = component<fw::CCLabelBMFont>("IPAddressValue");
    for (fw::CCNode* node :
         {static_cast<fw::CCNode*>(overlayImage1), static_cast<fw::CCNode*>(overlayImage2),
          static_cast<fw::CCNode*>(genericProgressLabel), static_cast<fw::CCNode*>(updateProgressLabel),
          static_cast<fw::CCNode*>(downloadingProgressLabel),
          static_cast<fw::CCNode*>(uploadingProgressLabel), static_cast<fw::CCNode*>(restartLabel),
          static_cast<fw::CCNode*>(errorLabel), static_cast<fw::CCNode*>(deviceRestartingLabel),
          static_cast<fw::CCNode*>(progressMeter)})
        setShown(node, false);

    // The unit's texts are the unit's to choose, of any length: each keeps to its column, and a
    // name cut there shows whole on a tap.
    fitValue(ipAddressLabel, _deviceDefinition.address);
    fitValue(deviceNameLabel, _deviceDefinition.name);
    setText("ApplicationVersionValue", kApplicationVersion);
    fitValue(component<fw::CCLabelBMFont>("FirmwareVersionValue"), _deviceDefinition.version);

    if (firmwareUpdate) {
        firmwareUpdate->addListener(this);
        listening = true;
    }
    hookUpProxy();
    tapCount = 0;
    updateTestModeLabel();
}

void UtilitiesLayer::hookUpProxy() {
    ProxySettings const& settings = *ProxySettings::getInstance();
    proxyRefusal = std::make_unique<RefusedEntry>([this](std::string const& why, std::string const&) {
        showMessage(why);
        if (proxyRefusal->box()) placePanelClearOf(proxyRefusal->box());
    });
    struct Toggle {
        char const* id;
        int tag;
        bool selected;
    };
    for (Toggle const& t :
         {Toggle{"ProxyEnable", TAG_PROXY_ENABLE, settings.proxyEnable},
          Toggle{"ProxyAuthentication", TAG_PROXY_AUTHENTICATION, settings.proxyAuthentication}}) {
        auto* button = component<RZ4ControlButton>(t.id);
        if (!button) continue;
        button->setTag(t.tag);
        button->setSelected(t.selected);
        button->addTargetWithActionForControlEvents(this,
                                                    cccontrol_selector(UtilitiesLayer::proxyHandleButton),
                                                    fw::extension::CCControlEventTouchUpInside);
    }
    struct Box {
        char const* id;
        int tag;
        std::string const& text;
    };
    for (Box const& b : {Box{"ProxyIP", TAG_PROXY_IP, settings.proxyIP},
                         Box{"ProxyPort", TAG_PROXY_PORT, settings.proxyPort},
                         Box{"ProxyUser", TAG_PROXY_USER, settings.proxyUser},
                         Box{"ProxyPassword", TAG_PROXY_PASSWORD, settings.proxyPassword}}) {
        auto* box = component<RZ4TextBox>(b.id);
        if (!box) continue;
        box->setTag(b.tag);
        if (b.tag == TAG_PROXY_PASSWORD) box->setSecureTextEntry(true);
        if (b.tag == TAG_PROXY_PORT) {
            // A port is a whole number read whole; none typed is the default port, which the box
            // shows as its placeholder.
            box->setInputMode(RZ4TextBox::kRZ4TextBoxInputModeNumeric);
            NumberEntry::Rule port;
            port.lowest = 1.0;
            port.highest = double(ProxySettings::kHighestPort);
            port.emptyTaken = true;
            box->setNumberRule(port);
        }
        if (b.tag == TAG_PROXY_IP)
            box->setAdmittedCharacters(ProxySettings::kAddressCharacterSet, "the proxy's address",
                                       ProxySettings::kAddressCharacters);
        box->setContentText(b.text.c_str());
        box->addTargetWithActionForEvents(
            this, cccontrol_selector(UtilitiesLayer::proxyOnEnterPressed),
            RZ4TextBox::kRZ4TextBoxEventEnter | RZ4TextBox::kRZ4TextBoxEventFocusLost);
        box->addTargetWithActionForEvents(this, cccontrol_selector(UtilitiesLayer::onKeyboardWillShow),
                                          RZ4TextBox::kRZ4TextBoxEventKeyboardShown);
        box->addTargetWithActionForEvents(this, cccontrol_selector(UtilitiesLayer::onKeyboardWillHide),
                                          RZ4TextBox::kRZ4TextBoxEventKeyboardHidden);
    }
    showPortInUse();
}

void UtilitiesLayer::showPortInUse() {
    // None typed: the box shows in grey the port a transfer will ask, the address's own if it
    // names one.
    if (auto* box = component<RZ4TextBox>("ProxyPort"))
        box->setPlaceHolder(ProxySettings::portInUse(ProxySettings::getInstance()->proxyIP, "").c_str());
}

void UtilitiesLayer::onUnload() {
    leaveFirmwareService();
}

void UtilitiesLayer::leaveFirmwareService() {
    if (!listening) return;
    listening = false;
    if (firmwareUpdate) firmwareUpdate->removeListener(this);
}

// --- Buttons ---

bool UtilitiesLayer::awaitingOk() const {
    return okButton && okButton->isVisible();
}

void UtilitiesLayer::handleButton(fw::CCObject* sender, unsigned int) {
    // What the dimmed panel says is answered first: a touch that ended an edit with a refused port
    // (the box says so as the touch begins) must not also start what its button does.
    if (sender && sender != okButton && sender != cancelButton && awaitingOk()) return;
    if (sender && sender == activeUpdateButton) {
        if ((progress >= 1 && progress <= 99) || (overlayImage1 && overlayImage1->isVisible())) return;
        putPanelHome();
        setShown(overlayImage1, true);
        setShown(overlayImage2, true);
        showMeter(0);
        setShown(genericProgressLabel, true);
        setShown(cancelButton, true);
        fw::CCAction* start = fw::CCSequence::createWithTwoActions(
            fw::CCDelayTime::create(kStartDelay),
            fw::CCCallFunc::create(this, callfunc_selector(UtilitiesLayer::startUpdate)));
        start->setTag(kStartActionTag);
        runAction(start);
    } else if (sender && sender == checkButton) {
        const bool on = !checkButton->isSelected();
        fw::CCUserDefault::sharedUserDefault()->setBoolForKey(kCheckOnStart, on);
        fw::CCUserDefault::sharedUserDefault()->flush();
        checkButton->setSelected(on);
    } else if (sender && sender == cancelButton) {
        cancelUpdate();
    } else if (sender && sender == okButton) {
        if (messageCloser) messageCloser->endMessage(false);
        closeMessage();
    }
}

void UtilitiesLayer::closeMessage() {
    putPanelHome();
    for (fw::CCNode* node :
         {static_cast<fw::CCNode*>(okButton), static_cast<fw::CCNode*>(overlayImage1),
          static_cast<fw::CCNode*>(overlayImage2), static_cast<fw::CCNode*>(updateProgressLabel),
          static_cast<fw::CCNode*>(genericProgressLabel), static_cast<fw::CCNode*>(uploadingProgressLabel),
          static_cast<fw::CCNode*>(downloadingProgressLabel), static_cast<fw::CCNode*>(restartLabel),
          static_cast<fw::CCNode*>(errorLabel)})
        setShown(node, false);
    // A refusal held the bar; an update's outcome had already freed it.
    lockMenuBar(false);
    // A refused entry is the user's again, to mend.
    if (proxyRefusal) proxyRefusal->closed();
}

void UtilitiesLayer::keyEscapeClicked() {
    if (cancelButton && cancelButton->isVisible() && !RZ4MessageBox::keySpent()) cancelUpdate();
}

void UtilitiesLayer::holdMessage() {
    // The panel says it; it closes as every message does (a tap on it or beside it, Return, Escape).
    if (messageCloser) messageCloser->holdForOwnPanel([this] { closeMessage(); });
}

void UtilitiesLayer::cancelUpdate() {
    // An upload stops before its first byte: once the unit writes, its sending runs to its end (the
    // unit must not be left with half an image). The reading back of the unit's copy stops too, and
    // ends with what it left on the unit, which then shows.
    if (phase == PHASE_UPLOADING) {
        if (firmwareUpdate && firmwareUpdate->stopUnitCheck()) {
            setShown(cancelButton, false);
            return;
        }
        if (!firmwareUpdate || !firmwareUpdate->cancelUpload()) return;
    } else if (firmwareUpdate) {
        firmwareUpdate->cancel();
    }
    diag::info("The firmware update was cancelled");
    stopActionByTag(kStartActionTag);
    if (messageCloser) messageCloser->endMessage(false);
    for (fw::CCNode* node :
         {static_cast<fw::CCNode*>(cancelButton), static_cast<fw::CCNode*>(okButton),
          static_cast<fw::CCNode*>(overlayImage1), static_cast<fw::CCNode*>(overlayImage2),
          static_cast<fw::CCNode*>(progressMeter), static_cast<fw::CCNode*>(updateProgressLabel),
          static_cast<fw::CCNode*>(genericProgressLabel), static_cast<fw::CCNode*>(uploadingProgressLabel),
          static_cast<fw::CCNode*>(downloadingProgressLabel), static_cast<fw::CCNode*>(restartLabel),
          static_cast<fw::CCNode*>(errorLabel)})
        setShown(node, false);
    // The service reports nothing more of what was cancelled; the screen starts afresh.
    progress = 0;
    shownProgress = -1;
    answerReceived = false;
    availableAnswer = false;
    networkErrorSeen = false;
    phase = PHASE_IDLE;
    lockMenuBar(false);
}

void UtilitiesLayer::proxyHandleButton(fw::CCObject* sender, unsigned int) {
    if (awaitingOk()) return;
    ProxySettings& settings = *ProxySettings::getInstance();
    if (auto* button = dynamic_cast<RZ4ControlButton*>(sender)) {
        const bool on = !button->isSelected();
        if (button->getTag() == TAG_PROXY_AUTHENTICATION) {
            // Without a user name and a password there is nothing to log in with: every transfer
            // would meet the proxy's refusal, unsaid until then.
            const std::string refusal = on ? loginRefusal(settings.proxyUser, settings.proxyPassword) : "";
            if (!refusal.empty()) {
                showMessage(refusal);
                return;
            }
            button->setSelected(on);
            settings.proxyAuthentication = on;
        } else if (button->getTag() == TAG_PROXY_ENABLE) {
            // Without an address the transfers would go direct, unasked; with one no transfer can
            // use (saved before it was checked), every transfer would fail on it.
            if (on) {
                std::string refusal = blank(settings.proxyIP)
                                          ? kAddressNeeded
                                          : ProxySettings::addressRefusal(settings.proxyIP);
                // Both saved by an earlier version: which one counts would go unsaid.
                if (refusal.empty())
                    refusal = ProxySettings::portBoxRefusal(settings.proxyIP, settings.proxyPort);
                if (!refusal.empty()) {
                    showMessage(refusal);
                    return;
                }
            }
            button->setSelected(on);
            settings.proxyEnable = on;
        }
    }
    settings.save();
}

void UtilitiesLayer::proxyOnEnterPressed(fw::CCObject* sender, unsigned int) {
    auto* box = dynamic_cast<RZ4TextBox*>(sender);
    ProxySettings& settings = *ProxySettings::getInstance();
    // The port box refused what was typed and shows the saved port again: saved, it would only
    // show up later as a check that finds no connection.
    if (box && box->figureRefused()) {
        // The box gives the refused text back as typed: the message names what in it was wrong.
        box->keepRefusedEntry();
        proxyRefusal->refuse(box, portRefusal(box->getContentText()));
        return;
    }
    // Escape took the edit back, or the enter before this focus loss saved it: nothing to save.
    if (box && !box->isEdited()) return;
    const std::string text = box ? box->getContentText() : "";
    switch (box ? box->getTag() : 0) {
        case TAG_PROXY_IP: {
            const std::string address = ProxySettings::trimmedAddress(text);
            std::string refusal = ProxySettings::addressRefusal(address);
            if (refusal.empty() && settings.proxyEnable && address.empty()) refusal = kAddressNeeded;
            if (refusal.empty()) refusal = ProxySettings::addressPortRefusal(address, settings.proxyPort);
            if (!refusal.empty()) {
                proxyRefusal->refuse(box, refusal);
                return;
            }
            if (address != text) box->setContentText(address.c_str());
            settings.proxyIP = address;
            showPortInUse();
            break;
        }
        case TAG_PROXY_PORT:
            if (!ProxySettings::isPortText(text)) {
                const std::string refusal = portRefusal(text);
                proxyRefusal->refuse(box, refusal.empty() ? kPortRule : refusal);
                return;
            }
            if (const std::string refusal = ProxySettings::portBoxRefusal(settings.proxyIP, text);
                !refusal.empty()) {
                proxyRefusal->refuse(box, refusal);
                return;
            }
            settings.proxyPort = text;
            break;
        case TAG_PROXY_USER:
        case TAG_PROXY_PASSWORD: {
            // As the address while the proxy is on: a login in use cannot lose what it logs in with.
            const bool user = box->getTag() == TAG_PROXY_USER;
            const bool emptied = user ? blank(text) : text.empty();
            const std::string refusal =
                settings.proxyAuthentication && emptied ? (user ? kUserNeeded : kPasswordNeeded) : "";
            if (!refusal.empty()) {
                proxyRefusal->refuse(box, refusal);
                return;
            }
            (user ? settings.proxyUser : settings.proxyPassword) = text;
            break;
        }
        default:
            break;
    }
    settings.save();
}

void UtilitiesLayer::showMessage(std::string const& text) {
    diag::info(text);
    // A running update keeps its own display; only an idle screen lends it to the message.
    if (phase != PHASE_IDLE || !errorLabel) return;
    putPanelHome();
    for (fw::CCNode* node :
         {static_cast<fw::CCNode*>(restartLabel), static_cast<fw::CCNode*>(deviceRestartingLabel)})
        setShown(node, false);
    errorLabel->setString(text.c_str());
    fitErrorLabel();
    setShown(overlayImage1, true);
    setShown(overlayImage2, true);
    setShown(errorLabel, true);
    setShown(okButton, true);
    holdMessage();
    // The touch that ended the edit may be on its way to the menu bar: it stays here until OK.
    lockMenuBar(true);
}

void UtilitiesLayer::placePanelClearOf(RZ4TextBox* box) {
    if (!overlayImage2 || !box) return;
    // The refused text stays in view: no shade over it, and the panel with its reason and OK stands
    // beside the box, clear of it and, where a place allows, of the screen's other boxes, buttons
    // and texts.
    setShown(overlayImage1, false);
    const fw::CCRect panel = ClearPlacement::worldFrame(overlayImage2);
    const fw::CCSize screen = fw::CCDirector::sharedDirector()->getWinSize();
    std::vector<fw::CCNode const*> skip = {overlayImage2, box};
    for (fw::CCNode* node : {static_cast<fw::CCNode*>(errorLabel), static_cast<fw::CCNode*>(okButton)})
        if (node) skip.push_back(node);
    const ClearPlacement::Place place = ClearPlacement::place(
        ClearPlacement::worldFrame(box), ClearPlacement::shownFrames(this, skip),
        fw::CCRect(0.f, 0.f, screen.width, screen.height), [&](float) { return panel.size; },
        panel.size.width, panel.size.width, kPanelGap);
    panelShift = place.frame.origin - panel.origin;
    for (fw::CCNode* node : {static_cast<fw::CCNode*>(overlayImage2), static_cast<fw::CCNode*>(errorLabel),
                             static_cast<fw::CCNode*>(okButton)})
        if (node) node->setPosition(node->getPosition() + panelShift);
}

void UtilitiesLayer::putPanelHome() {
    if (panelShift.equals(fw::CCPointZero)) return;
    for (fw::CCNode* node : {static_cast<fw::CCNode*>(overlayImage2), static_cast<fw::CCNode*>(errorLabel),
                             static_cast<fw::CCNode*>(okButton)})
        if (node) node->setPosition(node->getPosition() - panelShift);
    panelShift = fw::CCPointZero;
}

void UtilitiesLayer::onKeyboardWillShow(fw::CCObject* sender, unsigned int) {
    auto* box = dynamic_cast<RZ4TextBox*>(sender);
    if (!box) return;
    stopActionByTag(kMoveActionTag);
    const fw::CCRect keyboard = box->getKeyboardEndRect();
    const fw::CCPoint world =
        box->getParent() ? box->getParent()->convertToWorldSpace(box->getPosition()) : box->getPosition();
    if (!keyboard.containsPoint(world)) return;
    fw::CCAction* move = fw::CCMoveBy::create(box->getKeyboardDuration(),
                                              fw::CCPoint(0.f, keyboard.size.height) - getPosition());
    move->setTag(kMoveActionTag);
    runAction(move);
}

void UtilitiesLayer::onKeyboardWillHide(fw::CCObject* sender, unsigned int) {
    auto* box = dynamic_cast<RZ4TextBox*>(sender);
    if (!box) return;
    stopActionByTag(kMoveActionTag);
    fw::CCAction* move = fw::CCMoveBy::create(box->getKeyboardDuration(), fw::CCPointZero - getPosition());
    move->setTag(kMoveActionTag);
    runAction(move);
}

// --- Update ---

void UtilitiesLayer::showMeter(int percent) {
    if (!progressMeter) return;
    progressMeter->setVisible(true);
    progressMeter->setPercentValue(static_cast<float>(percent));
}

void UtilitiesLayer::startUpdate() {
    if (!firmwareUpdate) return;
    if (fw::CCUserDefault::sharedUserDefault()->getBoolForKey(kUpdateAvailable, false)) {
        phase = PHASE_DOWNLOADING;
        firmwareUpdate->start(PHASE_DOWNLOAD);
    } else {
        // A check waits for its own answer, not one left over from before.
        answerReceived = false;
        availableAnswer = false;
        phase = PHASE_CHECKING;
        firmwareUpdate->start(PHASE_CHECK);
        setShown(updateProgressLabel, true);
        setShown(genericProgressLabel, false);
        setShown(uploadingProgressLabel, false);
        setShown(downloadingProgressLabel, false);
    }
    progress = 0;
    lockMenuBar(true);
}

void UtilitiesLayer::update(float) {
    // A touch that ended an edit with a refused port may have given another box the focus: while
    // the panel says why, no box takes keys (Return and Escape close it).
    if (awaitingOk() && RZ4TextBox::hasFocus)
        for (char const* id : {"ProxyIP", "ProxyPort", "ProxyUser", "ProxyPassword"})
            if (component<RZ4TextBox>(id) == RZ4TextBox::hasFocus) RZ4TextBox::hasFocus->setFocus(false);
    switch (phase) {
        case PHASE_CHECKING:
            if (networkErrorSeen) {
                updateError();
            } else if (answerReceived) {
                diag::info("Update Availiability info received ");
                phaseDone();
            }
            break;
        case PHASE_DOWNLOADING:
        case PHASE_UPLOADING:
            if (networkErrorSeen) {
                updateError();
                break;
            }
            if (phase == PHASE_UPLOADING) followUpload();
            if (progress != shownProgress) {
                showMeter(progress);
                shownProgress = progress;
            }
            if (progress == 100) {
                showMeter(100);
                if (phase == PHASE_DOWNLOADING) progress = 0;
                phaseDone();
            }
            break;
        default:
            // The restart announced may still not come (the unit's image was replaced meanwhile):
            // the screen then says why instead.
            if (networkErrorSeen && deviceRestartingLabel && deviceRestartingLabel->isVisible()) {
                setShown(deviceRestartingLabel, false);
                updateError();
            }
            break;
    }
}

void UtilitiesLayer::phaseDone() {
    switch (phase) {
        case PHASE_CHECKING:
            answerReceived = false;
            progress = 0;
            if (availableAnswer) {
                setShown(updateProgressLabel, false);
                setShown(genericProgressLabel, false);
                setShown(uploadingProgressLabel, false);
                setShown(downloadingProgressLabel, true);
                availableAnswer = false;
                phase = PHASE_DOWNLOADING;
                if (firmwareUpdate) firmwareUpdate->start(PHASE_DOWNLOAD);
            } else {
                endUpdate(restartLabel, true);
            }
            break;
        case PHASE_DOWNLOADING:
            setShown(updateProgressLabel, false);
            setShown(genericProgressLabel, false);
            setShown(uploadingProgressLabel, true);
            setShown(downloadingProgressLabel, false);
            if (uploadingProgressLabel) uploadingProgressLabel->setString(uploadingPanelText.c_str());
            progress = 0;
            phase = PHASE_UPLOADING;
            if (firmwareUpdate) firmwareUpdate->start(PHASE_UPLOAD);
            // Cancel stays until the upload's first byte goes; from there on the update runs to its end.
            setShown(cancelButton, firmwareUpdate && firmwareUpdate->uploadCancellable());
            break;
        case PHASE_UPLOADING:
            endUpdate(deviceRestartingLabel, false);
            break;
        default:
            break;
    }
}

void UtilitiesLayer::followUpload() {
    if (!firmwareUpdate) return;
    // Cancel shows while the upload can still be stopped: before its first byte, and while the
    // unit's copy is read back.
    if (cancelButton && cancelButton->isVisible() != firmwareUpdate->uploadCancellable())
        setShown(cancelButton, !cancelButton->isVisible());
    // The meter shows the sending, then the reading back of the unit's copy: the label says which.
    const std::string step = firmwareUpdate->getStepText();
    const std::string& text = step.empty() ? uploadingPanelText : step;
    if (uploadingProgressLabel && text != uploadingProgressLabel->getString())
        uploadingProgressLabel->setString(text.c_str());
}

void UtilitiesLayer::updateError() {
    // The panel's text stands for any failure; the service says which one happened.
    const std::string why = firmwareUpdate ? firmwareUpdate->getErrorText() : std::string();
    if (errorLabel) errorLabel->setString(why.empty() ? errorPanelText.c_str() : why.c_str());
    fitErrorLabel();
    setShown(restartLabel, false);
    endUpdate(errorLabel, true);
    networkErrorSeen = false;
    // The failed update is over: later reports (a second check's answer) must not start a download
    // or an upload behind the error, and the button works again.
    progress = 0;
}

void UtilitiesLayer::fitErrorLabel() {
    if (!errorLabel || !overlayImage2 || !okButton) return;
    // Lines of a long reason stay between the panel's top edge and OK: the block keeps the panel's
    // place where it fits, moves down from the edge where it does not, and shrinks past the room.
    const float top = overlayImage2->boundingBox().getMaxY() - kOutcomeGap;
    const float bottom = okButton->boundingBox().getMaxY() + kOutcomeGap;
    errorLabel->setScale(1.f);
    // Even lines: a message that just overflows one line reads as two halves, not as a line and a
    // phrase's last words ("from 1" over "to 65535").
    LabelFit::balanceLines(*errorLabel, overlayImage2->getContentSize().width - kOutcomeMargin);
    const float height = errorLabel->getContentSize().height;
    const float scale = height > top - bottom && height > 0.f ? (top - bottom) / height : 1.f;
    errorLabel->setScale(scale);
    const float above = height * scale * (1.f - errorLabel->getAnchorPoint().y);
    const float below = height * scale * errorLabel->getAnchorPoint().y;
    float y = std::min(errorLabelHome.y, top - above);
    y = std::max(y, bottom + below);
    errorLabel->setPosition(fw::CCPoint(errorLabelHome.x, y));
}

void UtilitiesLayer::endUpdate(fw::CCNode* outcome, bool offerOk) {
    for (fw::CCNode* node :
         {static_cast<fw::CCNode*>(progressMeter), static_cast<fw::CCNode*>(updateProgressLabel),
          static_cast<fw::CCNode*>(genericProgressLabel), static_cast<fw::CCNode*>(uploadingProgressLabel),
          static_cast<fw::CCNode*>(downloadingProgressLabel), static_cast<fw::CCNode*>(cancelButton)})
        setShown(node, false);
    setShown(outcome, true);
    if (offerOk) {
        setShown(okButton, true);
        holdMessage();
    }
    // Every message with "OK" holds the menu bar until it is pressed, as a refusal does.
    lockMenuBar(offerOk && okButton);
    phase = PHASE_IDLE;
}

// --- Listener ---

void UtilitiesLayer::updateProgress(int percent) {
    if (phase != PHASE_CHECKING) progress = percent;
}

void UtilitiesLayer::updateAvailable(bool available, std::string) {
    diag::info(available ? "updateNeeded ? 1" : "updateNeeded ? 0");
    availableAnswer = available;
    answerReceived = true;
}

void UtilitiesLayer::networkError() {
    diag::info("networkError  ");
    networkErrorSeen = true;
}

// --- Hidden test-mode switch ---

bool UtilitiesLayer::ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) {
    ControlLayer::ccTouchBegan(touch, event);
    showWholeName(touch);
    auto* label = component<fw::CCNode>("FirmwareUpdateLabel");
    bool onLabel = false;
    if (label && touch) {
        const fw::CCSize size = label->getContentSize();
        onLabel = fw::CCRect(0.f, 0.f, size.width, size.height)
                      .containsPoint(label->convertTouchToNodeSpace(touch));
    }
    tapCount = onLabel ? tapCount + 1 : 0;
    updateTestModeLabel();
    return false;
}

void UtilitiesLayer::ccTouchMoved(fw::CCTouch*, fw::CCEvent*) {}
void UtilitiesLayer::ccTouchEnded(fw::CCTouch*, fw::CCEvent*) {}
void UtilitiesLayer::ccTouchCancelled(fw::CCTouch*, fw::CCEvent*) {}

void UtilitiesLayer::updateTestModeLabel() {
    ProxySettings& settings = *ProxySettings::getInstance();
    int countdown = 0;
    if (tapCount >= kTestModeTaps) {
        tapCount = 0;
        settings.testMode = !settings.testMode;
        settings.save();
    } else if (tapCount >= kCountdownFrom) {
        countdown = kTestModeTaps - tapCount;
    }
    std::string text = "Firmware Update";
    if (settings.testMode) text += " (test)";
    if (countdown) text += " " + std::to_string(countdown);
    setText("FirmwareUpdateLabel", text);
}
