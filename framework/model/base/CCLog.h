// CCLog: the framework's one diagnostic route.
//
// The framework writes every diagnostic line through CCLog (CCLOG in debug builds, CCLog itself for
// failures that matter in every build). By default a line goes to standard error; the program may
// hand lines on elsewhere with setLogHandler at start-up, since the framework knows nothing of the
// program's own sink. Any thread may call; the handler runs on the caller's thread.
#pragma once

#include <functional>
#include <string>

namespace fw {

/// Receives one line, without its line feed.
using LogHandler = std::function<void(std::string const& line)>;

/// Formats like printf and writes the result as one line.
void CCLog(char const* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/// Sends every later line to the handler; an empty handler restores standard error.
void setLogHandler(LogHandler handler);

}  // namespace fw
