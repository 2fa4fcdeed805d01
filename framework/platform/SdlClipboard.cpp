#include "framework/platform/SdlClipboard.h"

#include <SDL2/SDL_clipboard.h>
#include <SDL2/SDL_stdinc.h>

namespace fw {

std::string SdlClipboard::text() {
    // SDL answers an empty string (never null) when there is nothing, and the copy is ours to free.
    char* held = SDL_GetClipboardText();
    if (!held) return {};
    std::string text = held;
    SDL_free(held);
    return text;
}

void SdlClipboard::setText(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
}

}  // namespace fw
