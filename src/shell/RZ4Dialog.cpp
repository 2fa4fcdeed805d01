#include "shell/RZ4Dialog.h"

#include <algorithm>
#include <climits>

#include "controls/bound/ButtonFactory.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/RZ4ScrollView.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "framework/model/actions/CCFadeTo.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/LabelFit.h"
#include "shell/RZ4MessageBox.h"
#include "shell/RefusedEntry.h"

using fw::extension::CCControlStateNormal;

namespace {

constexpr float kDialogTitleFromTop = 33.f;
constexpr float kDialogButtonHalfGap = 12.5f;  // half the gap between OK and Cancel
constexpr float kDialogButtonY = 33.f;
constexpr float kDialogTextBoxAboveButtons = 66.f;
// Kept free between a wrapped title's last line and the text box below it.
constexpr float kDialogTitleAboveTextBox = 10.f;
// A message read alone needs more air above the buttons that answer it, about the panel's margin at
// its top, or it reads as part of them.
constexpr float kDialogTitleAboveButtons = 28.f;
constexpr int kDialogFadeActionTag = 0x0D1A;
constexpr float kDialogReasonAboveTextBox = 6.f;
// Kept free between a grown panel and the window's bottom edge or the menu bar.
constexpr float kDialogMarginInWindow = 10.f;
// How far the text box's text stands in from its left and right edges, as on the screens.
constexpr float kDialogTextInset = 6.f;
// A refusal reads apart from the grey title.
constexpr fw::ccColor3B kDialogReasonColour{255, 200, 120};

fw::ccColor4B opaqueColour(fw::ccColor3B c) {
    return fw::ccColor4B{c.r, c.g, c.b, 255};
}

}  // namespace

// ============================================================================================
// Creation
// ============================================================================================

RZ4Dialog* RZ4Dialog::create(fw::CCNode& target, fw::CCPoint const& centre, Action action, int okTag,
                             int cancelTag, int editBoxTag, std::string const& title,
                             std::string const& placeholder, RZ4TextBox::RZ4TextBoxInputMode inputMode,
                             int z) {
    return fw::ccCreate<RZ4Dialog>([&](RZ4Dialog* dialog) {
        dialog->_placeholder = placeholder;
        return dialog->init(target, centre, action, okTag, cancelTag, editBoxTag, title, placeholder,
                            inputMode, z);
    });
}

bool RZ4Dialog::init(fw::CCNode& target, fw::CCPoint const& centre, Action action, int okTag, int cancelTag,
                     int editBoxTag, std::string const& title, std::string const& placeholder,
                     RZ4TextBox::RZ4TextBoxInputMode inputMode, int z) {
    _noTextBox = editBoxTag == kNoTextBox;
    const fw::CCSize panelSize = _noTextBox ? fw::CCSize(400.f, 175.f) : fw::CCSize(450.f, 225.f);
    if (!fw::CCLayerColor::init()) return false;

    // The whole layer is the dimming behind the panel.
    setZOrder(z);
    setContentSize(fw::CCDirector::sharedDirector()->getWinSize());
    setOpacity(0);
    setColor(nsGuiSpecification::ccVERY_DARK_GREY);
    // Only the dimming fades: a panel faded with it would let the screen show through.
    setCascadeOpacityEnabled(false);

    _panel =
        fw::CCLayerColor::create(opaqueColour(nsGuiSpecification::ccGREY), panelSize.width, panelSize.height);
    _panel->ignoreAnchorPointForPosition(false);
    _panel->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
    _panel->setPosition(centre);
    _centreY = centre.y;
    _panel->setVisible(false);
    addChild(_panel, z, kPanelTag);

    _shadow = fw::CCLayerColor::create(fw::ccColor4B{20, 20, 20, 30}, panelSize.width, panelSize.height);
    _shadow->setPosition(fw::CCPoint(-4.f, -4.f));
    _panel->addChild(_shadow, z - 1, kShadowTag);

    _title = fw::CCLabelBMFont::create(title.c_str(), nsGuiSpecification::FONT_BIG_TYPE,
                                       panelSize.width - 70.f, fw::kCCTextAlignmentCenter);
    if (!_title) return false;
    // A long name in a title breaks where it must rather than running out of the panel.
    _title->setLineBreakWithoutSpace(true);
    _title->setAnchorPoint(fw::CCPoint(0.5f, 1.f));
    _title->setPosition(fw::CCPoint(panelSize.width * 0.5f, panelSize.height - kDialogTitleFromTop));
    _panel->addChild(_title, z);

    // "OK" reaches the owner through the dialog, which first lets the text box say what it takes.
    _target = &target;
    _action = action;
    _ok = ButtonFactory::create(*_panel, "OK", panelSize.width * 0.5f - kDialogButtonHalfGap, kDialogButtonY,
                                cccontrol_selector(RZ4Dialog::okPressed), *this, okTag,
                                nsGuiSpecification::BUTTON_WIDTH, z, true);
    _cancel = ButtonFactory::create(*_panel, "Cancel", panelSize.width * 0.5f + kDialogButtonHalfGap,
                                    kDialogButtonY, action, target, cancelTag,
                                    nsGuiSpecification::BUTTON_WIDTH, z, true);
    if (!_ok || !_cancel) return false;
    _ok->setAnchorPoint(fw::CCPoint(1.f, 0.f));
    if (fw::extension::CCScale9Sprite* normal = fw::extension::CCScale9Sprite::create("Common/Button.png"))
        _cancel->setBackgroundSpriteForState(normal, CCControlStateNormal);
    _cancel->setAnchorPoint(fw::CCPoint(0.f, 0.f));

    if (!_noTextBox) {
        const fw::CCSize boxSize(nsGuiSpecification::BUTTON_WIDTH * 2.f + 25.f,
                                 nsGuiSpecification::FONT_BIG_SIZE * 4.f / 3.f);
        _textBox = RZ4TextBox::create(nsGuiSpecification::ccDARK_GREY, placeholder.c_str(), boxSize,
                                      fw::kCCTextAlignmentLeft, nsGuiSpecification::FONT_BIG_TYPE,
                                      nsGuiSpecification::FONT_BIG_TYPE, nsGuiSpecification::FONT_BIG_SIZE,
                                      2.f, fw::ccWHITE, nsGuiSpecification::ccLIGHT_GREY);
        if (!_textBox) return false;
        // The text keeps the room from the frame that the screens' boxes keep; the view stays as tall
        // as the small margin leaves it, so a big letter's accent and tail still show.
        RZ4ScrollView* view = _textBox->getTextView();
        view->setViewSize(fw::CCSize(boxSize.width - 2.f * kDialogTextInset, view->getViewSize().height));
        view->setPositionX(kDialogTextInset);
        _textBox->setPosition(fw::CCPoint(
            panelSize.width * 0.5f,
            boxSize.height * 0.5f + nsGuiSpecification::BUTTON_HEIGHT + kDialogTextBoxAboveButtons));
        _textBox->setInputMode(inputMode);
        _textBox->addTargetWithActionForEvents(&target, action, RZ4TextBox::kRZ4TextBoxEventEnter);
        // A reason speaks of the text it refused: it goes once that text is edited.
        _textBox->addTargetWithActionForEvents(this, cccontrol_selector(RZ4Dialog::textChanged),
                                               RZ4TextBox::kRZ4TextBoxEventTextChanged);
        // What the box refuses as it is typed is said in the panel, which grows to hold it, rather
        // than in the box's note, which would run out over the screen beside the dialog. Registered
        // after the owner's action, so a Return's reason of the owner's stays.
        _textBox->setNoteShown(false);
        _textBox->addTargetWithActionForEvents(
            this, cccontrol_selector(RZ4Dialog::boxRefusal),
            RZ4TextBox::kRZ4TextBoxEventInputRefused | RZ4TextBox::kRZ4TextBoxEventEnter);
        // Hidden with the dialog: it must not take the focus from taps on the screen below.
        _textBox->setTouchEnabled(false);
        _panel->addChild(_textBox, z, editBoxTag);
    }
    _height = panelSize.height;
    makeRoomForTitle();
    setKeypadEnabled(true);
    return true;
}

RZ4Dialog::~RZ4Dialog() = default;

void RZ4Dialog::refuseEntry(std::string const& reason) {
    if (!_textBox) {
        showReason(reason);
        return;
    }
    if (!_refusal) _refusal = std::make_unique<RefusedEntry>(this);
    _refusal->refuse(_textBox, reason);
}

// ============================================================================================
// Showing
// ============================================================================================

void RZ4Dialog::show(bool show, std::string const* content, std::string const* title) {
    _shown = show;
    _claimedBy = nullptr;
    stopActionByTag(kDialogFadeActionTag);
    fw::CCAction* fade = nullptr;
    if (show) {
        if (_errorBox) _errorBox->endMessage(false);
        showReason("");
        applyContent(content);
        if (title) {
            _title->setString(title->c_str());
            makeRoomForTitle();
        }
        setTouchEnabled(true);
        _ok->setEnabled(true);
        _cancel->setEnabled(true);
        if (_textBox) _textBox->setTouchEnabled(true);
        fade = fw::CCFadeTo::create(float(nsGuiSpecification::DIALOG_FADE_TIME), kShownOpacity);
        _panel->setVisible(true);
        if (_textBox) {
            _textBox->setHoldsFocus(true);
            _textBox->setFocus(true);
        }
    } else {
        // A reason speaks of the entry just refused; the next time the dialog opens anew.
        showReason("");
        setTouchEnabled(false);
        _ok->setEnabled(false);
        _cancel->setEnabled(false);
        if (_textBox) {
            _textBox->setTouchEnabled(false);
            _textBox->setHoldsFocus(false);
            // A hidden dialog must not keep the keyboard: a later Return would still send the
            // edit-box tag to the owner.
            _textBox->setFocus(false);
        }
        _panel->setVisible(false);
        fade = fw::CCFadeTo::create(float(nsGuiSpecification::DIALOG_FADE_TIME), 0);
    }
    fade->setTag(kDialogFadeActionTag);
    runAction(fade);
}

void RZ4Dialog::applyContent(std::string const* content) {
    if (!_textBox) return;
    if (!content || !_textBox->setContentText(content->c_str())) _textBox->setContentText("");
}

// ============================================================================================
// Text
// ============================================================================================

std::string RZ4Dialog::getString() const {
    return _textBox ? std::string(_textBox->getContentText()) : std::string();
}

std::string RZ4Dialog::getContentText() const {
    return getString();
}

bool RZ4Dialog::isComplete() const {
    return _textBox && _textBox->isComplete();
}

void RZ4Dialog::clearContentText() {
    setContentText("");
}

void RZ4Dialog::setContentText(std::string const& text) {
    // A reason speaks of the text the box held: a text set in its place makes it untrue.
    if (_textBox && _textBox->setContentText(text.c_str())) showReason("");
}

void RZ4Dialog::setSecureTextEntry(bool secure) {
    if (_textBox) _textBox->setSecureTextEntry(secure);
}

void RZ4Dialog::showReason(std::string const& text) {
    _reasonFromBox = false;
    if (!_reason) {
        if (text.empty()) return;
        _reason =
            fw::CCLabelBMFont::create("", nsGuiSpecification::FONT_MEDIUM_TYPE,
                                      _panel->getContentSize().width - 40.f, fw::kCCTextAlignmentCenter);
        if (!_reason) return;
        _reason->setLineBreakWithoutSpace(true);
        _reason->setAnchorPoint(fw::CCPoint(0.5f, 0.f));
        _reason->setColor(kDialogReasonColour);
        _panel->addChild(_reason, _title->getZOrder());
    }
    _reasonText = text;
    _reason->setString(text.c_str());
    _reason->setVisible(!text.empty());
    makeRoomForTitle();
}

void RZ4Dialog::textChanged(fw::CCObject*, unsigned int) {
    const std::string refusal = _textBox->refusalText();
    if (_reasonFromBox && !refusal.empty()) {
        // The box's refusal still stands, and what it says the next Return takes follows the text.
        if (refusal != _reasonText) {
            showReason(refusal);
            _reasonFromBox = true;
        }
        return;
    }
    if (!getReason().empty()) showReason("");
}

void RZ4Dialog::okPressed(fw::CCObject*, unsigned int event) {
    // A click on "OK" takes a refused entry as Return does: the first one says what the next takes.
    if (_textBox && !_textBox->confirmEntry("OK")) return;
    if (_reasonFromBox) showReason("");
    (_target->*_action)(_ok, event);
}

void RZ4Dialog::boxRefusal(fw::CCObject*, unsigned int event) {
    const std::string refusal = _textBox->refusalText();
    if (event == RZ4TextBox::kRZ4TextBoxEventInputRefused && !refusal.empty()) {
        showReason(refusal);
        _reasonFromBox = true;
    } else if (_reasonFromBox && refusal.empty()) {
        showReason("");
    }
}

std::string RZ4Dialog::getReason() const {
    return _reason && _reason->isVisible() ? _reasonText : std::string();
}

void RZ4Dialog::setPlacheHolderText(std::string const& text) {
    _placeholder = text;
    setContentText(_placeholder);
}

void RZ4Dialog::clearPlaceHolderText() {
    setPlacheHolderText(std::string());
}

// ============================================================================================
// Layout, links and tags
// ============================================================================================

void RZ4Dialog::setDialogHeight(float height) {
    _height = height;
    applyHeight(height);
    makeRoomForTitle();
}

void RZ4Dialog::applyHeight(float height) {
    _panel->changeHeight(height);
    _shadow->changeHeight(height);
    _title->setPosition(fw::CCPoint(_panel->getContentSize().width * 0.5f, height - kDialogTitleFromTop));
}

void RZ4Dialog::makeRoomForTitle() {
    // The title wraps downward from the top: the panel grows until its last line clears the text box,
    // or the buttons where there is none.
    float below = _textBox ? _textBox->getPositionY() + _textBox->getContentSize().height * 0.5f
                           : kDialogButtonY + nsGuiSpecification::BUTTON_HEIGHT;
    const float titleRoom = (_textBox ? kDialogTitleAboveTextBox : kDialogTitleAboveButtons) +
                            _title->getContentSize().height + kDialogTitleFromTop;
    const float withoutReason = std::max(_height, below + titleRoom);
    // The panel stays inside the window and clear of the menu bar, which is drawn over the screens.
    const float roomTop = fw::CCDirector::sharedDirector()->getWinSize().height -
                          nsGuiSpecification::MENU_BAR_TOP_TILE_HEIGHT - kDialogMarginInWindow;
    const float roomBottom = kDialogMarginInWindow;
    if (_reason && _reason->isVisible()) {
        // A reason taller than what is left of that room loses its end to "...".
        const float reasonRoom = roomTop - roomBottom - below - kDialogReasonAboveTextBox - titleRoom;
        _reason->setString(_reasonText.c_str());
        if (_reason->getContentSize().height > reasonRoom)
            LabelFit::fitHeight(*_reason, _reasonText, std::max(reasonRoom, 0.f));
        _reason->setPosition(
            fw::CCPoint(_panel->getContentSize().width * 0.5f, below + kDialogReasonAboveTextBox));
        below += kDialogReasonAboveTextBox + _reason->getContentSize().height;
    }
    const float height = std::max(_height, below + titleRoom);
    applyHeight(height);
    // A reason comes while the user is typing: the room for it is added at the top, so the text box
    // and the buttons stay where they are on the screen, under the user's eyes and pointer; only a
    // panel that would then reach the menu bar comes down, as far as it must.
    const float bottom = std::max(roomBottom, std::min(_centreY - withoutReason * 0.5f, roomTop - height));
    _panel->setPositionY(bottom + height * 0.5f);
}

void RZ4Dialog::setOkTag(int tag) {
    _ok->setTag(tag);
}

void RZ4Dialog::setCancelTag(int tag) {
    _cancel->setTag(tag);
}

void RZ4Dialog::setEditBoxTag(int tag) {
    if (_textBox) _textBox->setTag(tag);
}

// ============================================================================================
// Touch
// ============================================================================================

bool RZ4Dialog::ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) {
    _claimedBy = nullptr;
    if (!_shown) return true;
    fw::CCTouchDelegate* const controls[] = {_ok, _cancel, _textBox};
    for (fw::CCTouchDelegate* control : controls) {
        if (control && control->ccTouchBegan(touch, event) && !_claimedBy) _claimedBy = control;
    }
    // Whatever was touched, typing goes on into the field (the owner may have hidden the dialog from
    // a button's action meanwhile).
    if (_shown && _textBox) _textBox->setFocus(true);
    return true;
}

void RZ4Dialog::ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) {
    if (_shown && _claimedBy) _claimedBy->ccTouchMoved(touch, event);
}

void RZ4Dialog::ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) {
    fw::CCTouchDelegate* claimer = _claimedBy;
    _claimedBy = nullptr;
    if (_shown && claimer) claimer->ccTouchEnded(touch, event);
}

void RZ4Dialog::registerWithTouchDispatcher() {
    fw::CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, INT_MIN + 1, true);
}

// ============================================================================================
// Keys
// ============================================================================================

bool RZ4Dialog::ccWheelScrolled(fw::CCTouch*, float) {
    return _shown;
}

bool RZ4Dialog::keyForAMessage() const {
    // A message over the dialog is answered first: the key that closes it (whichever of the two
    // hears it first) must not also cancel or confirm the dialog under it.
    return RZ4MessageBox::keySpent() || (_errorBox && _errorBox->awaitsDismissal());
}

void RZ4Dialog::keyEscapeClicked() {
    if (_shown && _cancel->isEnabled() && !keyForAMessage())
        _cancel->sendActionsForControlEvents(fw::extension::CCControlEventTouchUpInside);
}

void RZ4Dialog::keyReturnClicked() {
    if (_shown && _ok->isEnabled() && !keyForAMessage())
        _ok->sendActionsForControlEvents(fw::extension::CCControlEventTouchUpInside);
}
