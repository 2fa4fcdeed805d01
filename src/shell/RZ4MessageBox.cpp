#include "shell/RZ4MessageBox.h"

#include <algorithm>
#include <cstdio>

#include "controls/widgets/ClearPlacement.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "framework/model/actions/CCAnimate.h"
#include "framework/model/actions/CCAnimation.h"
#include "framework/model/actions/CCCallFunc.h"
#include "framework/model/actions/CCFadeOut.h"
#include "framework/model/actions/CCRepeatForever.h"
#include "framework/model/actions/CCSequence.h"
#include "framework/model/base/CCString.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/input/CCKeypadDispatcher.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/LabelFit.h"

using fw::extension::CCControlStateNormal;
using fw::extension::CCScale9Sprite;

namespace {

constexpr int kBusyFrames = 12;
// The cause's lines run across the box under the text (whose label sits a quarter up from its
// middle), from just under the text's baseline down to the box's lower edge less a margin.
constexpr float kCauseTop = 0.42f;     ///< of the box's height
constexpr float kCauseBottom = 0.08f;  ///< of the box's height
// The cause's lines keep this far from the box's sides; the text, in its larger font, a little less,
// so that a sentence of a message ("Nothing needed changing on the unit") still shows whole.
constexpr float kCauseSideMargin = 24.f;
constexpr float kTextSideMargin = 12.f;
constexpr float kBusyFrameTime = 0.125f;
/// The narrowest a box kept clear of an area gets: its cause still reads in a few words a line.
constexpr float kNarrowestPanel = 320.f;
/// The text's label has this point of its height at the middle of a box of the standard height.
constexpr float kTitleAnchorY = 0.25f;
/// A box kept clear of an area is as tall as its lines: this much above its text and below its
/// cause, and this much between them; so it finds room between a screen's rows.
constexpr float kCompactMargin = 14.f;
constexpr float kCompactCauseGap = 4.f;
/// A box kept clear of an area keeps this far from the window's edges.
constexpr float kWindowMargin = 8.f;

/// A nine-slice sprite of the image, or an empty one (drawing nothing) when it cannot be loaded.
CCScale9Sprite* nineSlice(const char* file) {
    if (CCScale9Sprite* sprite = CCScale9Sprite::create(file)) return sprite;
    return CCScale9Sprite::create();
}

}  // namespace

// ============================================================================================
// Creation
// ============================================================================================

RZ4MessageBox* RZ4MessageBox::create(std::string const& title, CCScale9Sprite* background) {
    return fw::ccCreate<RZ4MessageBox>(
        [&](RZ4MessageBox* box) { return box->initWithTitleAndBackground(title, background); });
}

bool RZ4MessageBox::initWithTitleAndBackground(std::string const& title, CCScale9Sprite* background) {
    setZOrder(nsGuiSpecification::ZORDER_MESSAGE_BOX);
    _background = background ? background : nineSlice("Common/Button.png");
    _background->retain();
    _transparent = nineSlice("Common/ButtonTransparent.png");
    _transparent->retain();

    fw::CCLabelBMFont* label = fw::CCLabelBMFont::create(title.c_str(), nsGuiSpecification::FONT_HUGE_TYPE);
    if (!label || !initWithLabelAndBackgroundSprite(label, _background)) return false;
    setLabelAnchorPoint(fw::CCPoint(0.5f, kTitleAnchorY));

    setZoomOnTouchDown(false);
    setKeypadEnabled(true);
    setCascadeOpacityEnabled(true);
    setOpacity(0);

    const fw::CCSize design = fw::CCDirector::sharedDirector()->getWinSize();
    setPreferredSize(fw::CCSize(design.width * 0.5f * 1.15f, nsGuiSpecification::MESSAGE_BOX_HEIGHT));
    setPosition(fw::CCPoint(design.width * 0.5f, design.height * 0.5f));

    fw::CCAnimation* animation = fw::CCAnimation::create();
    for (int i = 1; i <= kBusyFrames; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "Common/BusyProgressFrame%d.png", i);
        animation->addSpriteFrameWithFileName(name);
    }
    animation->setDelayPerUnit(kBusyFrameTime);
    animation->setRestoreOriginalFrame(true);
    _busy = fw::CCSprite::create();
    const fw::CCSize size = getContentSize();
    _busy->setPosition(fw::CCPoint(size.width * 0.5f, size.height * 0.25f));
    // The sequence stops the animation at the end of every cycle, which puts the sprite's frame
    // from before the animation back; a bare repeat would only restart it.
    _busy->runAction(
        fw::CCRepeatForever::create(fw::CCSequence::create(fw::CCAnimate::create(animation), nullptr)));
    _busy->setVisible(false);
    addChild(_busy, 1);
    return true;
}

RZ4MessageBox::~RZ4MessageBox() {
    gone();
    CC_SAFE_RELEASE(_background);
    CC_SAFE_RELEASE(_transparent);
}

// ============================================================================================
// Messages
// ============================================================================================

void RZ4MessageBox::displayMessage(std::string const& text, unsigned int flags) {
    displayMessage(text, flags, std::string());
}

void RZ4MessageBox::displayMessage(std::string const& text, unsigned int flags, std::string const& cause) {
    _modal = (flags & kModal) != 0;
    _untilDismissed = (flags & kUntilDismissed) != 0;
    if (_untilDismissed) flags |= kStays;
    _shownInFrame = fw::CCDirector::sharedDirector()->getTotalFrames();
    _active = true;
    _dismissed = nullptr;
    // The message shown before goes now.
    gone();
    if (_keepingClear) {
        _keepingClear = false;
        _compact = false;
        setPosition(_home);
        setPreferredSize(fw::CCSize(_homeWidth, getPreferredSize().height));
    }
    setBackgroundSpriteForState((flags & kTransparent) ? _transparent : _background, CCControlStateNormal);
    _busy->setVisible((flags & kBusy) != 0);
    if (_untilDismissed || _modal) answerFirst();
    enqueue(RZ4Message{text, (flags & kStays) == 0, cause}, (flags & kQueue) != 0);
}

void RZ4MessageBox::answerFirst() {
    // Lists' scroll bars and dialogs share the box's priority, and among equals the one registered
    // last is asked first: one made after the box would take a touch meant for the message drawn
    // over it. The message shown last is asked before them.
    fw::CCTouchDispatcher* dispatcher = fw::CCDirector::sharedDirector()->getTouchDispatcher();
    if (dispatcher->isRegistered(this)) dispatcher->setPriority(kTouchPriority, this);
}

void RZ4MessageBox::enqueue(RZ4Message const& message, bool queue) {
    if (queue && numberOfRunningActions() > 0) {
        _waiting = std::make_unique<RZ4Message>(message);
        return;
    }
    show(message);
}

void RZ4MessageBox::show(RZ4Message const& message) {
    setOpacity(kShownOpacity);
    setVisible(true);
    stopActionByTag(kFadeActionTag);
    if (message.fades) {
        fw::CCAction* fade = fw::CCSequence::create(
            fw::CCFadeOut::create(float(nsGuiSpecification::MESSAGE_BOX_TIME)),
            fw::CCCallFunc::create(this, callfunc_selector(RZ4MessageBox::fadeEnded)), nullptr);
        fade->setTag(kFadeActionTag);
        runAction(fade);
    }
    _shownMessage = message;
    showTitle(message.text);
    showCause(message.cause);
}

void RZ4MessageBox::showTitle(std::string const& text) {
    std::string shown = text;
    // A name in the text (a file, a unit) may be any length: the text keeps its start and its end,
    // as names do in the lists, and never runs past the box over the screen behind.
    if (auto* label = dynamic_cast<fw::CCLabelBMFont*>(getTitleLabelForState(CCControlStateNormal))) {
        LabelFit::fitWidthKeepingEnds(*label, text, getPreferredSize().width - 2.f * kTextSideMargin);
        shown = label->getString();
    }
    setTitleForState(fw::CCString::create(shown), CCControlStateNormal);
}

float RZ4MessageBox::titleHeight() {
    fw::CCNode* label = getTitleLabelForState(CCControlStateNormal);
    return label ? label->getContentSize().height * label->getScaleY() : 0.f;
}

void RZ4MessageBox::showCause(std::string const& cause) {
    const float standard = nsGuiSpecification::MESSAGE_BOX_HEIGHT;
    if (cause.empty()) {
        if (_cause) _cause->setVisible(false);
        setHeight(_compact ? titleHeight() + 2.f * kCompactMargin : standard);
        return;
    }
    const float width = getPreferredSize().width - 2.f * kCauseSideMargin;
    if (_cause) _cause->setWidth(width);
    if (!_cause) {
        _cause =
            fw::CCLabelBMFont::create("", nsGuiSpecification::FONT_TYPE, width, fw::kCCTextAlignmentCenter);
        if (!_cause) {
            setHeight(standard);
            return;
        }
        // A path or an address has no blanks to break at.
        _cause->setLineBreakWithoutSpace(true);
        _cause->setAnchorPoint(fw::CCPoint(0.5f, 1.f));
        addChild(_cause, 1, kCauseTag);
    }
    // A reason is said whole: every line the box would need, up to the screen's height, is added
    // to the room a box of the standard height has under its text.
    const float room = standard * (kCauseTop - kCauseBottom);
    const float tallest = std::max(tallestHeight(), standard);
    LabelFit::fitHeightKeepingEnds(*_cause, cause, room + (tallest - standard), kMaxCauseCharacters);
    const float lines = _cause->getContentSize().height * _cause->getScaleY();
    if (_compact) {
        const float title = titleHeight();
        const float height = std::min(tallest, title + kCompactCauseGap + lines + 2.f * kCompactMargin);
        setHeight(height);
        _cause->setPosition(
            fw::CCPoint(getPreferredSize().width * 0.5f, height - kCompactMargin - title - kCompactCauseGap));
        _cause->setVisible(true);
        return;
    }
    const float height = std::min(tallest, standard + std::max(0.f, lines - room));
    setHeight(height);
    _cause->setPosition(fw::CCPoint(getPreferredSize().width * 0.5f, height - standard * (1.f - kCauseTop)));
    _cause->setVisible(true);
}

void RZ4MessageBox::setHeight(float height) {
    const float standard = nsGuiSpecification::MESSAGE_BOX_HEIGHT;
    const fw::CCSize size = getPreferredSize();
    if (size.height != height) setPreferredSize(fw::CCSize(size.width, height));
    // The text's label sits at the box's centre: in a taller box its anchor rises by the half of
    // what was added, so the text stays under the top edge and the lines under it.
    float anchor = kTitleAnchorY;
    const float labelHeight = titleHeight();
    if (labelHeight > 0.f) {
        // A box as tall as its lines has its text's top kCompactMargin under its top edge.
        if (_compact)
            anchor = 1.f - (height * 0.5f - kCompactMargin) / labelHeight;
        else
            anchor -= (height - standard) * 0.5f / labelHeight;
    }
    setLabelAnchorPoint(fw::CCPoint(0.5f, anchor));
    _busy->setPosition(fw::CCPoint(getPreferredSize().width * 0.5f, standard * 0.25f));
}

float RZ4MessageBox::tallestHeight() {
    const float screen = fw::CCDirector::sharedDirector()->getWinSize().height;
    fw::CCPoint centre = getPosition();
    if (getParent()) centre = getParent()->convertToWorldSpace(centre);
    const float below = centre.y - kScreenMargin;
    const float above = screen - kScreenMargin - centre.y;
    return 2.f * std::max(0.f, std::min(below, above));
}

std::string RZ4MessageBox::shownCause() {
    return _cause && _cause->isVisible() ? _cause->getString() : std::string();
}

void RZ4MessageBox::fadeEnded() {
    if (_waiting) {
        // The fade that calls this still counts as running, so asking the queue again would only
        // park the message once more: the fade is over, show it.
        std::unique_ptr<RZ4Message> message = std::move(_waiting);
        show(*message);
    } else if (_endAfterFade) {
        _endAfterFade = false;
        setVisible(false);
        _active = false;
        gone();
    }
}

void RZ4MessageBox::endMessage(bool waitForFade) {
    if (waitForFade && numberOfRunningActions() > 0) {
        _endAfterFade = true;
        return;
    }
    hide();
    gone();
}

void RZ4MessageBox::hide() {
    setVisible(false);
    _active = false;
    _untilDismissed = false;
    _dismissed = nullptr;
}

void RZ4MessageBox::gone() {
    std::function<void()> action = std::move(_gone);
    _gone = nullptr;
    if (action) action();
}

void RZ4MessageBox::dismiss() {
    std::function<void()> dismissed = std::move(_dismissed);
    hide();
    // The dismissal's action first: what lets go when the message goes must not forget what the
    // dismissal gives back.
    if (dismissed) dismissed();
    gone();
}

void RZ4MessageBox::whenDismissed(std::function<void()> action) {
    _dismissed = std::move(action);
}

void RZ4MessageBox::whenGone(std::function<void()> action) {
    _gone = std::move(action);
}

void RZ4MessageBox::holdForOwnPanel(std::function<void()> closed) {
    displayMessage("", kUntilDismissed);
    // The owner's panel says it; the box only answers the touches and keys that close it.
    setVisible(false);
    whenDismissed(std::move(closed));
}

void RZ4MessageBox::keepClearOf(fw::CCRect const& area) {
    if (!_keepingClear) {
        _home = getPosition();
        _homeWidth = getPreferredSize().width;
        _keepingClear = true;
    }
    // As tall as its lines, so that it finds room between a screen's rows rather than over them.
    _compact = true;
    // Measured where the box grows from (the screen's centre), then placed as a note is: clear of
    // what it speaks of and, where any place allows, of every other box, button and text, in a
    // narrower panel (more lines for its cause) where the wide one finds no free place. Its text
    // keeps its one line whole.
    setPosition(_home);
    const fw::CCSize screen = fw::CCDirector::sharedDirector()->getWinSize();
    float titleWidth = _homeWidth;
    if (fw::CCLabelBMFont* whole =
            fw::CCLabelBMFont::create(_shownMessage.text.c_str(), nsGuiSpecification::FONT_HUGE_TYPE))
        titleWidth = whole->getContentSize().width + 2.f * kTextSideMargin;
    const auto layout = [this](float width) {
        setPreferredSize(fw::CCSize(width, getPreferredSize().height));
        showTitle(_shownMessage.text);
        showCause(_shownMessage.cause);
        return getPreferredSize();
    };
    const ClearPlacement::Place place =
        ClearPlacement::place(area, ClearPlacement::shownFrames(this, {this}),
                              fw::CCRect(kWindowMargin, kWindowMargin, screen.width - 2.f * kWindowMargin,
                                         screen.height - 2.f * kWindowMargin),
                              layout, _homeWidth, std::max(kNarrowestPanel, std::min(titleWidth, _homeWidth)),
                              kScreenMargin, ClearPlacement::shownControls(this, {this}));
    layout(place.column);
    const fw::CCPoint centre(place.frame.getMidX(), place.frame.getMidY());
    fw::CCNode* parent = getParent();
    setPosition(parent ? parent->convertToNodeSpace(centre) : centre);
}

void RZ4MessageBox::setShowBackground(bool show) {
    setBackgroundSpriteForState(show ? _background : _transparent, CCControlStateNormal);
}

bool RZ4MessageBox::isFading() {
    return getActionByTag(kFadeActionTag) != nullptr;
}

// ============================================================================================
// Touch
// ============================================================================================

bool RZ4MessageBox::ccTouchBegan(fw::CCTouch*, fw::CCEvent*) {
    if (awaitsDismissal() && !_modal) {
        // The touch that brought the message is still being handed round: it goes on.
        if (_shownInFrame == fw::CCDirector::sharedDirector()->getTotalFrames()) return false;
        // A touch that ends the message is spent on it: what lies beneath never sees it, so a
        // tap meant to close a failure cannot press the button under it.
        dismiss();
        return true;
    }
    return _active && _modal;
}

bool RZ4MessageBox::ccWheelScrolled(fw::CCTouch*, float) {
    return _active && _modal;
}

// ============================================================================================
// Keys
// ============================================================================================

namespace {
/// The key press (CCKeypadDispatcher::dispatchCount) that last ended a message; 0 for none.
unsigned long spentKey = 0;
}  // namespace

void RZ4MessageBox::keyDismisses() {
    // One press closes one message: two shown at once (a notice over a screen's failure) take two.
    if (!awaitsDismissal() || keySpent()) return;
    spentKey = fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchCount();
    dismiss();
}

void RZ4MessageBox::keyEscapeClicked() {
    keyDismisses();
}

void RZ4MessageBox::keyReturnClicked() {
    keyDismisses();
}

bool RZ4MessageBox::keySpent() {
    return spentKey != 0 &&
           spentKey == fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchCount();
}

void RZ4MessageBox::registerWithTouchDispatcher() {
    fw::CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}
