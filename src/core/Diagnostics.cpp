/*
 * Formats diagnostic texts and routes each one to the installed handler or, when there is none, to
 * a standard stream. The line and printf-style functions all end in write, which copies the shared
 * handler pointer under the mutex and makes the call after releasing it. That pointer is the only
 * state the threads share, and setHandler replaces it whole.
 */
#include "core/Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace diag {

namespace {

std::mutex s_handlerLock;
// Shared so that a text being handled keeps its handler alive while another thread replaces it.
std::shared_ptr<Handler const> s_handler;

std::shared_ptr<Handler const> currentHandler() {
    std::lock_guard<std::mutex> lock(s_handlerLock);
    return s_handler;
}

int writeFormatted(Level level, char const* format, va_list arguments) noexcept {
    try {
        // Printing takes two passes, one to measure and one to fill the buffer. A va_list that
        // vsnprintf has used cannot be read again, so the first pass works on a copy.
        va_list measure;
        va_copy(measure, arguments);
        int const length = std::vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        if (length < 0) return -1;
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        write(level, std::string(text.data(), static_cast<size_t>(length)));
        return length;
    } catch (...) {
        return -1;
    }
}

}  // namespace

// --- Writing ---

void write(Level level, std::string const& text) noexcept {
    try {
        if (std::shared_ptr<Handler const> handler = currentHandler()) {
            (*handler)(level, text);
            return;
        }
    } catch (...) {
        return;
    }
    // Reached only without a handler: a handler that throws loses its text, which does not fall
    // back to the stream.
    std::FILE* stream = level == Level::Error ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void info(std::string const& line) noexcept {
    try {
        write(Level::Info, line + '\n');
    } catch (...) {
    }
}

void error(std::string const& line) noexcept {
    try {
        write(Level::Error, line + '\n');
    } catch (...) {
    }
}

int infof(char const* format, ...) noexcept {
    va_list arguments;
    va_start(arguments, format);
    int const length = writeFormatted(Level::Info, format, arguments);
    va_end(arguments);
    return length;
}

int errorf(char const* format, ...) noexcept {
    va_list arguments;
    va_start(arguments, format);
    int const length = writeFormatted(Level::Error, format, arguments);
    va_end(arguments);
    return length;
}

// --- Capture ---

void setHandler(Handler handler) {
    // Null stands for no handler, which is what write tests; an empty function wrapped here would
    // throw when called.
    std::shared_ptr<Handler const> next =
        handler ? std::make_shared<Handler const>(std::move(handler)) : nullptr;
    std::lock_guard<std::mutex> lock(s_handlerLock);
    s_handler = std::move(next);
}

}  // namespace diag
