#include "shell/RefusedEntry.h"

#include <algorithm>
#include <vector>

#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/input/CCIMEDelegate.h"
#include "shell/RZ4Dialog.h"
#include "shell/RZ4MessageBox.h"

namespace {

// Every refusal path alive; GUI thread only.
std::vector<RefusedEntry const*>& living() {
    static std::vector<RefusedEntry const*> entries;
    return entries;
}

}  // namespace

// While the message box says a refusal no box holds the focus; the typed keys come here instead of
// being lost, and go on to the box. Return comes here too while this holds the keys (the window
// hands it to the receiver of text): it closes the message as the message box's own Return does.
class RefusedEntry::Keys : public fw::CCIMEDelegate {
public:
    explicit Keys(RefusedEntry& entry) : _entry(entry) {}

    bool canAttachWithIME() override { return _entry._box != nullptr; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, int len) override {
        if (!text || len <= 0) return;
        if (text[0] == '\r' || text[0] == '\n') {
            if (_entry._messages) _entry._messages->keyReturnClicked();
            return;
        }
        const std::string typed(text, static_cast<size_t>(len));
        _entry.handOver([&typed](RZ4TextBox& box) { box.insertText(typed.data(), int(typed.size())); });
    }
    void deleteBackward() override {
        _entry.handOver([](RZ4TextBox& box) { box.deleteBackward(); });
    }
    void deleteForward() override {
        _entry.handOver([](RZ4TextBox& box) { box.deleteForward(); });
    }
    void moveCaret(fw::CCIMECaretMove move, bool extend) override {
        _entry.handOver([=](RZ4TextBox& box) { box.moveCaret(move, extend); });
    }
    void pasteText(std::string const& line) override {
        _entry.handOver([&line](RZ4TextBox& box) { box.pasteText(line); });
    }

private:
    RefusedEntry& _entry;
};

RefusedEntry::RefusedEntry(RZ4MessageBox* messages) : _messages(messages) {
    living().push_back(this);
}

RefusedEntry::RefusedEntry(RZ4Dialog* dialog) : _dialog(dialog) {
    living().push_back(this);
}

RefusedEntry::RefusedEntry(Say say) : _say(std::move(say)) {
    living().push_back(this);
}

RefusedEntry::~RefusedEntry() {
    // While a box is held through the message box, its message is still shown: its actions point here.
    if (_messages && _box) {
        _messages->whenDismissed(nullptr);
        _messages->whenGone(nullptr);
    }
    hold(nullptr);
    living().erase(std::remove(living().begin(), living().end(), this), living().end());
}

bool RefusedEntry::saidWithin(fw::CCNode const* node) {
    if (!node) return false;
    for (RefusedEntry const* entry : living())
        for (fw::CCNode* n = entry->_box; n; n = n->getParent())
            if (n == node) return true;
    return false;
}

void RefusedEntry::hold(RZ4TextBox* box) {
    if (box) box->retain();
    if (_box) _box->release();
    _box = box;
    if (!_box && _keys) _keys->detachWithIME();
}

void RefusedEntry::handOver(std::function<void(RZ4TextBox&)> const& key) {
    RZ4TextBox* box = _box;
    if (!box || !_messages) return;
    box->retain();
    // Ended, not dismissed: the box takes the focus now, for this key, not the frame after.
    _messages->endMessage(false);
    hold(nullptr);
    if (box->isRunning()) {
        box->setFocus(true);
        if (RZ4TextBox::hasFocus == box) {
            box->selectAll();
            key(*box);
        }
    }
    box->release();
}

void RefusedEntry::refuse(RZ4TextBox* box, std::string const& why, std::string const& cause) {
    if (!box) return;
    box->keepRefusedEntry();
    if (_dialog) {
        // The field holds the focus for its dialog; the reason stands above it until it is edited.
        _dialog->showReason(why);
        return;
    }
    if (_say) {
        hold(box);
        _say(why, cause);
        return;
    }
    if (!_messages) return;
    // Shown first: the message it replaces goes, and lets go of what it held.
    _messages->displayMessage(why, RZ4MessageBox::kUntilDismissed, cause);
    // The text being mended stays in view beside the message.
    const fw::CCSize size = box->getContentSize();
    const fw::CCPoint low = box->convertToWorldSpace(fw::CCPointZero);
    const fw::CCPoint high = box->convertToWorldSpace(fw::CCPoint(size.width, size.height));
    _messages->keepClearOf(fw::CCRect(low.x, low.y, high.x - low.x, high.y - low.y));
    hold(box);
    _messages->whenDismissed([this] { closed(); });
    // Ended by its screen (the figure it refused was answered) or replaced by another message, the
    // refusal is no longer said, and the screen may be left.
    _messages->whenGone([this] { hold(nullptr); });
    if (!_keys) _keys = std::make_unique<Keys>(*this);
    _keys->attachWithIME();
}

void RefusedEntry::closed() {
    RZ4TextBox* box = _box;
    if (!box) return;
    box->retain();
    hold(nullptr);
    // Not at once: the key that closed the message is still being handed round, and Escape given to
    // the box would take its text back.
    box->takeFocusBack();
    box->release();
}
