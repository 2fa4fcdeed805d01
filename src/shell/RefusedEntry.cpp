#include "shell/RefusedEntry.h"

#include <algorithm>
#include <vector>

#include "controls/widgets/RZ4TextBox.h"
#include "shell/RZ4Dialog.h"
#include "shell/RZ4MessageBox.h"

namespace {

// Every refusal path alive; GUI thread only.
std::vector<RefusedEntry const*>& living() {
    static std::vector<RefusedEntry const*> entries;
    return entries;
}

}  // namespace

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
}

void RefusedEntry::refuse(RZ4TextBox* box, std::string const& why, std::string const& cause) {
    if (!box) return;
    box->keepRefusedEntry();
    if (_dialog) {
        // The field holds the focus for its dialog; the reason stands above it until it is edited.
        _dialog->showReason(why);
        return;
    }
    hold(box);
    if (_say) {
        _say(why, cause);
        return;
    }
    if (!_messages) return;
    _messages->displayMessage(why, RZ4MessageBox::kUntilDismissed, cause);
    // The text being mended stays in view beside the message.
    const fw::CCSize size = box->getContentSize();
    const fw::CCPoint low = box->convertToWorldSpace(fw::CCPointZero);
    const fw::CCPoint high = box->convertToWorldSpace(fw::CCPoint(size.width, size.height));
    _messages->keepClearOf(fw::CCRect(low.x, low.y, high.x - low.x, high.y - low.y));
    _messages->whenDismissed([this] { closed(); });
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
