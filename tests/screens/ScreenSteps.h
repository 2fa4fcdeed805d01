// Small steps the screen tests share: an empty screen to leave a screen for, and a finger on the
// window.
#pragma once

#include "framework/model/base/CCGeometry.h"
#include "framework/model/runtime/CCEGLView.h"
#include "shell/ControlLayer.h"

namespace screenstest {

/// An empty screen: somewhere to go so that the screen under test is unloaded.
inline ControlLayer* emptyScreen() {
    auto* screen = new ControlLayer();
    screen->init();
    screen->autorelease();
    return screen;
}

/// A finger down and up at a world point (y up), through the window.
inline void tapAt(fw::CCPoint at) {
    fw::CCEGLView* view = fw::CCEGLView::sharedOpenGLView();
    const int id = 1;
    const float x = at.x, y = 768.f - at.y;
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
}

}  // namespace screenstest
