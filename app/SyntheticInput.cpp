#include "app/SyntheticInput.h"

#include <SDL2/SDL_clipboard.h>
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_stdinc.h>
#include <SDL2/SDL_video.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <vector>

#include "framework/model/base/ccUTF8.h"
#include "framework/model/nodes/CCNode.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCEGLView.h"

namespace {

// The keys a script can press, by the name it uses, besides the letters a to z.
struct Key {
    char const* name;
    SDL_Keycode code;
};
constexpr Key kKeys[] = {
    {"return", SDLK_RETURN}, {"escape", SDLK_ESCAPE}, {"tab", SDLK_TAB}, {"backspace", SDLK_BACKSPACE},
    {"insert", SDLK_INSERT}, {"delete", SDLK_DELETE}, {"up", SDLK_UP},   {"down", SDLK_DOWN},
};

// The modifiers a key's name may start with ("ctrl+shift+a"), each as its left-hand key reports it;
// "altgr" is the right Alt, as X11 reports AltGr.
struct Modifier {
    char const* name;
    Uint16 mod;
};
constexpr Modifier kModifiers[] = {
    {"ctrl", KMOD_LCTRL}, {"shift", KMOD_LSHIFT}, {"alt", KMOD_LALT},
    {"altgr", KMOD_RALT}, {"super", KMOD_LGUI},
};

struct Press {
    SDL_Keycode code = SDLK_UNKNOWN;
    Uint16 mod = KMOD_NONE;
};

// The key and modifiers a name gives; no key when the name is none a script can press.
Press parsePress(std::string const& name) {
    Press press;
    size_t at = 0;
    for (size_t plus; (plus = name.find('+', at)) != std::string::npos; at = plus + 1) {
        const std::string word = name.substr(at, plus - at);
        auto modifier = std::find_if(std::begin(kModifiers), std::end(kModifiers),
                                     [&](Modifier const& m) { return word == m.name; });
        if (modifier == std::end(kModifiers)) return {};
        press.mod |= modifier->mod;
    }
    const std::string key = name.substr(at);
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') {
        press.code = SDL_Keycode(key[0]);
        return press;
    }
    for (Key const& k : kKeys)
        if (key == k.name) press.code = k.code;
    return press;
}

// What the window system sends for the press and release of the key: a letter's press brings its
// text event, the plain letter (a capital with Shift) even in a chord, as some systems send it there.
std::vector<SDL_Event> keyEvents(std::string const& name) {
    const Press press = parsePress(name);
    std::vector<SDL_Event> events;
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = press.code;
    event.key.keysym.mod = press.mod;
    events.push_back(event);
    if (press.code >= SDLK_a && press.code <= SDLK_z) {
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        text.text.text[0] = char((press.mod & KMOD_SHIFT) ? press.code - 'a' + 'A' : press.code);
        events.push_back(text);
    }
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    events.push_back(event);
    return events;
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
    return parsePress(name).code != SDLK_UNKNOWN;
}

void SyntheticInput::pressKey(std::string const& name) {
    for (SDL_Event& event : keyEvents(name)) SDL_PushEvent(&event);
}

void SyntheticInput::pressKeyAfter(double seconds, std::string const& name) {
    std::vector<SDL_Event> events = keyEvents(name);
    // A transfer's presenter reads the queue while the script itself waits for that transfer to end.
    if (_delayedKey.joinable()) _delayedKey.join();
    const auto delay = std::chrono::duration<double>(seconds);
    _delayedKey = std::thread([events, delay]() mutable {
        std::this_thread::sleep_for(delay);
        for (SDL_Event& event : events) SDL_PushEvent(&event);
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

void SyntheticInput::setClipboard(std::string const& text) {
    SDL_SetClipboardText(text.c_str());
}

std::string SyntheticInput::clipboard() {
    char* held = SDL_GetClipboardText();
    if (!held) return {};
    std::string text = held;
    SDL_free(held);
    return text;
}

void SyntheticInput::closeWindow() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    SDL_PushEvent(&event);
}
