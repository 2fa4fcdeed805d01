// UTF-8 for the labels and for cutting text: text bytes to code points, and where a cut may fall.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

/// The code points of UTF-8 text; a malformed or truncated sequence yields U+FFFD per bad byte.
std::vector<uint32_t> ccUTF8ToCodePoints(const std::string& text);

/// The length in bytes of the well-formed UTF-8 sequence that starts at `at` (1 to 4), or 0 where
/// none does (a stray continuation byte, a truncated or overlong sequence, a surrogate, a value past
/// U+10FFFF). Each byte of a place without one is a character of its own: the decoder gives it one
/// U+FFFD, and a text field's caret steps over it alone.
size_t utf8SequenceLength(const std::string& text, size_t at);

/// Whether `byte` continues a UTF-8 sequence (10xxxxxx): a cut before it would split a character.
inline bool isUTF8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

/// The largest offset at most `at` (and at most text's size) where text may be cut without
/// splitting a character: `at` itself, or moved back over continuation bytes.
size_t utf8CutBefore(const std::string& text, size_t at);

/// The length of text without a character that its end cuts short (a sequence whose lead byte asks
/// for more bytes than follow it): a text cut at a byte bound ends with whole characters.
size_t utf8WholeLength(const std::string& text);

/// The printable part of UTF-8 text: whole characters only, without C0 and C1 control characters,
/// DEL, or bytes that do not form a character (what may become typed or pasted text).
std::string utf8Printable(const std::string& text);

}  // namespace fw
