// RZ4ScrollView: a scroll view whose content cannot be dragged, for text that the owner scrolls
// itself (the text box keeps its caret in view, the combo box shows its label).
//
// Touches still go down and up as in the framework's view; only moves and the wheel are ignored. Made with
// create() and owned by its parent like any node. GUI thread only.
#pragma once

#include "framework/model/extension/CCScrollView.h"

class RZ4ScrollView : public fw::extension::CCScrollView {
public:
    /// A view of viewSize showing content (an empty node when null); autoreleased, or null when
    /// the framework's initialisation fails.
    static RZ4ScrollView* create(fw::CCSize viewSize, fw::CCNode* content);

    /// Ignored: the owner alone moves the content.
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// Not taken: the wheel over a text box goes on to the list or screen behind it.
    bool ccWheelScrolled(fw::CCTouch* pointer, float lines) override;
};
