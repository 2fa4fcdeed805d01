#include "controls/widgets/TextBoxFocusGuard.h"

#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/runtime/CCDirector.h"

using namespace fw;

namespace {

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

}  // namespace

void TextBoxFocusGuard::watch(bool on) {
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
