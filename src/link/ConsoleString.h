// ConsoleString: one token of a console line, a view into the line (start offset and length).
//
// Tokens are valid while the line they were cut from lives and is not changed. The dispatch keeps
// the line and its tokens together for the duration of one line.
#pragma once

#include <cstddef>
#include <cstring>

#include "core/values/KivString.h"

namespace Tarnhollow {

class ConsoleString {
public:
    ConsoleString(OV4::KivString const& line, size_t start, size_t length)
        : _line(&line), _start(start), _length(length) {}

    char const* data() const { return _line->data() + _start; }
    size_t size() const { return _length; }
    size_t getStart() const { return _start; }

    /// A copy of the token's text.
    OV4::KivString toString() const { return OV4::KivString(data(), _length); }
    /// Replaces `out` by the token's text (keeps `out`'s storage).
    void copyTo(OV4::KivString& out) const { out.assign(data(), _length); }

    /// Exactly this text.
    bool operator==(char const* text) const {
        return std::strlen(text) == _length && std::memcmp(data(), text, _length) == 0;
    }
    bool endsWith(char const* suffix) const {
        const size_t n = std::strlen(suffix);
        return n <= _length && std::memcmp(data() + _length - n, suffix, n) == 0;
    }

private:
    OV4::KivString const* _line;
    size_t _start;
    size_t _length;
};

}  // namespace Tarnhollow
