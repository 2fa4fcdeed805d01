#include "controls/widgets/RZ4TextBox.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "controls/widgets/RZ4ScrollView.h"
#include "controls/widgets/RZ4TextBoxDelegate.h"
#include "controls/widgets/TextBoxFocusGuard.h"
#include "controls/widgets/TextBoxNote.h"
#include "controls/widgets/TextBoxTabOrder.h"
#include "framework/model/actions/CCActionInterval.h"
#include "framework/model/actions/CCCallFunc.h"
#include "framework/model/actions/CCDelayTime.h"
#include "framework/model/actions/CCFadeIn.h"
#include "framework/model/actions/CCFadeOut.h"
#include "framework/model/actions/CCRepeatForever.h"
#include "framework/model/actions/CCSequence.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/base/ccUTF8.h"
#include "framework/model/input/CCIMEDispatcher.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCLabelTTF.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCEGLView.h"

using namespace fw;

RZ4TextBox* RZ4TextBox::hasFocus = nullptr;

namespace {

constexpr int kTextBoxTouchPriority = 1;
constexpr int kZTextBoxBackground = 100000;
constexpr int kZFocusFrame = 100001;
constexpr int kZTextBoxView = 100002;
constexpr int kZCursor = 100003;
constexpr int kZNote = 100004;
constexpr float kCaretInterval = 0.1f;
// The caret is a solid bar that stays lit most of each second and dips briefly: a thin glyph
// fading half the time was hard to find.
constexpr float kCaretWidth = 2.f;
constexpr float kCaretHeightShare = 0.75f;  // of the text view's height
constexpr float kBlinkLit = 0.5f;
constexpr float kBlinkFade = 0.15f;
// A focused box is framed in the accent colour of the sliders, on a lifted background.
constexpr ccColor3B kFocusAccent{146, 212, 202};
constexpr ccColor3B kFocusedBackground{22, 46, 50};
constexpr float kFocusFrameWidth = 2.f;
// A selected text lies on a band of the accent's hue, dark enough for the white letters to read.
constexpr ccColor3B kSelectionColour{40, 112, 118};
// Two touches further apart than this are no double click.
constexpr float kDoubleClickDistance = 6.f;

// Keeps an object alive while its own handlers run: one of them may remove it from its parent.
class RetainScope {
public:
    explicit RetainScope(CCObject* object) : m_object(object) { m_object->retain(); }
    ~RetainScope() { m_object->release(); }
    RetainScope(RetainScope const&) = delete;
    RetainScope& operator=(RetainScope const&) = delete;

private:
    CCObject* m_object;
};

}  // namespace

// --- Creation ---

RZ4TextBox* RZ4TextBox::create(ccColor3B background, const char* placeHolder, CCSize size,
                               CCTextAlignment alignment, const char* fntFile, const char* ttfFont,
                               float fontSize, float margin, ccColor3B textColour,
                               ccColor3B placeHolderColour) {
    return fw::ccCreate<RZ4TextBox>([&](RZ4TextBox* box) {
        return box->initWithPlaceHolder(placeHolder, size, alignment, fntFile, ttfFont, fontSize, margin,
                                        textColour, placeHolderColour) &&
               box->initBackground(background);
    });
}

RZ4TextBox* RZ4TextBox::create(const char* backgroundImage, const char* placeHolder, CCSize size,
                               CCTextAlignment alignment, const char* fntFile, const char* ttfFont,
                               float fontSize, float margin, ccColor3B textColour,
                               ccColor3B placeHolderColour) {
    return fw::ccCreate<RZ4TextBox>([&](RZ4TextBox* box) {
        return box->initWithPlaceHolder(placeHolder, size, alignment, fntFile, ttfFont, fontSize, margin,
                                        textColour, placeHolderColour) &&
               box->initBackground(backgroundImage);
    });
}

RZ4TextBox::RZ4TextBox() {
    // Placed by its centre, and drawn inside its own content rectangle: what its bounding box (and
    // so every hit test and reported frame) says is where its pixels are.
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setTouchEnabled(true);
    setKeypadEnabled(true);
    setKeyboardEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(kTextBoxTouchPriority);
}

RZ4TextBox::~RZ4TextBox() {
    if (hasFocus == this) {
        hasFocus = nullptr;
        TextBoxFocusGuard::watch(false);
        CCEGLView::sharedOpenGLView()->setIMEKeyboardState(false);
    }
    setKeyboardEnabled(false);
    CC_SAFE_RELEASE(m_blink);
}

bool RZ4TextBox::initWithPlaceHolder(const char* placeHolder, CCSize size, CCTextAlignment alignment,
                                     const char* fntFile, const char* ttfFont, float fontSize, float margin,
                                     ccColor3B textColour, ccColor3B placeHolderColour) {
    if (!CCLayer::init()) return false;
    m_saying.setFonts(fntFile ? fntFile : "", ttfFont ? ttfFont : "");
    m_textColour = textColour;
    m_placeHolderColour = placeHolderColour;
    if (placeHolder) m_placeHolder = placeHolder;

    if (fntFile) {
        CCLabelBMFont* label =
            CCLabelBMFont::create(m_placeHolder.c_str(), fntFile, kCCLabelAutomaticWidth, alignment);
        m_label = label;
        m_labelText = label;
    } else {
        CCLabelTTF* label =
            CCLabelTTF::create(m_placeHolder.c_str(), ttfFont, fontSize, CCSizeZero, alignment);
        m_label = label;
        m_labelText = label;
    }
    if (!m_label) {
        m_labelText = nullptr;
        return false;
    }
    setContentSize(size);
    const float w = size.width, h = size.height;
    m_textView = RZ4ScrollView::create(CCSize(w - 2 * margin, h - 2 * margin), m_label);
    if (!m_textView) {
        m_label = nullptr;
        m_labelText = nullptr;
        return false;
    }
    m_selection = CCSprite::create();
    if (!m_selection) return false;
    m_selection->setColor(kSelectionColour);
    m_selection->setAnchorPoint(CCPointZero);
    m_selection->setVisible(false);
    m_label->addChild(m_selection, -1);
    m_textView->setDirection(extension::kCCScrollViewDirectionHorizontal);
    m_textView->setPosition(margin, margin);
    addChild(m_textView, kZTextBoxView);

    const CCSize view = m_textView->getViewSize();
    m_cursor = CCSprite::create();
    if (!m_cursor) return false;
    m_cursor->setTextureRect(CCRect(0.f, 0.f, kCaretWidth, std::max(1.f, view.height * kCaretHeightShare)));
    m_cursor->setVisible(false);
    m_cursor->setColor(textColour);
    m_cursor->setAnchorPoint(CCPoint(0.f, 0.5f));
    m_cursor->setPosition(margin + std::min(view.width, m_label->getContentSize().width), h / 2);
    addChild(m_cursor, kZCursor);
    m_blink = CCRepeatForever::create(CCSequence::createWithTwoActions(
        CCDelayTime::create(kBlinkLit),
        CCSequence::createWithTwoActions(CCFadeOut::create(kBlinkFade), CCFadeIn::create(kBlinkFade))));
    m_blink->retain();
    m_cursor->runAction(m_blink);

    schedule(schedule_selector(RZ4TextBox::update), kCaretInterval);
    displayString();
    // The text's line sits in the middle of the view from the start, not on its floor.
    m_scrollTarget = CCPoint(0.f, textRise());
    m_textView->setContentOffset(m_scrollTarget);
    return true;
}

bool RZ4TextBox::initBackground(ccColor3B colour) {
    m_background = CCSprite::create();
    if (!m_background) return false;
    m_background->setTextureRect(CCRect(0.f, 0.f, getContentSize().width, getContentSize().height));
    m_background->setColor(colour);
    m_backgroundColour = colour;
    m_solidBackground = true;
    m_background->setPosition(CCPoint(getContentSize().width / 2, getContentSize().height / 2));
    addChild(m_background, kZTextBoxBackground);
    return initFocusFrame();
}

bool RZ4TextBox::initBackground(const char* image) {
    m_background = CCSprite::create(image);
    if (!m_background) return false;
    const float imageWidth = m_background->getContentSize().width;
    if (imageWidth > 0.f) m_background->setScaleX(getContentSize().width / imageWidth);
    m_background->setPosition(CCPoint(getContentSize().width / 2, getContentSize().height / 2));
    addChild(m_background, kZTextBoxBackground);
    return initFocusFrame();
}

bool RZ4TextBox::initFocusFrame() {
    // Four bars along the inside of the box's edges, over the background and under the text.
    m_focusFrame = CCNode::create();
    if (!m_focusFrame) return false;
    const float w = getContentSize().width, h = getContentSize().height,
                t = std::min({kFocusFrameWidth, w, h});
    const CCRect bars[] = {{0.f, 0.f, w, t}, {0.f, h - t, w, t}, {0.f, 0.f, t, h}, {w - t, 0.f, t, h}};
    for (CCRect const& bar : bars) {
        CCSprite* side = CCSprite::create();
        if (!side) return false;
        side->setTextureRect(CCRect(0.f, 0.f, bar.size.width, bar.size.height));
        side->setColor(kFocusAccent);
        side->setAnchorPoint(CCPointZero);
        side->setPosition(bar.origin);
        m_focusFrame->addChild(side);
    }
    m_focusFrame->setVisible(hasFocus == this);
    addChild(m_focusFrame, kZFocusFrame);
    return true;
}

void RZ4TextBox::showFocusLook(bool focused) {
    if (m_focusFrame) m_focusFrame->setVisible(focused);
    if (m_background && m_solidBackground)
        m_background->setColor(focused ? kFocusedBackground : m_backgroundColour);
}

float RZ4TextBox::textRise() const {
    if (!m_label || !m_textView) return 0.f;
    return (m_textView->getViewSize().height - m_label->getContentSize().height) / 2;
}

// --- Delegate ---

RZ4TextBoxDelegate* RZ4TextBox::getDelegate() {
    return m_delegate;
}

void RZ4TextBox::setDelegate(RZ4TextBoxDelegate* delegate) {
    m_delegate = delegate;
}

// --- Text ---

int RZ4TextBox::getCharCount() {
    return static_cast<int>(m_text.size());
}

ccColor3B const& RZ4TextBox::getColorSpaceHolder() {
    return m_colorSpaceHolder;
}

void RZ4TextBox::setColorSpaceHolder(ccColor3B const& colour) {
    m_colorSpaceHolder = colour;
}

void RZ4TextBox::setPlaceHolder(const char* text) {
    m_placeHolder = text ? text : "";
    if (m_text.empty()) displayString();
}

const char* RZ4TextBox::getPlaceHolder() {
    return m_placeHolder.c_str();
}

void RZ4TextBox::setSecureTextEntry(bool value) {
    if (value == m_secureTextEntry) return;
    m_secureTextEntry = value;
    displayString();
}

bool RZ4TextBox::isSecureTextEntry() {
    return m_secureTextEntry;
}

bool RZ4TextBox::setContentText(const char* text) {
    if (!m_label) return false;
    std::string value = text ? text : "";
    // A name keeps what it can of its characters (a slot named "Café" proposes "Caf").
    if (m_rules.mode() == kRZ4TextBoxInputModeFileName) value = m_rules.allowedPart("", value);
    if (!value.empty() && !m_rules.isComplete(value)) return false;
    m_text = value;
    m_sel.placeAt(m_text.size());
    commitText();
    // A focused box shows the caret after the new text at once.
    displayString();
    return true;
}

const char* RZ4TextBox::getContentText() {
    return m_text.c_str();
}

bool RZ4TextBox::isComplete() {
    return m_rules.isComplete(m_text);
}

void RZ4TextBox::commitText() {
    m_committedText = m_text;
    m_edited = false;
    m_entryRefused = false;
    // A text the owner set, or one committed, is no longer the edit a refusal spoke of.
    clearRefusal();
}

void RZ4TextBox::settleFigure() {
    m_figureRefused = false;
    // Only the user's edit is judged: a text the owner set is the owner's.
    if (!isNumberBox() || !m_edited) return;
    std::string figure;
    if (NumberEntry::read(m_text, m_rules.numberRule(), figure)) {
        // "5." is 5 and "080" is 80, whether Return or a touch elsewhere ends the entry.
        m_text = figure;
        m_sel.placeAt(m_text.size());
    } else {
        // Never a number made of some of what was typed: the box shows what it held before the
        // edit, which is no edit, and its owner says why.
        m_refusedFigure = m_text;
        m_text = m_committedText;
        m_sel.placeAt(m_text.size());
        m_edited = false;
        m_figureRefused = true;
    }
    displayString();
}

void RZ4TextBox::displayString() {
    if (!m_label) return;
    if (m_text.empty()) {
        // A hint, dimmed; none beside a refusal of the box, which an emptied box would seem to
        // answer as if filled.
        const bool refused = m_entryRefused || !m_saying.reason().empty();
        m_labelText->setString(refused ? "" : m_placeHolder.c_str());
        m_label->setColor(m_placeHolderColour);
        m_label->setOpacity(kPlaceHolderOpacity);
    } else if (m_secureTextEntry) {
        m_labelText->setString(std::string(TextBoxCaret::characterCount(m_text), '*').c_str());
        m_label->setColor(m_textColour);
        m_label->setOpacity(255);
    } else {
        m_labelText->setString(m_text.c_str());
        m_label->setColor(m_textColour);
        m_label->setOpacity(255);
    }
    // The label laid the text out with the font's advances: where each character starts is known
    // without drawing any part of it again.
    m_sel.measure(m_text, m_labelText->getCaretStops());
    // The mask switched on or off, or a new text, moves the caret and the selection's ends.
    showCaret();
}

void RZ4TextBox::endSelection() {
    if (!m_sel.hasSelection()) return;
    m_sel.anchor = m_sel.caret;
    showCaret();
}

void RZ4TextBox::showCaret() {
    if (!m_label) return;
    // Whatever changed the text left the caret and the anchor on it.
    m_sel.clamp(m_text.size());
    // Only a focused box shows its caret, and gaining the focus places it: an owner's new text in a
    // box without it (each report of the unit) is measured once, by the shown label, not twice.
    const bool focused = hasFocus == this;
    const bool selected = hasSelection();
    if (focused || selected) m_caretX = m_sel.xAt(m_sel.caret);
    if (m_selection) {
        m_selection->setVisible(selected);
        if (selected) {
            // The caret is one end of the selection; only the anchor is left to measure.
            const float anchorX = m_sel.xAt(m_sel.anchor);
            const float left = std::min(anchorX, m_caretX), right = std::max(anchorX, m_caretX);
            m_selection->setTextureRect(
                CCRect(0.f, 0.f, std::max(0.f, right - left), m_label->getContentSize().height));
            m_selection->setPosition(CCPoint(left, 0.f));
        }
    }
    placeCaret();
    // The caret is lit the moment it moves, so that the eye finds it where it went.
    if (m_cursor && m_blink && focused) {
        m_cursor->stopAction(m_blink);
        m_cursor->setOpacity(255);
        m_cursor->runAction(m_blink);
    }
}

void RZ4TextBox::placeCaret() {
    if (!m_label || !m_textView || !m_cursor) return;
    const float w = getContentSize().width;
    const float h = getContentSize().height;
    const float viewWidth = m_textView->getViewSize().width;
    const float textWidth = m_label->getContentSize().width;
    const float margin = (w - viewWidth) / 2;
    // The line sits in the middle of the view; only sideways does the view scroll.
    CCPoint offset(0.f, textRise());
    if (!m_text.empty()) {
        if (hasFocus == this) {
            // The least scroll that shows the whole caret bar within the view, and no blank beyond
            // the text's end while the text fills the view.
            // The bar keeps clear of the focus frame too, which a narrow margin leaves the view
            // touching: at a long text's end it would be drawn on the box's border.
            const float areaRight = std::min(margin + viewWidth, w - 2 * kFocusFrameWidth);
            const float room = std::max(0.f, areaRight - margin - m_cursor->getContentSize().width);
            float x = std::min(0.f, m_scrollTarget.x);
            if (m_caretX + x > room) x = room - m_caretX;
            if (m_caretX + x < 0.f) x = -m_caretX;
            x = std::max(x, std::min(0.f, room - textWidth));
            offset.x = std::min(0.f, x);
        }
        m_cursor->setPosition(margin + m_caretX + offset.x, h / 2);
    } else {
        m_cursor->setPosition(w - viewWidth, h / 2);
        // The caret stands before the placeholder instead of on its first letter.
        if (hasFocus == this) offset.x = m_cursor->getContentSize().width + margin;
    }
    // The caret is placed for this offset: the view takes it at once, not in an animation.
    if (!offset.equals(m_scrollTarget)) {
        m_scrollTarget = offset;
        m_textView->setContentOffset(offset, false);
    }
}

// --- Input mode ---

void RZ4TextBox::setInputMode(RZ4TextBoxInputMode mode) {
    m_rules.setMode(mode);
}

RZ4TextBox::RZ4TextBoxInputMode RZ4TextBox::getInputMode() const {
    return RZ4TextBoxInputMode(m_rules.mode());
}

bool RZ4TextBox::isNumberBox() const {
    return m_rules.isNumberBox();
}

void RZ4TextBox::setNumberRule(NumberEntry::Rule rule) {
    m_rules.setNumberRule(rule);
}

NumberEntry::Rule const& RZ4TextBox::getNumberRule() const {
    return m_rules.numberRule();
}

bool RZ4TextBox::setCustomInputMode(std::string const& pattern) {
    return m_rules.setCustomPattern(pattern);
}

void RZ4TextBox::setAdmittedCharacters(std::string const& characters, std::string const& place,
                                       std::string const& rule) {
    m_rules.setAdmittedCharacters(characters, place, rule);
}

// --- Focus ---

void RZ4TextBox::setFocus(bool on) {
    RetainScope keep(this);
    if (on && hasFocus != this) {
        if (hasFocus) hasFocus->setFocus(false);
        sendActionsForEvents(kRZ4TextBoxEventFocusGained);
        hasFocus = this;
        TextBoxFocusGuard::watch(true);
        showFocusLook(true);
        attachWithIME();
        // The caret after the text; a touch or Tab places it otherwise right after this.
        m_sel.placeAt(m_text.size());
        showCaret();
    } else if (!on && hasFocus == this) {
        hasFocus = nullptr;
        TextBoxFocusGuard::watch(false);
        showFocusLook(false);
        keyArrived();
        // The edit ends here, and with it what its refusals said.
        clearRefusal();
        endSelection();
        settleFigure();
        // An entry its owner refused stays, as typed, for the user to mend.
        if (!reportEntryEnd(kRZ4TextBoxEventFocusLost)) {
            // The handlers of 8 have had the text: it is what Escape gives back from now on.
            if (!m_text.empty() && !m_rules.isComplete(m_text)) setContentText("");
            commitText();
        }
        detachWithIME();
    }
}

bool RZ4TextBox::reportEntryEnd(unsigned int flag) {
    m_entryEnding = true;
    m_entryKept = false;
    sendActionsForEvents(flag);
    m_entryEnding = false;
    m_figureRefused = false;
    const bool kept = m_entryKept;
    m_entryKept = false;
    return kept;
}

void RZ4TextBox::releaseFocus() {
    if (hasFocus != this) return;
    hasFocus = nullptr;
    TextBoxFocusGuard::watch(false);
    showFocusLook(false);
    keyArrived();
    clearRefusal();
    detachWithIME();
    showCaret();
}

void RZ4TextBox::keepRefusedEntry() {
    if (!m_label) return;
    m_entryRefused = true;
    if (m_figureRefused) m_text = m_refusedFigure;
    if (m_entryEnding) {
        m_entryKept = true;
        // Still the user's edit: entered again unchanged it is refused again, and Escape gives back
        // what the box held before it.
        m_edited = true;
    }
    m_sel.anchor = 0;
    m_sel.caret = m_text.size();
    displayString();
}

void RZ4TextBox::takeFocusBack() {
    stopActionByTag(kFocusBackTag);
    CCAction* step = CCCallFunc::create(this, callfunc_selector(RZ4TextBox::focusAgain));
    step->setTag(kFocusBackTag);
    runAction(step);
}

void RZ4TextBox::focusAgain() {
    if (!m_label || !isRunning() || !isTouchEnabled()) return;
    for (CCNode* node = this; node; node = node->getParent())
        if (!node->isVisible()) return;
    RetainScope keep(this);
    setFocus(true);
    if (hasFocus == this) selectAll();
}

// --- Events ---

void RZ4TextBox::addTargetWithActionForEvents(CCObject* target, SEL_CCControlHandler action,
                                              unsigned int flags) {
    m_events.add(target, action, flags);
}

void RZ4TextBox::removeTargetWithActionForEvents(CCObject* target, SEL_CCControlHandler action,
                                                 unsigned int flags) {
    m_events.remove(target, action, flags);
}

void RZ4TextBox::sendActionsForEvents(unsigned int flags) {
    RetainScope keep(this);
    m_events.send(this, flags);
}

// --- Keyboard ---

bool RZ4TextBox::attachWithIME() {
    if (!m_label) return false;
    if (m_text.empty()) displayString();
    if (!CCIMEDelegate::attachWithIME()) return false;
    sendActionsForEvents(kRZ4TextBoxEventKeyboardShown);
    CCEGLView::sharedOpenGLView()->setIMEKeyboardState(true);
    m_cursor->setVisible(true);
    return true;
}

bool RZ4TextBox::detachWithIME() {
    if (!m_label) return false;
    if (m_text.empty()) displayString();
    if (!CCIMEDelegate::detachWithIME()) return false;
    sendActionsForEvents(kRZ4TextBoxEventKeyboardHidden);
    CCEGLView::sharedOpenGLView()->setIMEKeyboardState(false);
    return true;
}

void RZ4TextBox::didDetachWithIME() {
    RetainScope keep(this);
    // An entry its owner has just kept refused lets what says why take the keys: the focus goes
    // without the entry ending a second time.
    if (hasFocus == this && m_entryEnding && m_entryKept)
        releaseFocus();
    else if (hasFocus == this)
        setFocus(false);
    if (m_cursor) m_cursor->setVisible(false);
}

bool RZ4TextBox::isAttachedWithIME() {
    return hasFocus == this;
}

bool RZ4TextBox::canAttachWithIME() {
    return !(m_delegate && m_delegate->onTextBoxAttachWithIME(this));
}

bool RZ4TextBox::canDetachWithIME() {
    return !(m_delegate && m_delegate->onTextBoxDetachWithIME(this));
}

void RZ4TextBox::insertText(const char* text, int len) {
    if (!m_label || !text || len < 0) return;
    RetainScope keep(this);
    keyArrived();
    std::string typed(text, static_cast<size_t>(len));
    size_t end = typed.find('\n');
    if (end == std::string::npos) end = typed.find('\r');
    if (end == std::string::npos) end = typed.find('\x03');
    const bool enter = end != std::string::npos;
    if (enter) typed.erase(end);

    if (!typed.empty()) {
        if (m_delegate &&
            m_delegate->onTextBoxInsertText(this, typed.c_str(), static_cast<int>(typed.size())))
            return;
        // A refused character is said in the note; the Return typed with it still ends the entry,
        // as it would a moment later on its own.
        insertAtCaret(typed);
    }
    if (!enter) return;
    if (m_delegate && m_delegate->onTextBoxInsertText(this, "\n", 1)) return;
    // An entry that is not what was typed is taken only once that has been said.
    if (sayTakenAsShown("Return")) return;
    // The entry ends, and with it what its refusals said.
    clearRefusal();
    settleFigure();
    if (reportEntryEnd(kRZ4TextBoxEventEnter)) {
        // Refused and kept as typed: while the reason is said it has the keys, and the refusal gives
        // the focus back once it is read (a dialog's field keeps it throughout).
        if (!m_holdsFocus) releaseFocus();
        return;
    }
    // The handlers of 2 have had a complete text, or a number box's owner its figure (a refused one
    // is back to what it held before): the focus loss that follows finds nothing edited.
    if (isComplete() || isNumberBox()) commitText();
    // Return ends the entry whatever the text: an incomplete one is handed on (8) and emptied, as a
    // touch elsewhere does, rather than left with a caret that looks like it took the Return.
    if (!m_holdsFocus) setFocus(false);
}

bool RZ4TextBox::insertAtCaret(std::string const& typed) {
    // Typing over a selected text replaces it; refused, the text and its selection stay.
    const size_t start = getSelectionStart(), end = getSelectionEnd();
    const std::string before = m_text.substr(0, start), after = m_text.substr(end);
    const TextBoxRules::Insertion insertion = m_rules.take(before, typed, after);
    if (insertion.taken.empty()) {
        refuse(insertion.refusal, start);
        return false;
    }
    m_text = before + insertion.taken + after;
    m_sel.placeAt(start + insertion.taken.size());
    m_edited = true;
    m_entryRefused = false;
    // A note speaks of what was typed before the input it refused: typed over (or the selection the
    // refused input was to replace), that is gone; text put in before it moves it on.
    // A line pasted where a refused paste was to go takes its place, as the user meant it to.
    if (!m_saying.reason().empty()) {
        if (!m_refusalLost ||
            (end > start && start <= m_refusedAt && (start < m_refusedAt || m_refusedAt < end)) ||
            (m_pasting && m_refusedPaste && start <= m_refusedAt && m_refusedAt <= end))
            clearRefusal();
        else if (start < m_refusedAt)
            m_refusedAt += insertion.taken.size();
    }
    textChangedUnderNote();
    displayString();
    sendActionsForEvents(kRZ4TextBoxEventTextChanged);
    if (!insertion.refusal.empty()) refuse(insertion.refusal, start);
    return true;
}

void RZ4TextBox::deleteBackward() {
    if (!m_label) return;
    keyArrived();
    if (hasSelection()) {
        deleteSelection();
        return;
    }
    if (m_sel.caret == 0) return;
    // Text from setContentText may hold multi-byte characters; cutting inside one would leave
    // invalid UTF-8 behind.
    eraseText(TextBoxCaret::characterStart(m_text, m_sel.caret), m_sel.caret);
}

void RZ4TextBox::deleteForward() {
    if (!m_label) return;
    keyArrived();
    if (hasSelection()) {
        deleteSelection();
        return;
    }
    if (m_sel.caret >= m_text.size()) return;
    eraseText(m_sel.caret, TextBoxCaret::characterEnd(m_text, m_sel.caret));
}

void RZ4TextBox::moveCaret(CCIMECaretMove move, bool extend) {
    if (!m_label || hasFocus != this) return;
    keyArrived();
    m_sel.move(m_text, move, extend);
    showCaret();
}

void RZ4TextBox::pasteText(std::string const& line) {
    if (!m_label) return;
    keyArrived();
    if (line.empty()) return;
    // Counted in characters, as the reason says; no box holds a line this long, and its rules, tried
    // on it, could take very long. Refused whole: a cut of it would be a text nobody copied.
    if (TextBoxCaret::characterCount(line) > CCIMEDispatcher::kLongestPaste) {
        refuse(kPasteTooLong);
        return;
    }
    const std::string text = m_rules.pasted(fw::utf8Printable(line), getSelectionStart() == 0);
    if (text.empty()) {
        refuse(kPasteEmpty);
        return;
    }
    m_pasting = true;
    insertText(text.data(), static_cast<int>(text.size()));
    m_pasting = false;
}

void RZ4TextBox::refuse(std::string const& reason, size_t at) {
    RetainScope keep(this);
    m_refusedAt = at;
    // A paste of nothing the box takes, or a clipboard not read, loses nothing of what the user
    // meant to enter: its note goes with the next change, and nothing is left to confirm.
    m_refusalLost = reason != kPasteEmpty && reason != kClipboardUnreadable;
    m_refusalUnconfirmed = m_refusalLost;
    m_refusedPaste = reason == kPasteTooLong;
    m_refusalReason = reason;
    m_takenBy.clear();
    m_saying.say(*this, reason, kZNote);
    if (m_text.empty()) displayString();
    sendActionsForEvents(kRZ4TextBoxEventInputRefused);
}

void RZ4TextBox::refuse(std::string const& reason) {
    refuse(reason, getSelectionStart());
}

bool RZ4TextBox::sayTakenAsShown(const char* key) {
    if (!m_refusalUnconfirmed || m_saying.reason().empty()) return false;
    m_refusalUnconfirmed = false;
    m_takenBy = key;
    RetainScope keep(this);
    sayRefusal();
    sendActionsForEvents(kRZ4TextBoxEventInputRefused);
    return true;
}

void RZ4TextBox::sayRefusal() {
    if (m_takenBy.empty()) {
        m_saying.say(*this, m_refusalReason, kZNote);
        return;
    }
    // What the next Return takes, as its owner will have it (a name without its end blanks), quoted
    // where it is short and may be shown; said of the box otherwise.
    constexpr size_t kLongestQuoted = 40;
    const std::string taken = m_rules.taken(m_text);
    const std::string shown = m_secureTextEntry || taken.size() > kLongestQuoted ? "the text as it shows"
                              : taken.empty()                                    ? "the box empty"
                              : taken == m_text ? "\"" + taken + "\" as it shows"
                                                : "\"" + taken + "\"";
    m_saying.say(*this, m_refusalReason + "\n" + m_takenBy + kTakenAsShown + shown, kZNote);
}

void RZ4TextBox::textChangedUnderNote() {
    // The note promises what the next Return takes: it follows each change of the text.
    if (!m_takenBy.empty() && !m_saying.reason().empty()) sayRefusal();
}

bool RZ4TextBox::confirmEntry(const char* key) {
    if (!m_label) return true;
    if (sayTakenAsShown(key)) return false;
    clearRefusal();
    return true;
}

void RZ4TextBox::keyArrived() {
    // A double click is two touches with nothing between them.
    m_lastTouchTime = -1.f;
}

void RZ4TextBox::setNoteShown(bool shown) {
    m_saying.setShown(shown);
}

void RZ4TextBox::setNoteRoom(CCRect const& room) {
    m_saying.setRoom(room);
}

void RZ4TextBox::clearRefusal() {
    m_refusalUnconfirmed = false;
    m_takenBy.clear();
    if (m_saying.reason().empty()) return;
    m_saying.clear();
    if (m_text.empty()) displayString();
}

// --- Selection, clipboard and Tab ---

void RZ4TextBox::selectAll() {
    if (!m_label || hasFocus != this) return;
    keyArrived();
    m_sel.anchor = 0;
    m_sel.caret = m_text.size();
    showCaret();
}

std::string RZ4TextBox::selectedText() {
    // A password is typed in, never copied out.
    if (!hasSelection() || m_secureTextEntry) return {};
    return m_text.substr(getSelectionStart(), getSelectionEnd() - getSelectionStart());
}

void RZ4TextBox::deleteSelection() {
    if (!m_label || !hasSelection()) return;
    eraseText(getSelectionStart(), getSelectionEnd());
}

void RZ4TextBox::eraseText(size_t start, size_t end) {
    if (m_delegate &&
        m_delegate->onTextBoxDeleteBackward(this, m_text.c_str() + start, static_cast<int>(end - start)))
        return;
    RetainScope keep(this);
    m_text.erase(start, end - start);
    m_sel.placeAt(start);
    m_edited = true;
    m_entryRefused = false;
    // What was typed before the refused input deleted, the note has nothing left to speak of.
    if (!m_refusalLost || start < m_refusedAt) clearRefusal();
    textChangedUnderNote();
    displayString();
    sendActionsForEvents(kRZ4TextBoxEventTextChanged);
}

void RZ4TextBox::focusNextField(bool backwards) {
    if (hasFocus != this || m_holdsFocus) return;
    if (sayTakenAsShown("Tab")) return;
    RZ4TextBox* next = TextBoxTabOrder::next(this, backwards);
    if (!next) return;
    RetainScope keep(next);
    next->setFocus(true);
    // Reached by Tab, a box offers its whole text for replacing, as desktop fields do.
    if (hasFocus == next) next->selectAll();
}

void RZ4TextBox::keyboardWillShow(CCIMEKeyboardNotificationInfo& info) {
    if (hasFocus != this) return;
    m_keyboard = info;
    sendActionsForEvents(kRZ4TextBoxEventKeyboardShown);
}

void RZ4TextBox::keyboardWillHide(CCIMEKeyboardNotificationInfo& info) {
    if (hasFocus != this) return;
    m_keyboard = info;
    setFocus(false);
}

void RZ4TextBox::keyboardDimensionChanged(float width, float height) {
    if (hasFocus != this) return;
    m_keyboard.begin = m_keyboard.end;
    m_keyboard.end = CCRect(0.f, 0.f, width, height);
    m_keyboard.duration = 0.1f;
    sendActionsForEvents(height > 0.f ? kRZ4TextBoxEventKeyboardShown : kRZ4TextBoxEventKeyboardHidden);
}

// --- Layer ---

void RZ4TextBox::update(float dt) {
    m_clock += dt;
    placeCaret();
}

bool RZ4TextBox::containsTouch(CCTouch* touch) {
    const CCPoint point = getParent() ? getParent()->convertTouchToNodeSpace(touch) : touch->getLocation();
    return boundingBox().containsPoint(point);
}

void RZ4TextBox::commitFocusWithin(CCNode* node) {
    RZ4TextBox* box = hasFocus;
    if (!box || !node || box->holdsFocus()) return;
    for (CCNode* n = box; n; n = n->getParent())
        if (n == node) {
            box->setFocus(false);
            return;
        }
}

void RZ4TextBox::keyEscapeClicked() {
    if (hasFocus != this || m_holdsFocus) return;
    RetainScope keep(this);
    // Through setContentText: the view scrolls back as it does for any text the owner sets.
    const std::string committed = m_committedText;
    setContentText(committed.c_str());
    setFocus(false);
}

bool RZ4TextBox::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    CC_UNUSED_PARAM(event);
    RetainScope keep(this);
    const bool inside = containsTouch(touch);
    // A box that holds the focus for an open dialog keeps it whatever else is touched.
    if (inside || !m_holdsFocus) setFocus(inside);
    if (!inside || hasFocus != this || !m_label) return false;
    // The caret goes where the touch landed, also when the touch gave the focus; a second touch at
    // the same place soon after takes the word there.
    const CCPoint at = touch->getLocation();
    const bool twice = m_lastTouchTime >= 0.f && m_clock - m_lastTouchTime <= kDoubleClickSeconds &&
                       ccpDistance(at, m_lastTouchAt) <= kDoubleClickDistance;
    m_lastTouchTime = twice ? -1.f : m_clock;
    m_lastTouchAt = at;
    const float x = m_label->convertTouchToNodeSpace(touch).x;
    if (twice) {
        m_sel.selectWordAt(m_text, x, m_secureTextEntry);
    } else {
        m_sel.placeAt(m_sel.boundaryNear(x));
    }
    showCaret();
    return false;
}

void RZ4TextBox::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTextBoxTouchPriority,
                                                                            true);
}

fw::CCSprite* RZ4TextBox::getRefusalNote() const {
    return m_saying.note();
}
