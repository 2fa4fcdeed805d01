#include "controls/widgets/RZ4TextBox.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <tuple>

#include "controls/widgets/RZ4ScrollView.h"
#include "controls/widgets/RZ4TextBoxDelegate.h"
#include "core/values/Blanks.h"
#include "framework/model/actions/CCActionInterval.h"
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
constexpr unsigned int kFlagCount = 7;
// A refusal's note: light letters on a dark red band, just off the box's edge.
constexpr ccColor3B kNoteColour{120, 30, 30};
constexpr float kNoteFontSize = 14.f;
constexpr float kNotePadding = 4.f;
constexpr float kNoteGap = 2.f;
// Two touches further apart than this are no double click.
constexpr float kDoubleClickDistance = 6.f;

// The patterns exactly as the panels and dialogs know them, by mode 1 to 9.
const char* const kPatterns[] = {
    R"re((.*))re",
    R"re(^(0|[1-9][0-9]*)$)re",
    R"re([\-\+]?[0-9]*(\.[0-9]+)?)re",
    R"re([\+]?[0-9]{9,15})re",
    R"re(^([a-z0-9_\.-]+)@([\da-z\.-]+)\.([a-z\.]{2,6})$)re",
    // The hyphens of the host and path classes are escaped: as "9-." they would be a range whose
    // end lies below its start, which the regular-expression library refuses to compile.
    R"re(((http|https|ftp|file)://)?[a-zA-Z0-9\-.]+.[a-zA-Z]{2,3}(:[a-zA-Z0-9])?/?([a-zA-Z0-9\-._\?,\'/\+&%\$#!\=~])[^.,)(\s]?)re",
    R"re(([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5]))re",
    R"re(([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5]))re",
    R"re(([a-zA-Z0-9\040!#$%&'\(\)+,-\.=@\[\]^_`\{\}~]{1,128}))re",
};

// Start of the last character of a non-empty UTF-8 text: the lead byte before up to three
// continuation bytes. A stray continuation byte with no lead in reach counts as a character.
size_t lastCharacterStart(std::string const& text, size_t end) {
    size_t start = end - 1;
    size_t back = 0;
    while (start > 0 && fw::isUTF8Continuation(text[start]) && back < 3) --start, ++back;
    if (fw::isUTF8Continuation(text[start])) return end - 1;
    return start;
}

// End of the character that starts at `at` (< text.size()): the byte after its last continuation.
size_t nextCharacterEnd(std::string const& text, size_t at) {
    size_t end = at + 1;
    for (size_t n = 0; end < text.size() && n < 3 && fw::isUTF8Continuation(text[end]); ++n) ++end;
    return end;
}

size_t characterCount(std::string const& text) {
    size_t count = 0;
    for (size_t end = text.size(); end > 0; end = lastCharacterStart(text, end)) ++count;
    return count;
}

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

// Sees every touch before any other handler does, so that a button, slider or menu tile that
// takes the touch first cannot keep the focused box from ending its edit: a box only learns of a
// touch elsewhere through its own handler, which those never let run. Registered while a box holds
// the focus; claims nothing.
class FocusGuard : public CCObject, public CCTouchDelegate {
public:
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        RZ4TextBox* box = RZ4TextBox::hasFocus;
        if (box && !box->holdsFocus() && !box->containsTouch(touch)) box->setFocus(false);
        return false;
    }
};

FocusGuard* focusGuard() {
    static FocusGuard* guard = new FocusGuard();
    return guard;
}

// The dispatcher the guard is registered with, retained meanwhile: a box destroyed with the
// director's scene must not ask for a director, which would make a new one.
CCTouchDispatcher* s_watching = nullptr;

void watchTouches(bool on) {
    if (s_watching) {
        s_watching->removeDelegate(focusGuard());
        s_watching->release();
        s_watching = nullptr;
    }
    if (!on) return;
    s_watching = CCDirector::sharedDirector()->getTouchDispatcher();
    if (!s_watching) return;
    s_watching->retain();
    s_watching->addTargetedDelegate(focusGuard(), RZ4TextBox::kFocusGuardPriority, false);
}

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

RZ4TextBox::RZ4TextBox() : m_pattern(kPatterns[0]) {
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
        watchTouches(false);
        CCEGLView::sharedOpenGLView()->setIMEKeyboardState(false);
    }
    setKeyboardEnabled(false);
    CC_SAFE_RELEASE(m_blink);
    CC_SAFE_RELEASE(m_measure);
}

bool RZ4TextBox::initWithPlaceHolder(const char* placeHolder, CCSize size, CCTextAlignment alignment,
                                     const char* fntFile, const char* ttfFont, float fontSize, float margin,
                                     ccColor3B textColour, ccColor3B placeHolderColour) {
    if (!CCLayer::init()) return false;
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
    // Widths of parts of the text (where the caret stands, what a selection covers) are measured on
    // a second label of the same font, so the shown one is never disturbed.
    if (fntFile) {
        CCLabelBMFont* measure =
            CCLabelBMFont::create("", fntFile, kCCLabelAutomaticWidth, kCCTextAlignmentLeft);
        m_measure = measure;
        m_measureText = measure;
    } else {
        CCLabelTTF* measure = CCLabelTTF::create("", ttfFont, fontSize, CCSizeZero, kCCTextAlignmentLeft);
        m_measure = measure;
        m_measureText = measure;
    }
    if (!m_measure) {
        m_measureText = nullptr;
        return false;
    }
    m_measure->retain();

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
    if (m_inputMode == kRZ4TextBoxInputModeFileName) value = allowedPart("", value);
    if (!value.empty() && !fullMatch(value)) return false;
    m_text = value;
    m_caret = m_anchor = m_text.size();
    commitText();
    // A focused box shows the caret after the new text at once.
    displayString();
    return true;
}

const char* RZ4TextBox::getContentText() {
    return m_text.c_str();
}

bool RZ4TextBox::isComplete() {
    return fullMatch(m_text);
}

void RZ4TextBox::commitText() {
    m_committedText = m_text;
    m_edited = false;
}

void RZ4TextBox::settleFigure() {
    m_figureRefused = false;
    // Only the user's edit is judged: a text the owner set is the owner's.
    if (!isNumberBox() || !m_edited) return;
    std::string figure;
    if (NumberEntry::read(m_text, m_numberRule, figure)) {
        // "5." is 5 and "080" is 80, whether Return or a touch elsewhere ends the entry.
        m_text = figure;
        m_caret = m_anchor = m_text.size();
    } else {
        // Never a number made of some of what was typed: the box shows what it held before the
        // edit, which is no edit, and its owner says why.
        m_text = m_committedText;
        m_caret = m_anchor = m_text.size();
        m_edited = false;
        m_figureRefused = true;
    }
    displayString();
}

void RZ4TextBox::displayString() {
    if (!m_label) return;
    if (m_text.empty()) {
        m_labelText->setString(m_placeHolder.c_str());
        m_label->setColor(m_placeHolderColour);
    } else if (m_secureTextEntry) {
        m_labelText->setString(std::string(characterCount(m_text), '*').c_str());
        m_label->setColor(m_textColour);
    } else {
        m_labelText->setString(m_text.c_str());
        m_label->setColor(m_textColour);
    }
    // The mask switched on or off, or a new text, moves the caret and the selection's ends.
    showCaret();
}

void RZ4TextBox::endSelection() {
    if (m_anchor == m_caret) return;
    m_anchor = m_caret;
    showCaret();
}

float RZ4TextBox::caretX(size_t at) {
    if (!m_measure || at == 0) return 0.f;
    const std::string part = m_text.substr(0, at);
    const std::string shown = m_secureTextEntry ? std::string(characterCount(part), '*') : part;
    m_measureText->setString(shown.c_str());
    return m_measure->getContentSize().width;
}

void RZ4TextBox::showCaret() {
    if (!m_label) return;
    // Whatever changed the text left the caret and the anchor on it.
    m_caret = std::min(m_caret, m_text.size());
    m_anchor = std::min(m_anchor, m_text.size());
    // Only a focused box shows its caret, and gaining the focus places it: an owner's new text in a
    // box without it (each report of the unit) is measured once, by the shown label, not twice.
    const bool focused = hasFocus == this;
    const bool selected = hasSelection();
    if (focused || selected) m_caretX = caretX(m_caret);
    if (m_selection) {
        m_selection->setVisible(selected);
        if (selected) {
            // The caret is one end of the selection; only the anchor is left to measure.
            const float anchorX = caretX(m_anchor);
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
            const float room = std::max(0.f, viewWidth - m_cursor->getContentSize().width);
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

size_t RZ4TextBox::boundaryNear(float x) {
    std::vector<size_t> stops{0};
    for (size_t at = 0; at < m_text.size();) stops.push_back(at = nextCharacterEnd(m_text, at));
    if (x <= 0.f) return 0;
    // Widths grow with the part measured: the first stop at or right of x, or the one before it.
    size_t low = 0, high = stops.size() - 1;
    if (caretX(stops[high]) <= x) return stops[high];
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (caretX(stops[middle]) < x)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0) return 0;
    const float right = caretX(stops[low]), left = caretX(stops[low - 1]);
    return x - left <= right - x ? stops[low - 1] : stops[low];
}

void RZ4TextBox::selectWordAt(float x) {
    if (m_text.empty()) return;
    // A password's words would tell where its blanks are: the whole of it is taken.
    if (m_secureTextEntry) {
        m_anchor = 0;
        m_caret = m_text.size();
        return;
    }
    // The character under x: the one that starts at the nearest boundary when x lies right of it.
    size_t at = boundaryNear(x);
    if (at == m_text.size() || (at > 0 && x < caretX(at))) at = lastCharacterStart(m_text, at);
    auto kind = [&](size_t i) {
        const unsigned char c = static_cast<unsigned char>(m_text[i]);
        if (c >= 0x80 || std::isalnum(c) || c == '_') return 0;  // letters of any script, digits
        if (c == ' ') return 1;
        return 2;
    };
    const int k = kind(at);
    size_t start = at, end = nextCharacterEnd(m_text, at);
    while (start > 0) {
        const size_t before = lastCharacterStart(m_text, start);
        if (kind(before) != k) break;
        start = before;
    }
    while (end < m_text.size() && kind(end) == k) end = nextCharacterEnd(m_text, end);
    m_anchor = start;
    m_caret = end;
}

bool RZ4TextBox::acceptsPrefix(std::string const& t) const {
    // A figure is judged whole when the entry ends: a key dropped here would leave a different
    // number of the rest ("1e3" would become 13).
    if (isNumberBox()) return true;
    // An address is judged whole when the entry ends: dropping a refused digit here would turn
    // "999.1.2.3" into the quite different, routable "99.1.2.3".
    if (m_inputMode == kRZ4TextBoxInputModeIPv4)
        return t.size() <= kIPv4TypingBytes && t.find_first_not_of("0123456789.") == std::string::npos;
    boost::smatch match;
    return boost::regex_match(t, match, m_pattern, boost::match_default | boost::match_partial);
}

bool RZ4TextBox::fullMatch(std::string const& t) const {
    return boost::regex_match(t, m_pattern);
}

std::string RZ4TextBox::allowedPart(std::string const& before, std::string const& text) const {
    std::string kept;
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        while (i + n < text.size() && fw::isUTF8Continuation(text[i + n])) ++n;
        const std::string character = text.substr(i, n);
        if (acceptsPrefix(before + kept + character)) kept += character;
        i += n;
    }
    return kept;
}

// --- Input mode ---

void RZ4TextBox::setInputMode(RZ4TextBoxInputMode mode) {
    if (mode < kRZ4TextBoxInputModeAny || mode > kRZ4TextBoxInputModeFileName) return;
    if (!setPattern(kPatterns[mode - kRZ4TextBoxInputModeAny], mode)) return;
    m_numberRule = NumberEntry::Rule();
    // The numeric mode's figures are whole numbers without a sign.
    if (mode == kRZ4TextBoxInputModeNumeric) m_numberRule.lowest = 0.0;
    if (mode == kRZ4TextBoxInputModeDecimal) m_numberRule.fraction = true;
}

bool RZ4TextBox::isNumberBox() const {
    return m_inputMode == kRZ4TextBoxInputModeNumeric || m_inputMode == kRZ4TextBoxInputModeDecimal;
}

void RZ4TextBox::setNumberRule(NumberEntry::Rule rule) {
    rule.fraction = m_inputMode == kRZ4TextBoxInputModeDecimal;
    // A whole number is shown without a sign in the numeric mode's pattern.
    if (m_inputMode == kRZ4TextBoxInputModeNumeric && rule.lowest < 0.0) rule.lowest = 0.0;
    m_numberRule = rule;
}

bool RZ4TextBox::setCustomInputMode(std::string const& pattern) {
    return setPattern(pattern, kRZ4TextBoxInputModeCustom);
}

bool RZ4TextBox::setPattern(std::string const& pattern, RZ4TextBoxInputMode mode) {
    try {
        m_pattern.assign(pattern);
    } catch (boost::regex_error const&) {
        return false;
    }
    m_inputMode = mode;
    return true;
}

// --- Focus ---

void RZ4TextBox::setFocus(bool on) {
    RetainScope keep(this);
    if (on && hasFocus != this) {
        if (hasFocus) hasFocus->setFocus(false);
        sendActionsForEvents(kRZ4TextBoxEventFocusGained);
        hasFocus = this;
        watchTouches(true);
        showFocusLook(true);
        attachWithIME();
        // The caret after the text; a touch or Tab places it otherwise right after this.
        m_caret = m_anchor = m_text.size();
        showCaret();
    } else if (!on && hasFocus == this) {
        hasFocus = nullptr;
        watchTouches(false);
        showFocusLook(false);
        keyArrived();
        endSelection();
        settleFigure();
        sendActionsForEvents(kRZ4TextBoxEventFocusLost);
        m_figureRefused = false;
        // The handlers of 8 have had the text: it is what Escape gives back from now on.
        if (!m_text.empty() && !fullMatch(m_text)) setContentText("");
        commitText();
        detachWithIME();
    }
}

// --- Events ---

void RZ4TextBox::addTargetWithActionForEvents(CCObject* target, SEL_CCControlHandler action,
                                              unsigned int flags) {
    for (unsigned int bit = 0; bit < kFlagCount; ++bit) {
        const unsigned int flag = 1u << bit;
        if (flags & flag) m_handlers[flag].push_back(Handler{target, action});
    }
}

void RZ4TextBox::removeTargetWithActionForEvents(CCObject* target, SEL_CCControlHandler action,
                                                 unsigned int flags) {
    for (unsigned int bit = 0; bit < kFlagCount; ++bit) {
        const unsigned int flag = 1u << bit;
        if (!(flags & flag)) continue;
        auto found = m_handlers.find(flag);
        if (found == m_handlers.end()) continue;
        std::vector<Handler>& list = found->second;
        if (!target && !action) {
            list.clear();
            continue;
        }
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](Handler const& h) {
                                      return (!target || h.target == target) &&
                                             (!action || h.action == action);
                                  }),
                   list.end());
    }
}

void RZ4TextBox::sendActionsForEvents(unsigned int flags) {
    RetainScope keep(this);
    for (unsigned int bit = 0; bit < kFlagCount; ++bit) {
        const unsigned int flag = 1u << bit;
        if (!(flags & flag)) continue;
        auto found = m_handlers.find(flag);
        if (found == m_handlers.end()) continue;
        // A handler may add or remove handlers; this event goes to the list as it was.
        const std::vector<Handler> list = found->second;
        for (Handler const& h : list)
            if (h.target && h.action) (h.target->*h.action)(this, flag);
    }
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
    if (hasFocus == this) setFocus(false);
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
    // Many keyboards and locales write the decimal point as a comma; dropped, "1,5" would become 15.
    if (m_inputMode == kRZ4TextBoxInputModeDecimal) std::replace(typed.begin(), typed.end(), ',', '.');

    if (!typed.empty()) {
        if (m_delegate &&
            m_delegate->onTextBoxInsertText(this, typed.c_str(), static_cast<int>(typed.size())))
            return;
        if (!insertAtCaret(typed)) return;
    }
    if (!enter) return;
    if (m_delegate && m_delegate->onTextBoxInsertText(this, "\n", 1)) return;
    settleFigure();
    sendActionsForEvents(kRZ4TextBoxEventEnter);
    m_figureRefused = false;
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
    std::string taken = typed;
    const char* leftOut = nullptr;
    if (m_inputMode == kRZ4TextBoxInputModeFileName) {
        // A name drops only the characters it cannot hold and keeps the rest of what was typed, as
        // far as its longest length; what it left out is said.
        taken.clear();
        for (size_t i = 0; i < typed.size();) {
            const size_t next = nextCharacterEnd(typed, i);
            const std::string character = typed.substr(i, next - i);
            if (acceptsPrefix(character)) taken += character;
            i = next;
        }
        if (taken.size() < typed.size()) leftOut = kNameCharacters;
        // Every character a name holds is one byte.
        const size_t room = kLongestName - std::min(kLongestName, before.size() + after.size());
        if (taken.size() > room) {
            taken.resize(room);
            leftOut = kNameTooLong;
        }
        if (taken.empty()) {
            refuse(leftOut ? leftOut : kNameCharacters);
            return false;
        }
    } else if (!acceptsPrefix(before + typed + after)) {
        refuse(m_inputMode == kRZ4TextBoxInputModeIPv4 ? kAddressRefused : kInputRefused);
        return false;
    }
    m_text = before + taken + after;
    m_caret = m_anchor = start + taken.size();
    m_edited = true;
    displayString();
    sendActionsForEvents(kRZ4TextBoxEventTextChanged);
    if (leftOut) refuse(leftOut);
    return true;
}

void RZ4TextBox::deleteBackward() {
    if (!m_label) return;
    keyArrived();
    if (hasSelection()) {
        deleteSelection();
        return;
    }
    if (m_caret == 0) return;
    // Text from setContentText may hold multi-byte characters; cutting inside one would leave
    // invalid UTF-8 behind.
    eraseText(lastCharacterStart(m_text, m_caret), m_caret);
}

void RZ4TextBox::deleteForward() {
    if (!m_label) return;
    keyArrived();
    if (hasSelection()) {
        deleteSelection();
        return;
    }
    if (m_caret >= m_text.size()) return;
    eraseText(m_caret, nextCharacterEnd(m_text, m_caret));
}

void RZ4TextBox::moveCaret(CCIMECaretMove move, bool extend) {
    if (!m_label || hasFocus != this) return;
    keyArrived();
    size_t to = m_caret;
    const bool collapse = !extend && hasSelection();
    switch (move) {
        case CCIMECaretMove::Left:
            to = collapse ? getSelectionStart() : m_caret > 0 ? lastCharacterStart(m_text, m_caret) : 0;
            break;
        case CCIMECaretMove::Right:
            to = collapse                  ? getSelectionEnd()
                 : m_caret < m_text.size() ? nextCharacterEnd(m_text, m_caret)
                                           : m_text.size();
            break;
        case CCIMECaretMove::Home:
            to = 0;
            break;
        case CCIMECaretMove::End:
            to = m_text.size();
            break;
    }
    m_caret = to;
    if (!extend) m_anchor = to;
    showCaret();
}

void RZ4TextBox::pasteText(std::string const& line) {
    if (!m_label) return;
    keyArrived();
    if (line.empty()) return;
    // Counted in characters, as the reason says; no box holds a line this long, and its rules, tried
    // on it, could take very long. Refused whole: a cut of it would be a text nobody copied.
    if (characterCount(line) > CCIMEDispatcher::kLongestPaste) {
        refuse(kPasteTooLong);
        return;
    }
    std::string text = fw::utf8Printable(line);
    // Blanks copied along with an address or a figure (from a table, a mail) are no part of it: a
    // box that admits none drops them at the ends, and a name never starts with one.
    const bool noBlanks = m_inputMode != kRZ4TextBoxInputModeAny &&
                          m_inputMode != kRZ4TextBoxInputModeCustom &&
                          m_inputMode != kRZ4TextBoxInputModeFileName;
    const bool atNameStart = m_inputMode == kRZ4TextBoxInputModeFileName && getSelectionStart() == 0;
    if (noBlanks || atNameStart) text = Blanks::trimStart(text);
    if (noBlanks) text = Blanks::trimEnd(text);
    if (text.empty()) {
        refuse(kPasteEmpty);
        return;
    }
    insertText(text.data(), static_cast<int>(text.size()));
}

void RZ4TextBox::refuse(const char* reason) {
    RetainScope keep(this);
    m_refusal = reason;
    if (!m_note) {
        m_note = CCSprite::create();
        CCLabelTTF* label = CCLabelTTF::create("", "Arial", kNoteFontSize, CCSizeZero, kCCTextAlignmentLeft);
        if (m_note && label) {
            m_note->setColor(kNoteColour);
            m_note->setAnchorPoint(CCPointZero);
            label->setAnchorPoint(CCPointZero);
            label->setPosition(CCPoint(kNotePadding, kNotePadding / 2));
            m_note->addChild(label);
            m_noteLabel = label;
            m_noteText = label;
            addChild(m_note, kZNote);
        } else {
            m_note = nullptr;
        }
    }
    if (m_note) {
        m_noteText->setString(reason);
        const CCSize text = m_noteLabel->getContentSize();
        const CCSize band(text.width + 2 * kNotePadding, text.height + kNotePadding);
        m_note->setTextureRect(CCRect(0.f, 0.f, band.width, band.height));
        // Below the box where the screen has room for it, else above.
        const float bottom = convertToWorldSpace(CCPointZero).y;
        const bool below = bottom - kNoteGap - band.height >= 0.f;
        m_note->setPosition(
            CCPoint(0.f, below ? -kNoteGap - band.height : getContentSize().height + kNoteGap));
        m_note->setVisible(true);
    }
    sendActionsForEvents(kRZ4TextBoxEventInputRefused);
}

void RZ4TextBox::keyArrived() {
    clearRefusal();
    // A double click is two touches with nothing between them.
    m_lastTouchTime = -1.f;
}

void RZ4TextBox::clearRefusal() {
    if (m_refusal.empty()) return;
    m_refusal.clear();
    if (m_note) m_note->setVisible(false);
}

// --- Selection, clipboard and Tab ---

void RZ4TextBox::selectAll() {
    if (!m_label || hasFocus != this) return;
    keyArrived();
    m_anchor = 0;
    m_caret = m_text.size();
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
    m_caret = m_anchor = start;
    m_edited = true;
    displayString();
    sendActionsForEvents(kRZ4TextBoxEventTextChanged);
}

namespace {

void collectBoxes(CCNode* node, std::vector<RZ4TextBox*>& boxes) {
    if (!node || !node->isVisible()) return;
    if (auto* box = dynamic_cast<RZ4TextBox*>(node))
        if (box->getLabel() && box->isRunning() && box->isTouchEnabled()) boxes.push_back(box);
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        collectBoxes(dynamic_cast<CCNode*>(children->objectAtIndex(i)), boxes);
}

}  // namespace

void RZ4TextBox::focusNextField(bool backwards) {
    if (hasFocus != this || m_holdsFocus) return;
    CCNode* root = this;
    while (root->getParent()) root = root->getParent();
    std::vector<RZ4TextBox*> boxes;
    collectBoxes(root, boxes);
    // Reading order on the screen: rows from the top (boxes of a row share their middle line to
    // within a point), each row from the left.
    auto place = [](RZ4TextBox* box) {
        const CCSize size = box->getContentSize();
        const CCPoint middle = box->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
        return std::make_tuple(-std::round(middle.y), middle.x);
    };
    std::stable_sort(boxes.begin(), boxes.end(),
                     [&](RZ4TextBox* a, RZ4TextBox* b) { return place(a) < place(b); });
    const auto at = std::find(boxes.begin(), boxes.end(), this);
    if (at == boxes.end() || boxes.size() < 2) return;
    const size_t i = size_t(at - boxes.begin()), n = boxes.size();
    RZ4TextBox* next = boxes[backwards ? (i + n - 1) % n : (i + 1) % n];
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
    clearRefusal();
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
        selectWordAt(x);
    } else {
        m_caret = m_anchor = boundaryNear(x);
    }
    showCaret();
    return false;
}

void RZ4TextBox::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTextBoxTouchPriority,
                                                                            true);
}
