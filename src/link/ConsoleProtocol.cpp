/*
 * Converts between console text lines and their parts. On the way in, consoleTokenise splits a
 * line, classifyConsoleLine reads the first token as the command word, and aspectOfPathToken reads
 * from the end of the path token which aspect is meant. On the way out, aspectSuffix supplies such
 * an ending and composeConsoleLine builds the quoted line. The functions share only a constant
 * character table.
 */
#include "link/ConsoleProtocol.h"

#include <cctype>

namespace Tarnhollow {

namespace {

enum CharClass : unsigned char { kText, kBlank, kEnd, kDouble, kSingle };

struct CharClasses {
    CharClass table[256];
    constexpr CharClasses() : table() {
        // Entries left at zero are kText, including NUL and bytes from 128 up. Carriage return
        // counts as blank, so a CR LF ending closes the last plain token cleanly.
        table[int{' '}] = table[7] = table[8] = table[9] = table[11] = table[12] = table[13] = kBlank;
        table[int{'\n'}] = kEnd;
        table[int{'"'}] = kDouble;
        table[int{'\''}] = kSingle;
    }
};

constexpr CharClasses kClasses;

inline CharClass classOf(char c) {
    // The cast matters where char is signed: a byte above 127 would otherwise index before the
    // table.
    return kClasses.table[static_cast<unsigned char>(c)];
}

}  // namespace

// ============================================================================================
// Reading
// ============================================================================================

void consoleTokenise(OV4::KivString const& line, std::vector<ConsoleString>& tokens) {
    // Tokens are appended and the vector is not cleared, so pass an empty one for each line. For
    // example, set "a b" 5 yields the tokens set, a b and 5.
    enum State { kBetween, kPlain, kQuoted, kEnded };
    State state = kBetween;
    char closing = 0;
    size_t start = 0;
    const size_t n = line.size();
    for (size_t i = 0; i < n && state != kEnded; ++i) {
        const char c = line[i];
        const CharClass cls = classOf(c);
        switch (state) {
            case kBetween:
                if (cls == kText) {
                    state = kPlain;
                    start = i;
                } else if (cls == kDouble || cls == kSingle) {
                    state = kQuoted;
                    closing = c;
                    start = i + 1;
                } else if (cls == kEnd) {
                    state = kEnded;
                }
                break;
            case kPlain:
                if (cls == kText) break;
                tokens.emplace_back(line, start, i - start);
                if (cls == kBlank) {
                    state = kBetween;
                } else if (cls == kEnd) {
                    state = kEnded;
                } else {
                    // A quote directly after plain text ends that token and opens another: ab"c d"
                    // yields ab and c d.
                    state = kQuoted;
                    closing = c;
                    start = i + 1;
                }
                break;
            case kQuoted:
                // Only the same kind of quote closes, so the other kind is ordinary text inside.
                // An empty pair yields an empty token.
                if (c == closing) {
                    tokens.emplace_back(line, start, i - start);
                    state = kBetween;
                } else if (cls == kEnd) {
                    // A quoted token still open at the end of the line is dropped, whereas a plain
                    // one is kept by the check after the loop.
                    state = kEnded;
                }
                break;
            case kEnded:
                break;
        }
    }
    if (state == kPlain) tokens.emplace_back(line, start, n - start);
}

ConsoleCommand classifyConsoleLine(std::vector<ConsoleString> const& tokens) {
    // A command needs at least a path. A set line without a value still passes, so the caller must
    // check for a third token.
    if (tokens.size() < 2) return CONSOLE_NONE;
    const ConsoleString& word = tokens[0];
    if (word == "setr") return CONSOLE_SETR;
    if (word == "set") return CONSOLE_SET;
    if (word == "get") return CONSOLE_GET;
    if (word == "subr") return CONSOLE_SUBR;
    if (word == "unsub") return CONSOLE_UNSUB;
    if (word == "bumpr") return CONSOLE_BUMPR;
    return CONSOLE_NONE;
}

SV_ASPECT_TYPE aspectOfPathToken(ConsoleString const& pathToken, bool hasStateVariable) {
    if (!hasStateVariable) return SV_ASPECT_ATTRIBUTE;
    // The size test comes first because size() - 2 would wrap around on a shorter token.
    if (pathToken.size() >= 2 && pathToken.data()[pathToken.size() - 2] == '\\') {
        switch (pathToken.data()[pathToken.size() - 1]) {
            case '$':
                return SV_ASPECT_STRING;
            case 'f':
                return SV_ASPECT_UNITS;
            case '%':
                return SV_ASPECT_PERCENT;
            case 'r':
                return SV_ASPECT_RAW;
            case '*':
                return SV_ASPECT_ALL;
            default:
                break;
        }
    }
    if (pathToken.endsWith("\\Enabled")) return SV_ASPECT_ENABLED;
    if (pathToken.endsWith("\\step")) return SV_ASPECT_STEP;
    return SV_ASPECT_STRING;
}

OV4::KivString choiceEntry(OV4::KivString const& line) {
    // Only line-end characters are cut from the back, while all leading white space goes: "  Hall
    // \r\n" becomes "Hall ". A blank line gives an empty string.
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n')) --end;
    size_t begin = 0;
    while (begin < end && std::isspace(static_cast<unsigned char>(line[begin]))) ++begin;
    return OV4::KivString(line.data() + begin, end - begin);
}

// ============================================================================================
// Writing
// ============================================================================================

char const* aspectSuffix(int aspect) {
    switch (aspect) {
        case SV_ASPECT_UNITS:
            return "\\f";
        case SV_ASPECT_PERCENT:
            return "\\%";
        case SV_ASPECT_RAW:
            return "\\r";
        case SV_ASPECT_ALL:
            return "\\*";
        case SV_ASPECT_ENUMS:
            return "\\EN";
        case SV_ASPECT_ENABLED:
        // Shares its suffix with the enabled aspect, so aspectOfPathToken reads it back as
        // SV_ASPECT_ENABLED.
        case SV_ASPECT_EXISTS:
            return "\\Enabled";
        case SV_ASPECT_STEP:
            return "\\step";
        default:
            return "\\$";
    }
}

bool isSafeConsoleField(OV4::KivString const& text) {
    for (const char c : text) {
        // A double quote would close the field early and a line break would split the line. A
        // single quote may stay, as fields are written in double quotes.
        if (c == '"' || c == '\r' || c == '\n' || c == '\0') return false;
    }
    return true;
}

bool composeConsoleLine(OV4::KivString& out, char const* word, OV4::KivString const& path, char const* suffix,
                        OV4::KivString const* value) {
    // Cleared first, so a refused field leaves out empty; out must therefore not be the same
    // object as path or value. The word and suffix are not checked.
    out.clear();
    if (!isSafeConsoleField(path) || (value && !isSafeConsoleField(*value))) return false;
    out += word;
    out += " \"";
    out += path;
    out += suffix;
    out += '"';
    // A null value gives the form with a path only; an empty value is still written, as a pair of
    // quotes.
    if (value) {
        out += " \"";
        out += *value;
        out += '"';
    }
    out += '\n';
    return true;
}

}  // namespace Tarnhollow
