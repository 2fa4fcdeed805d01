#include "framework/platform/SdlClipboard.h"

#include <SDL2/SDL_clipboard.h>
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_stdinc.h>
#include <SDL2/SDL_video.h>

#include <cstring>

#include "framework/platform/XSelectionReader.h"

namespace fw {

SdlClipboard::SdlClipboard() {
    const char* driver = SDL_GetCurrentVideoDriver();
    m_x11 = driver && std::strcmp(driver, "x11") == 0;
}

SdlClipboard::~SdlClipboard() = default;

std::optional<std::string> SdlClipboard::read() {
    if (m_x11 && !m_reader) {
        // When this process holds the clipboard, SDL answers the request from its own connection:
        // it gets a turn while the reader waits.
        m_reader =
            std::make_unique<XSelectionReader>(nullptr, kLongestWait, kLongestText, [] { SDL_PumpEvents(); });
    }
    if (m_reader && m_reader->connected()) {
        std::optional<XSelectionReader::Reading> reading = m_reader->readClipboard();
        if (!reading) return std::nullopt;
        // A paste takes a whole line: the line a cut ends inside is no line anyone copied. A text of
        // one line that long keeps its beginning, which no field takes.
        if (reading->cut) {
            const size_t lineEnd = reading->text.find_last_of("\r\n");
            if (lineEnd != std::string::npos) reading->text.erase(lineEnd + 1);
        }
        return std::move(reading->text);
    }
    // Without a connection of our own (the server refused one) SDL's read is all there is. SDL
    // answers an empty string (never null) when there is nothing, and the copy is ours to free.
    char* held = SDL_GetClipboardText();
    if (!held) return std::string();
    std::string text = held;
    SDL_free(held);
    return text;
}

void SdlClipboard::setText(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
    // SDL leaves its claim of the selection in its connection's unsent requests; sent only at its
    // next exchange with the server, it would take the clipboard back from a program that copied
    // in between. Its event pump sends them.
    SDL_PumpEvents();
}

}  // namespace fw
