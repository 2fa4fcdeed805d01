#include "app/SyntheticInput.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>

#include "framework/model/base/ccUTF8.h"
#include "framework/model/nodes/CCNode.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCEGLView.h"

namespace {

// The keys a script can press, by the name it uses.
struct Key {
    char const* name;
    SDL_Keycode code;
};
constexpr Key kKeys[] = {
    {"return", SDLK_RETURN},
    {"escape", SDLK_ESCAPE},
    {"tab", SDLK_TAB},
    {"backspace", SDLK_BACKSPACE},
};

SDL_Event keyPress(std::string const& name) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    for (Key const& key : kKeys)
        if (name == key.name) event.key.keysym.sym = key.code;
    return event;
}

}  // namespace

SyntheticInput::~SyntheticInput() {
    if (_delayedKey.joinable()) _delayedKey.join();
}

// ---------------------------------------------------------------------------------------------------
// Touch
// ---------------------------------------------------------------------------------------------------

void SyntheticInput::tap(float viewX, float viewY) {
    fw::CCEGLView* view = fw::CCEGLView::sharedOpenGLView();
    float x = 0.f;
    float y = 0.f;
    toFrame(viewX, viewY, x, y);
    const int id = ++_touchId;
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
}

void SyntheticInput::tapNode(fw::CCNode& node) {
    const fw::CCSize size = node.getContentSize();
    const fw::CCPoint centre = node.convertToWorldSpace(fw::CCPoint(size.width * 0.5f, size.height * 0.5f));
    const fw::CCSize design = fw::CCDirector::sharedDirector()->getWinSize();
    tap(centre.x, design.height - centre.y);
}

bool SyntheticInput::dragFrame(float x1, float y1, float x2, float y2, int moves) {
    fw::CCEGLView* view = fw::CCEGLView::sharedOpenGLView();
    float x = 0.f;
    float y = 0.f;
    if (_dragMoves < 0) {
        toFrame(x1, y1, x, y);
        ++_touchId;
        view->handleTouchesBegin(1, &_touchId, &x, &y);
        _dragMoves = 0;
        return false;
    }
    const float along = float(std::min(_dragMoves + 1, moves)) / float(moves);
    toFrame(x1 + (x2 - x1) * along, y1 + (y2 - y1) * along, x, y);
    if (_dragMoves < moves) {
        view->handleTouchesMove(1, &_touchId, &x, &y);
        ++_dragMoves;
        return false;
    }
    view->handleTouchesEnd(1, &_touchId, &x, &y);
    _dragMoves = -1;
    return true;
}

void SyntheticInput::toFrame(float viewX, float viewY, float& x, float& y) {
    fw::CCEGLView* view = fw::CCEGLView::sharedOpenGLView();
    const fw::CCRect viewport = view->getViewPortRect();
    const fw::CCSize design = view->getDesignResolutionSize();
    x = viewport.origin.x + viewX * view->getScaleX();
    y = view->getFrameSize().height - (viewport.origin.y + (design.height - viewY) * view->getScaleY());
}

// ---------------------------------------------------------------------------------------------------
// Keys and text
// ---------------------------------------------------------------------------------------------------

bool SyntheticInput::namesKey(std::string const& name) {
    return std::any_of(std::begin(kKeys), std::end(kKeys), [&](Key const& key) { return name == key.name; });
}

void SyntheticInput::pressKey(std::string const& name) {
    SDL_Event event = keyPress(name);
    SDL_PushEvent(&event);
}

void SyntheticInput::pressKeyAfter(double seconds, std::string const& name) {
    SDL_Event event = keyPress(name);
    // A transfer's presenter reads the queue while the script itself waits for that transfer to end.
    if (_delayedKey.joinable()) _delayedKey.join();
    const auto delay = std::chrono::duration<double>(seconds);
    _delayedKey = std::thread([event, delay]() mutable {
        std::this_thread::sleep_for(delay);
        SDL_PushEvent(&event);
    });
}

void SyntheticInput::type(std::string const& text) {
    const size_t capacity = sizeof(SDL_TextInputEvent::text) - 1;
    for (size_t at = 0; at < text.size();) {
        size_t end = fw::utf8CutBefore(text, at + capacity);
        // Stray continuation bytes with no character start in reach go as they are.
        if (end <= at) end = std::min(text.size(), at + capacity);
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::memcpy(event.text.text, text.data() + at, end - at);
        SDL_PushEvent(&event);
        at = end;
    }
}

void SyntheticInput::closeWindow() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    SDL_PushEvent(&event);
}
