/*
 * Draws a progress band over the running scene while a transfer holds the main thread, and turns
 * window events into cancellation. Each call to present drains input first, then builds or
 * re-attaches the band, updates its text and draws one frame. The band survives between calls
 * until finish or the destructor removes it. The frame counter and the pending capture path are
 * file-wide, so the static functions reach them without an instance.
 */
#include "app/TransferPresenter.h"

#include <cmath>
#include <exception>

#include "core/Diagnostics.h"
#include "framework/model/nodes/CCLabelTTF.h"
#include "framework/model/nodes/CCLayerColor.h"
#include "framework/model/nodes/CCScene.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCEGLView.h"
#include "framework/platform/EAGLView.h"

namespace {

constexpr float kBandHeight = 60.f;
constexpr float kBandBottom = 180.f;  // below the screens' own messages, which sit in the middle
constexpr float kFontSize = 24.f;
constexpr int kBandZOrder = 1000000;  // over every screen, dialog and message box
constexpr float kCancelWidth = 160.f;  // the band's right end, where "Cancel" sits, takes the touch
const char* const kCancelText = "Cancel";
unsigned long presented = 0;
std::string captureFile;  ///< where the next presented frame goes; empty: nowhere

}  // namespace

TransferPresenter::TransferPresenter(fw::EAGLView& view) : _view(view) {}

TransferPresenter::~TransferPresenter() {
    removeBand();
}

unsigned long TransferPresenter::framesPresented() {
    return presented;
}

void TransferPresenter::captureNextFrameTo(std::string const& file) {
    captureFile = file;
}

// The percentage is rounded down, so 0.999 gives 99% and only 1.0 gives 100%. A fraction outside 0
// to 1, or NaN, fails the range test and leaves the name alone.
std::string TransferPresenter::bandText(std::string const& what, double fraction) {
    std::string text = "Transferring " + what;
    if (fraction >= 0.0 && fraction <= 1.0)
        text += "  " + std::to_string(static_cast<int>(std::floor(fraction * 100.0))) + "%";
    return text;
}

void TransferPresenter::present(std::string const& what, double fraction) {
    // Input is drained before the scene check below, so cancelling works even when there is
    // nothing to draw on.
    for (fw::InputEvent const& input : _view.pollInput()) {
        switch (input.kind) {
            case fw::InputEvent::Kind::Quit:
                // The window goes once the transfer has unwound, which stopping makes at once.
                _quitHeld = true;
                TransferProgress::cancel();
                break;
            case fw::InputEvent::Kind::Escape:
                TransferProgress::cancel();
                break;
            case fw::InputEvent::Kind::TouchBegan:
                if (touchesCancel(input.x, input.y)) TransferProgress::cancel();
                break;
            case fw::InputEvent::Kind::Redraw:
                _view.dispatch(input);
                break;
            default:
                break;  // the screens must not see input while they are inside a transfer
        }
    }
    fw::CCDirector* director = fw::CCDirector::sharedDirector();
    fw::CCScene* scene = director->getRunningScene();
    // Returning here leaves a requested capture pending for a later frame that is really drawn.
    if (!scene || _view.isClosed()) return;
    const fw::CCSize size = director->getWinSize();
    if (!_band) {
        _band = fw::CCLayerColor::create(fw::ccc4(20, 20, 24, 220), size.width, kBandHeight);
        // create hands back an autoreleased object, so this retain keeps the band alive between
        // calls; removeBand holds the matching release. The label needs none, as the band owns its
        // children.
        _band->retain();
        _band->setPosition(fw::CCPoint(0.f, kBandBottom));
        _label = fw::CCLabelTTF::create("", "Arial", kFontSize);
        _label->setPosition(fw::CCPoint(size.width / 2.f, kBandHeight / 2.f));
        _band->addChild(_label);
        fw::CCLabelTTF* cancel = fw::CCLabelTTF::create(kCancelText, "Arial", kFontSize);
        cancel->setPosition(fw::CCPoint(size.width - kCancelWidth / 2.f, kBandHeight / 2.f));
        _band->addChild(cancel);
    }
    if (_band->getParent() != scene) {
        // The running scene can change between two calls. Passing false detaches the band without
        // cleanup, since it is about to be reused, and a node must leave its old parent before it
        // gets a new one.
        if (_band->getParent()) _band->removeFromParentAndCleanup(false);
        scene->addChild(_band, kBandZOrder);
    }
    _label->setString(bandText(what, fraction).c_str());
    const bool capturing = !captureFile.empty();
    // The capture has to be requested before the draw and read after it.
    if (capturing) _view.captureNextFrame();
    director->drawSceneAfresh();
    ++presented;
    if (capturing) {
        try {
            _view.capturedFrame().savePng(captureFile);
        } catch (std::exception const& e) {
            diag::errorf("transfer screenshot: %s\n", e.what());
        }
        // Cleared after a failed save too, so one request makes one attempt.
        captureFile.clear();
    }
}

void TransferPresenter::finish() {
    removeBand();
    fw::CCDirector::sharedDirector()->setNeedsRedraw();
    if (_quitHeld) {
        // Reset before dispatching, so the held quit is delivered once.
        _quitHeld = false;
        fw::InputEvent quit;
        quit.kind = fw::InputEvent::Kind::Quit;
        _view.dispatch(quit);
    }
}

bool TransferPresenter::touchesCancel(float frameX, float frameY) {
    fw::CCEGLView* view = fw::CCEGLView::sharedOpenGLView();
    // Rejects scales that would make the divisions below meaningless.
    if (!view || view->getScaleX() <= 0.f || view->getScaleY() <= 0.f) return false;
    fw::CCRect const& port = view->getViewPortRect();
    // Removes the viewport offset, then the scale: x 500 with origin 100 and scale 2 becomes 200.
    // convertToGL then flips y to count from the bottom, as the band's position does.
    fw::CCPoint ui((frameX - port.origin.x) / view->getScaleX(), (frameY - port.origin.y) / view->getScaleY());
    fw::CCDirector* director = fw::CCDirector::sharedDirector();
    fw::CCPoint point = director->convertToGL(ui);
    const fw::CCSize size = director->getWinSize();
    return point.y >= kBandBottom && point.y <= kBandBottom + kBandHeight && point.x >= size.width - kCancelWidth &&
           point.x <= size.width;
}

void TransferPresenter::removeBand() {
    if (!_band) return;
    if (_band->getParent()) _band->removeFromParentAndCleanup(true);
    _band->release();
    _band = nullptr;
    // The label went with the band, so its pointer must be dropped as well; present rebuilds both
    // when _band is null.
    _label = nullptr;
}
