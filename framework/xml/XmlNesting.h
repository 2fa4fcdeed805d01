// XmlNesting: a linear pre-scan that bounds how deep the recursive XML parser will go.
//
// The XML parser recurses once per element level and takes time growing with the square of the
// depth, so a text from outside (a unit, the store, a settings file) is scanned first. The scan
// follows the parser's own reading of the text (where a tag ends, what a comment, CDATA section,
// declaration, unknown node, quoted attribute value or character reference swallows) and refuses
// whatever it cannot follow the same way, so the parser never goes deeper than the scan counted.
// Pure; any thread.
#pragma once

#include <string_view>

namespace fw {

/// Element nesting that every outside XML text may reach.
constexpr int kMaxXmlNesting = 64;

/// True when the parser, reading `text` (up to its first NUL), nests elements at most `limit`
/// deep. False also for a closing tag with nothing open, an element, comment, CDATA section or
/// other markup left open at the end, a UTF-8 lead byte not followed by its continuation bytes, a
/// numeric character reference that is not plain digits closed by ';', and a declaration holding
/// bytes beyond ASCII or '&': the parser reads those differently from a byte-wise scan.
bool xmlNestingWithin(std::string_view text, int limit = kMaxXmlNesting);

}  // namespace fw
