#include "framework/platform/SelectionTransfer.h"

#include <algorithm>

#include "framework/model/base/ccUTF8.h"

namespace fw {

SelectionTransfer::SelectionTransfer(const Atoms& atoms, size_t longest)
    : m_atoms(atoms), m_longest(longest), m_target(atoms.utf8String) {}

// --- Feeding ---

void SelectionTransfer::refused() {
    if (m_state != State::Requesting) return;
    // Programs from before UTF-8 offer Latin-1 only.
    if (m_target == m_atoms.utf8String) {
        m_target = m_atoms.string;
        return;
    }
    m_state = State::NoText;
}

void SelectionTransfer::answered(const Property& property) {
    if (m_state != State::Requesting) return;
    if (property.type == m_atoms.incr) {
        // The marker holds a lower bound of the size, nothing to rely on; the parts follow as the
        // requestor deletes it, which its read did.
        m_state = property.format == 32 ? State::Receiving : State::Broken;
        return;
    }
    // An answer in another form (compound text, say) or none at all is no text in this target.
    if (!isText(property)) {
        refused();
        return;
    }
    m_type = property.type;
    take(property.bytes, property.bytesAfter);
    m_state = State::Text;
}

void SelectionTransfer::partArrived(const Property& property) {
    if (m_state != State::Receiving) return;
    // Every part is text of one type; anything else is a transfer gone wrong, and a text pieced
    // together from it would be one nobody copied.
    if (!isText(property) || (m_type != 0 && property.type != m_type)) {
        m_state = State::Broken;
        return;
    }
    m_type = property.type;
    if (property.bytes.empty() && property.bytesAfter == 0) {
        m_state = State::Text;
        return;
    }
    if (!take(property.bytes, property.bytesAfter)) m_state = State::Text;
}

// --- Outcome ---

std::string SelectionTransfer::text() const {
    if (m_type != m_atoms.string) return m_bytes;
    std::string utf8;
    utf8.reserve(m_bytes.size());
    for (const char byte : m_bytes) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c < 0x80) {
            utf8 += byte;
        } else {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

size_t SelectionTransfer::wanted() const {
    return m_longest - m_bytes.size() + 1;
}

bool SelectionTransfer::isText(const Property& property) const {
    return (property.type == m_atoms.utf8String || property.type == m_atoms.string) && property.format == 8;
}

bool SelectionTransfer::take(const std::string& bytes, unsigned long bytesAfter) {
    const size_t room = m_longest - m_bytes.size();
    if (bytes.size() + bytesAfter > room) {
        m_bytes.append(bytes, 0, std::min(bytes.size(), room));
        m_cut = true;
        // A cut inside a character would end the text with bytes nobody copied: it ends before it.
        if (m_type == m_atoms.utf8String) m_bytes.erase(utf8WholeLength(m_bytes));
        return false;
    }
    m_bytes += bytes;
    return true;
}

}  // namespace fw
