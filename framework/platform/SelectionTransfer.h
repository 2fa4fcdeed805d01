// SelectionTransfer: the requesting side of one X selection transfer of text, fed with what the owner
// answers, so that its rules hold without a display.
//
// The owner is asked for UTF8_STRING first and, when it refuses, for STRING (Latin-1, made UTF-8
// here). It may answer whole, in one property, or in parts (INCR: a marker, then one property a part
// as the requestor deletes the last, ended by an empty one). At most `longest` bytes are kept: a
// longer text is cut there and the transfer ends (cut() tells). Atoms are the display's, passed in
// as numbers, so no X header is needed here. The caller owns the connection and the time limit.
// One transfer an object; any thread, one at a time.
#pragma once

#include <cstddef>
#include <string>

namespace fw {

class SelectionTransfer {
public:
    /// The display's atoms the transfer tells apart.
    struct Atoms {
        unsigned long utf8String = 0;
        unsigned long string = 0;  ///< XA_STRING
        unsigned long incr = 0;
    };
    /// A property as the requestor read (and deleted) it from its window.
    struct Property {
        unsigned long type = 0;        ///< 0 (None) when there was none
        int format = 0;                ///< 8, 16 or 32
        std::string bytes;             ///< its data as read, at most what was asked for
        unsigned long bytesAfter = 0;  ///< what the property held beyond that
    };
    /// What the transfer waits for, or how it ended.
    enum class State {
        Requesting,  ///< the answer to a request for target()
        Receiving,   ///< the next part of an INCR transfer
        Text,        ///< ended: text() is what the owner offered
        NoText,      ///< ended: the owner offers no text
        Broken,      ///< ended: the owner broke the protocol; nothing it sent is used
    };

    SelectionTransfer(const Atoms& atoms, size_t longest);

    // --- Feeding ---
    /// The target to ask the owner for while Requesting.
    unsigned long target() const { return m_target; }
    /// The owner refused the request (its answer named no property).
    void refused();
    /// The owner's answer to the request, read from the property it named.
    void answered(const Property& property);
    /// A part of an INCR transfer, read when the owner stored it; an empty one ends the text.
    void partArrived(const Property& property);

    // --- Outcome ---
    State state() const { return m_state; }
    bool ended() const { return m_state != State::Requesting && m_state != State::Receiving; }
    /// The text as UTF-8 bytes once State::Text (what arrived so far before that).
    std::string text() const;
    /// True when the owner offered more than `longest` bytes: text() is their beginning.
    bool cut() const { return m_cut; }
    /// How many bytes a read of a property may ask for: what is still wanted, and one more, so that
    /// a text longer than the limit shows as such.
    size_t wanted() const;

private:
    bool isText(const Property& property) const;
    /// Appends as much of bytes as the limit takes; false when it cut them.
    bool take(const std::string& bytes, unsigned long bytesAfter);

    Atoms m_atoms;
    size_t m_longest;
    unsigned long m_target;
    unsigned long m_type = 0;  ///< the type of the text's bytes (UTF8_STRING or STRING)
    State m_state = State::Requesting;
    std::string m_bytes;
    bool m_cut = false;
};

}  // namespace fw
