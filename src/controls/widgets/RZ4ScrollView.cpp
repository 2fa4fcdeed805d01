/*
 * Builds a framework scroll view through ccCreate and replaces its move and wheel handlers with
 * ones that leave the content where it is.
 */
#include "controls/widgets/RZ4ScrollView.h"
#include "framework/model/base/ccCreate.h"

RZ4ScrollView* RZ4ScrollView::create(fw::CCSize viewSize, fw::CCNode* content) {
    return fw::ccCreate<RZ4ScrollView>(
        [&](RZ4ScrollView* view) { return view->initWithViewSize(viewSize, content); });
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
