/*
 * Builds an autoreleased scroll view whose touch-move and wheel handlers ignore their input, so
 * neither scrolls the content.
 */
#include "RZ4ScrollView.h"

RZ4ScrollView* RZ4ScrollView::create(fw::CCSize viewSize, fw::CCNode* content) {
    RZ4ScrollView* view = new RZ4ScrollView();
    if (!view->initWithViewSize(viewSize, content)) {
        // Not in the autorelease pool yet, so a failed view is deleted directly.
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

void RZ4ScrollView::ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) {
    CC_UNUSED_PARAM(touch);
    CC_UNUSED_PARAM(event);
}

bool RZ4ScrollView::ccWheelScrolled(fw::CCTouch* pointer, float lines) {
    CC_UNUSED_PARAM(pointer);
    CC_UNUSED_PARAM(lines);
    return false;
}
