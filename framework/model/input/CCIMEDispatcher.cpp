/*
 * Passes typed text, editing commands and keyboard notices from the platform to text fields. A
 * field enters the registry in its base constructor and leaves it in its base destructor, and only
 * a registered field can become the receiver. Text and commands go to that one receiver and are
 * dropped while there is none, whereas keyboard notices go round the whole registry. Copy, cut and
 * paste move text between the receiver and the shared clipboard.
 */
#include "framework/model/input/CCIMEDispatcher.h"

#include <algorithm>
#include <optional>

#include "framework/model/base/ccUTF8.h"
#include "framework/model/input/Clipboard.h"

namespace fw {

// --- CCIMEDelegate ---

CCIMEDelegate::CCIMEDelegate() {
    // The derived part does not exist yet, so addDelegate may only store the pointer and must call
    // no virtual method.
    CCIMEDispatcher::sharedDispatcher()->addDelegate(this);
}

CCIMEDelegate::~CCIMEDelegate() {
    CCIMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool CCIMEDelegate::attachWithIME() {
    return CCIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool CCIMEDelegate::detachWithIME() {
    return CCIMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

void CCIMEDelegate::pasteText(const std::string& line) {
    // No field holds a line this long; a field's rules, tried on it, could take very long. Refused
    // whole, as a cut of it would be a text nobody copied.
    if (line.size() > CCIMEDispatcher::kLongestPaste) return;
    // A tab or other control character pasted is no more typed than a typed one is.
    const std::string text = utf8Printable(line);
    if (!text.empty()) insertText(text.data(), int(text.size()));
}

// --- CCIMEDispatcher ---

CCIMEDispatcher* CCIMEDispatcher::sharedDispatcher() {
    // Built on first use, so a delegate constructed before main() still finds it ready.
    static CCIMEDispatcher dispatcher;
    return &dispatcher;
}

void CCIMEDispatcher::dispatchInsertText(const char* text, int len) {
    if (m_attached && text && len > 0) m_attached->insertText(text, len);
}

void CCIMEDispatcher::dispatchDeleteBackward() {
    if (m_attached) m_attached->deleteBackward();
}

void CCIMEDispatcher::dispatchDeleteForward() {
    if (m_attached) m_attached->deleteForward();
}

void CCIMEDispatcher::dispatchMoveCaret(CCIMECaretMove move, bool extend) {
    if (m_attached) m_attached->moveCaret(move, extend);
}

void CCIMEDispatcher::dispatchSelectAll() {
    if (m_attached) m_attached->selectAll();
}

void CCIMEDispatcher::dispatchCopy() {
    if (!m_attached) return;
    const std::string text = m_attached->selectedText();
    if (!text.empty()) Clipboard::shared()->setText(text);
}

void CCIMEDispatcher::dispatchCut() {
    if (!m_attached) return;
    // An empty answer ends the cut before the clipboard is touched, so its earlier content stays.
    const std::string text = m_attached->selectedText();
    if (text.empty()) return;
    Clipboard::shared()->setText(text);
    m_attached->deleteSelection();
}

std::string CCIMEDispatcher::pastedLine(const std::string& text) {
    std::string firstFilled;
    for (size_t start = 0; start < text.size();) {
        // Without a further break, find_first_of gives npos and min turns it into the text's end.
        // For "\r\n \nab" the lines are "", "", " " and "ab": the space becomes firstFilled, and
        // "ab" is returned.
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string line = text.substr(start, end - start);
        if (utf8Printable(line).find_first_not_of(' ') != std::string::npos) return line;
        if (firstFilled.empty()) firstFilled = line;
        start = end + 1;
    }
    // Blanks alone: the field says that they are nothing it takes.
    return firstFilled.empty() ? text : firstFilled;
}

void CCIMEDispatcher::dispatchPaste() {
    if (!m_attached) return;
    // No value means the read failed; an empty string is a successful read and still reaches
    // pasteText.
    std::optional<std::string> text = Clipboard::shared()->read();
    if (!text) {
        m_attached->pasteFailed();
        return;
    }
    m_attached->pasteText(pastedLine(*text));
}

void CCIMEDispatcher::dispatchFocusNext(bool backwards) {
    if (m_attached) m_attached->focusNextField(backwards);
}

const char* CCIMEDispatcher::getContentText() {
    return m_attached ? m_attached->getContentText() : "";
}

template <typename Fn>
void CCIMEDispatcher::forEach(Fn fn) {
    // Callbacks may change m_delegates, which would invalidate iterators into it, so the loop
    // walks a copy. Delegates removed meanwhile are skipped, and ones added meanwhile wait for the
    // next notice.
    std::vector<CCIMEDelegate*> delegates = m_delegates;
    for (CCIMEDelegate* d : delegates)
        if (isRegistered(d)) fn(d);
}

void CCIMEDispatcher::dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info) {
    forEach([&](CCIMEDelegate* d) { d->keyboardWillShow(info); });
}

void CCIMEDispatcher::dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info) {
    forEach([&](CCIMEDelegate* d) { d->keyboardWillHide(info); });
}

void CCIMEDispatcher::dispatchKeyboardDimensionChanged(float width, float height) {
    forEach([&](CCIMEDelegate* d) { d->keyboardDimensionChanged(width, height); });
}

// --- Delegates ---

void CCIMEDispatcher::addDelegate(CCIMEDelegate* delegate) {
    if (delegate && !isRegistered(delegate)) m_delegates.push_back(delegate);
}

void CCIMEDispatcher::removeDelegate(CCIMEDelegate* delegate) {
    m_delegates.erase(std::remove(m_delegates.begin(), m_delegates.end(), delegate), m_delegates.end());
    // No didDetachWithIME here: when the destructor calls this, the derived part is already gone.
    if (m_attached == delegate) m_attached = nullptr;
}

bool CCIMEDispatcher::attachDelegateWithIME(CCIMEDelegate* delegate) {
    if (!delegate || !isRegistered(delegate)) return false;
    // Attaching the current receiver again succeeds without repeating its callbacks.
    if (m_attached == delegate) return true;
    // Both must agree before anything changes: a refused attach leaves the old receiver attached.
    if (m_attached && !m_attached->canDetachWithIME()) return false;
    if (!delegate->canAttachWithIME()) return false;
    if (m_attached) {
        CCIMEDelegate* old = m_attached;
        // Cleared before the callback, so the old receiver already sees nobody attached while it
        // handles the detach.
        m_attached = nullptr;
        old->didDetachWithIME();
    }
    m_attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool CCIMEDispatcher::detachDelegateWithIME(CCIMEDelegate* delegate) {
    if (!delegate || m_attached != delegate) return false;
    if (!delegate->canDetachWithIME()) return false;
    m_attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

bool CCIMEDispatcher::isRegistered(CCIMEDelegate* delegate) const {
    // Compares addresses only, so forEach can ask about a delegate that has been destroyed.
    return std::find(m_delegates.begin(), m_delegates.end(), delegate) != m_delegates.end();
}

}  // namespace fw
