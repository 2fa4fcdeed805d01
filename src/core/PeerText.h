// PeerText: how text a peer sent (a unit's name, path, value or reply, a store's file name, a
// transfer's transcript) is shown on a terminal or in a log.
//
// A unit or a server may send anything, and its text lands in terminals and desktop session logs:
// every diagnostic print of it goes through escaped(). Pure; any thread may call.
#pragma once

#include <string>

namespace PeerText {

/// `text` with every control written as "\x" and two hex digits a byte, so nothing a peer sent can
/// move the cursor, retitle or clear the terminal it is shown on, nor make its text read as other
/// text: the C0 controls (below 0x20) and DEL, the C1 controls as UTF-8 (U+0080-U+009F), a byte
/// 0x80-0x9f that is part of no UTF-8 character, the bidirectional embeddings, overrides and
/// isolates (U+202A-U+202E, U+2066-U+2069), the direction marks (U+061C, U+200E, U+200F) and the
/// line and paragraph separators (U+2028, U+2029). Every other character of UTF-8 text stays as it
/// is, and so does any other byte.
std::string escaped(std::string const& text);

}  // namespace PeerText
