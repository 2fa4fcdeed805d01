/*
 * Joins one SDL window to the framework. Input passes in two steps: pollInput drains the window's
 * events through the mapper into a list, and dispatch hands one entry at a time to the touch
 * handlers, the text or keypad dispatcher, the director or the application. Frames leave through
 * swapBuffers, which first copies the picture when a capture is wanted. A Quit input and end()
 * both set closed_, which nothing here clears, so a closed view stays closed.
 */
#include "framework/platform/EAGLView.h"

#include <SDL2/SDL_events.h>

#include "framework/model/input/CCIMEDispatcher.h"
#include "framework/model/input/CCKeypadDispatcher.h"
#include "framework/model/runtime/CCApplication.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/platform/SdlClipboard.h"
#include "framework/platform/TerminationSignals.h"

namespace fw {

// The window comes first because its GL context must exist before the renderer looks up GL
// functions through procAddress. The order is that of the member declarations, not of this list,
// so keep window_ declared before renderer_.
EAGLView::EAGLView(const SdlWindow::Options& options)
    : window_(std::make_unique<SdlWindow>(options)),
      renderer_(std::make_unique<GLRenderer>(&SdlWindow::procAddress)) {
    const int pixelsWide = window_->drawableWidth(), pixelsHigh = window_->drawableHeight();
    setFrameSize(float(pixelsWide), float(pixelsHigh));
    // SDL gives the mouse in window points: a window 800 points wide with 1600 pixels gets the
    // factor 2. A zero size falls back to 1 instead of dividing by zero.
    mapper_.setPixelsPerPoint(window_->width() > 0 ? float(pixelsWide) / float(window_->width()) : 1.f,
                              window_->height() > 0 ? float(pixelsHigh) / float(window_->height()) : 1.f);
    clipboard_ = std::make_unique<SdlClipboard>();
    Clipboard::install(clipboard_.get());
}

EAGLView::~EAGLView() {
    // clipboard_ is destroyed after this body, so the shared pointer to it is withdrawn here, or
    // it would dangle.
    Clipboard::install(nullptr);
    // The renderer's GL objects go while their context still exists.
    renderer_.reset();
    window_.reset();
}

std::vector<InputEvent> EAGLView::pollInput() {
    std::vector<InputEvent> inputs;
    SDL_Event event;
    while (window_->pollEvent(event)) mapper_.map(event, inputs);
    // Appended last, so input that was already waiting is dispatched before the Quit.
    if (TerminationSignals::takeRequest())
        inputs.push_back(InputEvent{InputEvent::Kind::Quit, 0, 0.f, 0.f, {}});
    return inputs;
}

void EAGLView::dispatch(const InputEvent& input) {
    const int id = input.touchId;
    const float x = input.x, y = input.y;
    switch (input.kind) {
        case InputEvent::Kind::TouchBegan:
            handleTouchesBegin(1, &id, &x, &y);
            break;
        case InputEvent::Kind::TouchMoved:
            handleTouchesMove(1, &id, &x, &y);
            break;
        case InputEvent::Kind::TouchEnded:
            handleTouchesEnd(1, &id, &x, &y);
            break;
        case InputEvent::Kind::Wheel:
            handleWheel(x, y, input.lines);
            break;
        case InputEvent::Kind::InsertText:
            // The length counts bytes, not characters: "é" is passed as 2.
            CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(input.text.data(),
                                                                    int(input.text.size()));
            break;
        case InputEvent::Kind::DeleteBackward:
            CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
            break;
        case InputEvent::Kind::Return:
            // A text field with the keyboard takes Return as the end of its entry; only without
            // one is it a key (a dialog's OK).
            if (CCIMEDispatcher::sharedDispatcher()->attachedDelegate())
                CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("\r", 1);
            else
                CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeReturnClicked);
            break;
        case InputEvent::Kind::SelectAll:
            CCIMEDispatcher::sharedDispatcher()->dispatchSelectAll();
            break;
        case InputEvent::Kind::Copy:
            CCIMEDispatcher::sharedDispatcher()->dispatchCopy();
            break;
        case InputEvent::Kind::Cut:
            CCIMEDispatcher::sharedDispatcher()->dispatchCut();
            break;
        case InputEvent::Kind::Paste:
            CCIMEDispatcher::sharedDispatcher()->dispatchPaste();
            break;
        case InputEvent::Kind::FocusNext:
        case InputEvent::Kind::FocusPrevious:
            CCIMEDispatcher::sharedDispatcher()->dispatchFocusNext(input.kind ==
                                                                   InputEvent::Kind::FocusPrevious);
            break;
        case InputEvent::Kind::Escape:
            CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeEscapeClicked);
            break;
        case InputEvent::Kind::Up:
            CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeUpClicked);
            break;
        case InputEvent::Kind::Down:
            CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeDownClicked);
            break;
        case InputEvent::Kind::Quit:
            closed_ = true;
            CCDirector::sharedDirector()->end();
            break;
        case InputEvent::Kind::StopAnimation:
            // With an application, its hook is the one call made here; the director is stopped
            // directly when there is none.
            if (CCApplication* app = CCApplication::sharedApplication())
                app->applicationDidEnterBackground();
            else
                CCDirector::sharedDirector()->stopAnimation();
            break;
        case InputEvent::Kind::Redraw:
            CCDirector::sharedDirector()->setNeedsRedraw();
            break;
        case InputEvent::Kind::StartAnimation:
            if (CCApplication* app = CCApplication::sharedApplication())
                app->applicationWillEnterForeground();
            else
                CCDirector::sharedDirector()->startAnimation();
            break;
    }
}

// The flag waits for swapBuffers to take it; without the redraw request an unchanged scene might
// bring no swap.
void EAGLView::captureNextFrame() {
    captureNext_ = true;
    CCDirector::sharedDirector()->setNeedsRedraw();
}

// Reading comes before the swap because the back buffer's contents are undefined afterwards. With
// both flags on, the frame is read once and copied.
void EAGLView::swapBuffers() {
    if (keepPresented_) presented_ = renderer_->readFrame();
    if (captureNext_) {
        captureNext_ = false;
        captured_ = keepPresented_ ? presented_ : renderer_->readFrame();
    }
    window_->swap();
}

// Hides the window but keeps it and its GL context, which the renderer needs until the destructor
// releases it.
void EAGLView::end() {
    closed_ = true;
    window_->hide();
}

}  // namespace fw
