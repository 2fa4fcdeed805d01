// Diagnostics: the one sink for the program's diagnostic text: traces, failures and transfer transcripts.
//
// One route per layer: src/ and app/ write here; the framework, which sees nothing of src/, has its own
// fw::CCLog (CCLog.h), which the executable hands on to error() at start-up. By default info() goes
// to standard output and error() to standard error, each text whole in one write and flushed, so the
// same texts reach the same stream as a direct print would. A handler set with setHandler receives
// every text instead (tests capture with it). Any thread may call; the handler is called on the
// caller's thread and must not write here itself. Nothing here throws: a text that cannot be formatted
// or handled is dropped, so a destructor, a callback or the script engine's hook may report safely.
//
// The program's own terminal output (the command line's help and version, the test script's lines)
// is not diagnostics and is written directly where it is made.
#pragma once

#include <functional>
#include <string>

#if defined(__GNUC__)
#define DIAG_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#else
#define DIAG_PRINTF_FORMAT
#endif

namespace diag {

/// Which default stream a text goes to.
enum class Level {
    Info,   ///< traces and progress: standard output
    Error,  ///< failures, and the transcripts that explain them: standard error
};

/// Receives each text exactly as it would be written, line feed included.
using Handler = std::function<void(Level level, std::string const& text)>;

// --- Writing ---
/// The line and a line feed, at Info.
void info(std::string const& line) noexcept;
/// The line and a line feed, at Error.
void error(std::string const& line) noexcept;
/// The text as it is, with no line feed added (a print that leaves its line open, a transcript chunk).
void write(Level level, std::string const& text) noexcept;
/// Formats like printf and writes the result as it is, at Info; returns its length, or -1 when the
/// format fails (nothing is written then).
int infof(char const* format, ...) noexcept DIAG_PRINTF_FORMAT;
/// As infof, at Error.
int errorf(char const* format, ...) noexcept DIAG_PRINTF_FORMAT;

// --- Capture ---
/// Sends every later text to the handler; an empty handler restores the default streams.
void setHandler(Handler handler);

}  // namespace diag
