// The desktop view with a real (offscreen) window: platform events pushed into SDL's queue reach the
// framework as touches in design coordinates, typed text, the editing commands with the window
// system's clipboard, and the end of the director, which SIGTERM, SIGINT and SIGHUP ask for as a
// close does.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/model/cocos2d.h"
#include "framework/platform/EAGLView.h"
#include "framework/platform/TerminationSignals.h"

namespace {

using fw::CCPoint;

// Claims every touch and records where its phases happened, in GL coordinates.
class TouchRecorder : public fw::CCLayer {
public:
    void registerWithTouchDispatcher() override {
        fw::CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, 0, true);
    }
    // Returning true claims the touch; without the claim a targeted delegate gets neither the
    // moves nor the end, and phases would stop at "began".
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent*) override {
        phases.push_back("began");
        points.push_back(touch->getLocation());
        return true;
    }
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent*) override {
        phases.push_back("moved");
        points.push_back(touch->getLocation());
    }
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent*) override {
        phases.push_back("ended");
        points.push_back(touch->getLocation());
    }
    std::vector<std::string> phases;
    std::vector<CCPoint> points;
};

// Takes the keyboard and records what it is sent.
class TextRecorder : public fw::CCIMEDelegate {
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    // Takes the count given rather than looking for a NUL. Text and commands go into the one
    // string, so a single comparison checks their order too.
    void insertText(const char* text, int len) override { typed.append(text, size_t(len)); }
    void deleteBackward() override { typed += '<'; }
    void selectAll() override { typed += "[all]"; }
    std::string selectedText() override { return selection; }
    void deleteSelection() override { typed += "[cut]"; }
    void focusNextField(bool backwards) override { typed += backwards ? "[back]" : "[next]"; }
    std::string typed;
    std::string selection = "chosen";
};

// A view on a hidden window, with a new director for each test. Pushed events stay in SDL's queue
// until deliver takes them out, so a test can line up several and have them handled in one go.
class EAGLViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 leaves a driver already named in the environment in force.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        fw::SdlWindow::Options options;
        options.hidden = true;
        view = std::make_unique<fw::EAGLView>(options);
        fw::CCEGLView::setSharedOpenGLView(view.get());
        view->setDesignResolutionSize(1024.f, 768.f, fw::kResolutionNoBorder);
        fw::CCDirector::purgeSharedDirector();
        fw::CCDirector::sharedDirector()->setOpenGLView(view.get());
        fw::CCDirector::sharedDirector()->setRenderer(&view->renderer());
    }
    // The order matters: the director goes while the view and its renderer still exist, then the
    // shared pointers are cleared, and the view is destroyed last.
    void TearDown() override {
        fw::CCDirector::purgeSharedDirector();
        fw::Renderer::setCurrent(nullptr);
        fw::CCEGLView::setSharedOpenGLView(nullptr);
        view.reset();
    }
    void push(SDL_Event e) { SDL_PushEvent(&e); }
    /// A new layer alone on a running scene, after one frame.
    template <typename Layer>
    Layer* stage() {
        fw::CCScene* scene = fw::CCScene::create();
        auto* layer = new Layer();
        layer->init();
        // Balances the reference from new; from addChild on it is the scene that keeps the layer
        // alive.
        layer->autorelease();
        scene->addChild(layer);
        fw::CCDirector::sharedDirector()->runWithScene(scene);
        // runWithScene only names the scene to come; this step makes it the running one, so a test
        // turns touches or keys on for a live layer.
        fw::CCDirector::sharedDirector()->step(1.f / 30.f);
        return layer;
    }
    void deliver() {
        for (const auto& input : view->pollInput()) view->dispatch(input);
    }

    std::unique_ptr<fw::EAGLView> view;
};

// A left-button event in window coordinates, y counted downwards. Motion and button data are
// different members of SDL's event union, so the type decides which one is filled.
SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// The design height of 768 turns the y round: the press at 50 from the top is expected at 768 - 50
// = 718, the release at 70 at 698. x comes through as it went in.
TEST_F(EAGLViewTest, AMouseDragReachesTheTouchHandlerInDesignCoordinatesWithYUp) {
    auto* recorder = stage<TouchRecorder>();
    recorder->setTouchEnabled(true);

    push(mouse(SDL_MOUSEBUTTONDOWN, 100, 50));
    push(mouse(SDL_MOUSEMOTION, 120, 60));
    push(mouse(SDL_MOUSEBUTTONUP, 130, 70));
    deliver();

    const std::vector<std::string> phases{"began", "moved", "ended"};
    EXPECT_EQ(recorder->phases, phases);
    ASSERT_EQ(recorder->points.size(), 3u);
    EXPECT_FLOAT_EQ(recorder->points[0].x, 100.f);
    EXPECT_FLOAT_EQ(recorder->points[0].y, 768.f - 50.f);
    EXPECT_FLOAT_EQ(recorder->points[2].x, 130.f);
    EXPECT_FLOAT_EQ(recorder->points[2].y, 768.f - 70.f);
}

TEST_F(EAGLViewTest, KeysReachTheAttachedTextDelegateAndNothingWhenNoneIsAttached) {
    auto key = [](SDL_Keycode sym, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    };
    auto text = [](const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof(e.text.text), "%s", t);
        return e;
    };
    push(text("x"));
    deliver();  // no delegate: dropped

    TextRecorder box;
    ASSERT_TRUE(box.attachWithIME());
    push(key(SDLK_1, 0));
    push(text("1"));
    push(key(SDLK_BACKSPACE, 0));
    push(key(SDLK_TAB, 0));
    push(key(SDLK_TAB, KMOD_LSHIFT));
    push(key(SDLK_ESCAPE, 0));
    push(text("\xC3\xBC\xE2\x82\xAC"));
    push(key(SDLK_RETURN, 0));
    deliver();
    // The 1 key and Escape add nothing of their own: "1" is from the text event, '<' from
    // Backspace, then come the two Tabs, the two typed characters and Return as a carriage return.
    EXPECT_EQ(box.typed, "1<[next][back]\xC3\xBC\xE2\x82\xAC\r");

    // The editing commands, with the window system's clipboard: its first line is pasted as typed.
    box.typed.clear();
    SDL_SetClipboardText("from elsewhere\nsecond line");
    // The "v" that follows Ctrl+V is dropped as part of the chord, and the paste stops at the line
    // break. Copy leaves no mark in typed; it shows in the clipboard instead.
    push(key(SDLK_v, KMOD_LCTRL));
    push(text("v"));
    push(key(SDLK_a, KMOD_LCTRL));
    push(key(SDLK_c, KMOD_LCTRL));
    deliver();
    EXPECT_EQ(box.typed, "from elsewhere[all]");
    char* copied = SDL_GetClipboardText();
    EXPECT_STREQ(copied, "chosen");
    SDL_free(copied);
    box.selection.clear();  // a password's: nothing leaves it
    // A cut of an empty selection must leave both sides alone: the clipboard still holds "chosen",
    // and the single [cut] checked further down comes from the second cut.
    push(key(SDLK_x, KMOD_LCTRL));
    deliver();
    copied = SDL_GetClipboardText();
    EXPECT_STREQ(copied, "chosen");
    SDL_free(copied);
    box.selection = "taken";
    push(key(SDLK_x, KMOD_LCTRL));
    deliver();
    EXPECT_EQ(box.typed, "from elsewhere[all][cut]");
    copied = SDL_GetClipboardText();
    EXPECT_STREQ(copied, "taken");
    SDL_free(copied);
    box.detachWithIME();
}

// Counts the Escape, Return and arrow keys it is handed.
class KeyRecorder : public fw::CCLayer {
public:
    void keyEscapeClicked() override { keys += 'E'; }
    void keyReturnClicked() override { keys += 'R'; }
    void keyUpClicked() override { keys += 'U'; }
    void keyDownClicked() override { keys += 'D'; }
    // Recorded so that an Escape arriving as Back would show as a B in the compared string.
    void keyBackClicked() override { keys += 'B'; }
    std::string keys;
};

TEST_F(EAGLViewTest, EscapeAndTheArrowsAreAlwaysKeysAndReturnIsOneOnlyWhileNoTextFieldHasTheKeyboard) {
    auto* recorder = stage<KeyRecorder>();
    recorder->setKeypadEnabled(true);
    auto key = [](SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        return e;
    };

    push(key(SDLK_ESCAPE));
    push(key(SDLK_RETURN));
    push(key(SDLK_KP_ENTER));
    push(key(SDLK_UP));
    push(key(SDLK_DOWN));
    deliver();
    EXPECT_EQ(recorder->keys, "ERRUD");

    // From here Return goes to box as "\r", while Escape and Down still reach the layer: "ERRUD"
    // grows by E and D only.
    TextRecorder box;
    ASSERT_TRUE(box.attachWithIME());
    push(key(SDLK_ESCAPE));
    push(key(SDLK_RETURN));
    push(key(SDLK_DOWN));
    deliver();
    EXPECT_EQ(recorder->keys, "ERRUDED") << "Return went to the text field";
    EXPECT_EQ(box.typed, "\r");
    box.detachWithIME();
}

TEST_F(EAGLViewTest, ExposureAndAScreenshotDrawTheNextStepThoughNothingChanged) {
    fw::CCDirector* director = fw::CCDirector::sharedDirector();
    director->runWithScene(fw::CCScene::create());
    director->step(1.f / 30.f);
    // Counts the frames one step draws: 0 when nothing asked for a redraw, 1 when something did.
    auto framesOfOneStep = [&] {
        const unsigned int before = director->getDrawnFrames();
        director->step(1.f / 30.f);
        return director->getDrawnFrames() - before;
    };
    ASSERT_EQ(framesOfOneStep(), 0u);
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    push(exposed);
    deliver();
    EXPECT_EQ(framesOfOneStep(), 1u);
    // The request is used up by the step it caused.
    EXPECT_EQ(framesOfOneStep(), 0u);
    view->captureNextFrame();
    EXPECT_EQ(framesOfOneStep(), 1u);
    EXPECT_FALSE(view->capturedFrame().empty());
}

TEST_F(EAGLViewTest, ClosingTheWindowEndsTheDirector) {
    fw::CCDirector::sharedDirector()->runWithScene(fw::CCScene::create());
    fw::CCDirector::sharedDirector()->step(1.f / 30.f);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    push(close);
    deliver();
    EXPECT_TRUE(view->isClosed());
    // Delivering the close marks the view closed; the director has ended and let go of its scene
    // once this step has run.
    fw::CCDirector::sharedDirector()->step(1.f / 30.f);
    EXPECT_TRUE(fw::CCDirector::sharedDirector()->isEnded());
    EXPECT_EQ(fw::CCDirector::sharedDirector()->getRunningScene(), nullptr);
}

// SIGTERM, SIGINT and SIGHUP (the terminal closed) come as the window's close, once each, and end
// the director as a close does; the process lives on to end in order.
TEST_F(EAGLViewTest, ASigtermSigintOrSighupIsTakenOnceAsACloseOfTheWindow) {
    // Has to come before the first raise, as the default action of these signals ends the process.
    ASSERT_TRUE(fw::TerminationSignals::install());
    // Polls without dispatching, so the Quits are counted but not acted on and the loop can go
    // through three signals with one view.
    auto quits = [this] {
        size_t count = 0;
        for (const auto& input : view->pollInput()) count += input.kind == fw::InputEvent::Kind::Quit;
        return count;
    };
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // raise returns only after the handler has run, so the very next poll must find the Quit.
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_EQ(quits(), 1u) << signal;
        EXPECT_EQ(quits(), 0u) << signal;
    }
    fw::CCDirector::sharedDirector()->runWithScene(fw::CCScene::create());
    fw::CCDirector::sharedDirector()->step(1.f / 30.f);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    deliver();
    EXPECT_TRUE(view->isClosed());
    // Gives the signals their default action back for whatever runs next in this process.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
}

}  // namespace
