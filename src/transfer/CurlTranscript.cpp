#include "transfer/CurlTranscript.h"

#include <strings.h>

#include <cctype>

#include "core/Diagnostics.h"
#include "core/PeerText.h"

namespace {

const char* const kRedactedSecret = "****";

bool startsWithNoCase(std::string const& line, char const* prefix, size_t length) {
    return line.size() >= length && strncasecmp(line.c_str(), prefix, length) == 0;
}

/// A header line with its secret value replaced, and the password of every URL in it; every other
/// line unchanged. The authentication scheme ("Basic", "Bearer") stays, since it tells what was
/// tried without giving anything away.
std::string redactLine(std::string const& given) {
    std::string const line = CurlTranscript::redacted(given);
    if (startsWithNoCase(line, "PASS ", 5)) return line.substr(0, 5) + kRedactedSecret;
    for (char const* name : {"Authorization:", "Proxy-Authorization:"}) {
        size_t length = std::char_traits<char>::length(name);
        if (!startsWithNoCase(line, name, length)) continue;
        size_t value = line.find_first_not_of(' ', length);
        if (value == std::string::npos) return line;
        size_t scheme = line.find(' ', value);
        std::string kept = scheme == std::string::npos ? line.substr(0, value) : line.substr(0, scheme + 1);
        return kept + kRedactedSecret;
    }
    return line;
}

}  // namespace

namespace CurlTranscript {

std::string redacted(std::string text) {
    // Each "scheme://user:password@" (the authority ends at the first "/", "?", "#" or blank).
    size_t at = 0;
    while ((at = text.find("://", at)) != std::string::npos) {
        size_t start = at + 3;
        size_t end = text.find_first_of("/?# \t\r\n", start);
        if (end == std::string::npos) end = text.size();
        size_t sign = text.rfind('@', end);
        if (sign != std::string::npos && sign >= start) {
            size_t colon = text.find(':', start);
            if (colon != std::string::npos && colon < sign) {
                text.replace(colon + 1, sign - colon - 1, kRedactedSecret);
                end = colon + 1 + std::char_traits<char>::length(kRedactedSecret) + 1;
            }
        }
        at = end;
    }
    return text;
}

void write(curl_infotype type, char const* data, size_t size) {
    std::string text = format(type, data, size);
    if (!text.empty()) diag::write(diag::Level::Error, text);
}

std::string format(curl_infotype type, char const* data, size_t size) {
    char const* prefix = nullptr;
    switch (type) {
        case CURLINFO_TEXT:
            prefix = "* ";
            break;
        case CURLINFO_HEADER_IN:
            prefix = "< ";
            break;
        case CURLINFO_HEADER_OUT:
            prefix = "> ";
            break;
        default:
            return {};
    }
    // A block may hold several lines (an HTTP request's headers arrive as one), each redacted alone.
    std::string out;
    std::string block(data, size);
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find('\n', start);
        size_t next = end == std::string::npos ? block.size() : end + 1;
        std::string line = block.substr(start, next - start);
        // Only the line's own end stays as it came; any other CR is the peer's and is escaped.
        std::string ending = "\n";
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
                ending = "\r\n";
            }
        }
        out += prefix + PeerText::escaped(redactLine(line)) + ending;
        start = next;
    }
    return out;
}

// --- FTP replies ---

namespace {

bool startsWithCode(std::string const& line) {
    return line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
           std::isdigit(static_cast<unsigned char>(line[1])) &&
           std::isdigit(static_cast<unsigned char>(line[2]));
}

std::string withoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

/// A closing line that gives only figures (pure-ftpd's time and speed) says nothing of the reason.
bool onlyFigures(std::string const& text) {
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0]));
}

}  // namespace

bool isFinalReplyLine(std::string const& line) {
    return startsWithCode(line) && line[3] == ' ';
}

bool ReplyLines::take(std::string const& given) {
    std::string const line = withoutLineEnd(given);
    if (_opening.empty()) {
        _texts.clear();
        _code = 0;
        _line.clear();
        // "451-..." opens a reply of several lines, which only "451 ..." ends.
        if (startsWithCode(line) && line[3] == '-') {
            _opening = line.substr(0, 3);
            _texts.push_back(line.substr(4));
            return false;
        }
        if (!isFinalReplyLine(line)) return false;
        _texts.push_back(line.substr(4));
    } else {
        bool const closing = isFinalReplyLine(line) && line.compare(0, 3, _opening) == 0;
        // Inside a reply of several lines any line is its text, with or without the code before it.
        std::string text = startsWithCode(line) && line.compare(0, 3, _opening) == 0 ? line.substr(4) : line;
        if (!closing) {
            _texts.push_back(std::move(text));
            return false;
        }
        if (!onlyFigures(text) || _texts.empty()) _texts.push_back(std::move(text));
        _opening.clear();
    }
    _code = std::stol(line.substr(0, 3));
    _line = line.substr(0, 3);
    std::string joined;
    for (std::string const& text : _texts) {
        size_t const begin = text.find_first_not_of(' ');
        if (begin == std::string::npos) continue;
        if (!joined.empty()) joined += "; ";
        joined += text.substr(begin);
    }
    if (!joined.empty()) _line += " " + joined;
    return true;
}

}  // namespace CurlTranscript
