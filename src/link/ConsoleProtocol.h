// The unit's console protocol: splitting received lines into tokens, naming the command and the
// aspect a line is about, and composing the lines the system writes.
//
// Lines end with LF in both directions. The system quotes every path and value it writes; it reads
// quoted and plain tokens. The protocol has no escape, so a field holding a double quote, CR, LF or
// NUL cannot be written: composeLine refuses it. Pure functions; any thread.
#pragma once

#include <vector>

#include "core/values/KivString.h"
#include "link/ConsoleString.h"
#include "link/SVAspectType.h"

namespace Tarnhollow {

/// The received commands that carry a path (at least two tokens).
enum ConsoleCommand {
    CONSOLE_NONE,
    CONSOLE_SETR,   ///< reply to our "set"
    CONSOLE_SET,    ///< a change reported by the unit
    CONSOLE_GET,    ///< reply to "get" or "asyncget"
    CONSOLE_SUBR,   ///< reply to "sub"
    CONSOLE_UNSUB,  ///< the state variable went away
    CONSOLE_BUMPR,  ///< reply to "bump"
};

// --- Reading ---

/// Appends the line's tokens to `tokens`. Blanks are the space and the characters 7, 8, 9, 11, 12
/// and 13; LF ends the line (anything after it is ignored); double and single quotes delimit quoted
/// tokens, which may be empty; a quote right after a plain token ends it and opens a quoted one; an
/// unclosed quoted token is dropped; nothing is unescaped.
void consoleTokenise(OV4::KivString const& line, std::vector<ConsoleString>& tokens);

/// The command of a tokenised line; CONSOLE_NONE for fewer than two tokens or another first word.
ConsoleCommand classifyConsoleLine(std::vector<ConsoleString> const& tokens);

/// The aspect a received path token names: 9 when the path has no state variable, else by its suffix
/// ("\$" 0, "\f" 1, "\%" 2, "\r" 3, "\*" 4, "\Enabled" 6, "\step" 8), 0 without a known suffix.
SV_ASPECT_TYPE aspectOfPathToken(ConsoleString const& pathToken, bool hasStateVariable);

/// A line read inside an open list of choices, as the list stores it: trailing CR and LF removed,
/// leading white space removed, quotes kept.
OV4::KivString choiceEntry(OV4::KivString const& line);

// --- Writing ---

/// The suffix that names an aspect in a written path; "\$" for any number outside 0 to 8.
char const* aspectSuffix(int aspect);

/// Whether a text can stand in a quoted field: no double quote, CR, LF or NUL.
bool isSafeConsoleField(OV4::KivString const& text);

/// Replaces `out` by: word, blank, quoted path followed by suffix, [blank, quoted value], LF. Returns
/// false, leaving `out` empty, when the path or the value is not a safe field.
bool composeConsoleLine(OV4::KivString& out, char const* word, OV4::KivString const& path, char const* suffix,
                        OV4::KivString const* value);

}  // namespace Tarnhollow
