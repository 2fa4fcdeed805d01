#include "framework/model/base/CCLog.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace fw {

namespace {

std::mutex s_handlerLock;
// Shared so that a line being handled keeps its handler alive while another thread replaces it.
std::shared_ptr<LogHandler const> s_handler;

std::string formatted(char const* format, va_list arguments) {
    va_list measure;
    va_copy(measure, arguments);
    int const length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return std::string();
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    return std::string(text.data(), static_cast<size_t>(length));
}

}  // namespace

void CCLog(char const* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string line = formatted(format, arguments);
    va_end(arguments);

    std::shared_ptr<LogHandler const> handler;
    {
        std::lock_guard<std::mutex> lock(s_handlerLock);
        handler = s_handler;
    }
    if (handler) {
        (*handler)(line);
        return;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void setLogHandler(LogHandler handler) {
    std::shared_ptr<LogHandler const> next =
        handler ? std::make_shared<LogHandler const>(std::move(handler)) : nullptr;
    std::lock_guard<std::mutex> lock(s_handlerLock);
    s_handler = std::move(next);
}

}  // namespace fw
