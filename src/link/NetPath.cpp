/*
 * Builds, reads, compares and hashes paths whose elements are offset and length pairs into one
 * buffer. Parsing points the elements into a copy of the input, while the setters first append
 * their text to the buffer; both then go through storeElement. Slots 0 to 3 belong to the node,
 * the virtual device, the first object and the state variable, and further objects and the
 * attribute follow from index 4. Replacing or clearing an element leaves its old text behind, so
 * the buffer must be read through the elements.
 */
#include "link/NetPath.h"

#include <cassert>
#include <cstdint>
#include <cstring>

namespace Tarnhollow {

namespace {
using NP = NetPathElement;

// Bytes are widened with their sign whatever the signedness of char, so the hash is the same on
// every platform.
inline uint32_t widen(char c) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
}
}  // namespace

// ============================================================================================
// Construction
// ============================================================================================

NetPath::NetPath(NP_PROTOCOL protocol) : _protocol(protocol), _elements(kSlots) {
    _text.reserve(50);
}

NetPath::NetPath(OV4::KivString const& text, NP_PROTOCOL protocol) : _protocol(protocol) {
    parse(text, protocol, true);
}

void NetPath::parse(OV4::KivString const& text, NP_PROTOCOL, bool node) {
    enum State { kNode, kVD, kObject, kSV, kAttribute, kDone };
    // The slots are reset before the form is checked, so a text without two leading backslashes,
    // or with nothing after them, gives a path of four absent elements.
    _elements.assign(kSlots, NetPathElement());
    _text = text;
    if (text.size() <= 2 || text[0] != '\\' || text[1] != '\\') return;

    State state = node ? kNode : kVD;
    size_t b = 2;
    // In "\\Node\Wizard\SV\LoadedConfigString" the node is stored at offset 2 with length 4, the
    // virtual device at 7 with length 6, and the state variable at 17 with length 18; the keyword
    // at 14 only changes the state. A trailing backslash adds no element, but two in a row in the
    // middle give one of length 0.
    while (b < text.size()) {
        size_t end = text.find('\\', b);
        if (end == std::string::npos) end = text.size();
        const size_t length = end - b;
        switch (state) {
            case kNode:
                storeElement(0, NP::NP_NODE, b, length);
                state = kVD;
                break;
            case kVD:
                storeElement(1, NP::NP_VD, b, length);
                state = kObject;
                break;
            case kObject:
                // Only the first two characters decide: "SVx" is still the keyword.
                if (length >= 2 && text[b] == 'S' && text[b + 1] == 'V') {
                    state = kSV;
                } else if (length >= 2 && text[b] == 'A' && text[b + 1] == 'T') {
                    state = kAttribute;
                } else {
                    // Index 3 stays reserved for the state variable, so the second object lands at
                    // index 4 or later, not next to the first.
                    storeElement(isSet(2, NP::NP_OBJECT) ? kAppend : 2, NP::NP_OBJECT, b, length);
                }
                break;
            case kSV:
                storeElement(3, NP::NP_SV, b, length);
                state = kDone;
                break;
            case kAttribute:
                storeElement(kAppend, NP::NP_ATTRIBUTE, b, length);
                state = kDone;
                break;
            case kDone:
                break;
        }
        b = end + 1;
    }
}

// ============================================================================================
// Building
// ============================================================================================

bool NetPath::storeElement(size_t slot, NetPathElement::NP_TYPE type, size_t offset, size_t length) {
    // A wrapped offset or length would point at another element's text and so address another
    // state variable; refusing keeps the path what it was.
    if (length > NP::kMaxLength || offset + length > NP::kMaxOffset) return false;
    // Both numbers now fit their bit fields. Type 3 at offset 17 with length 18 packs to
    // 0x12001103.
    const NetPathElement e(type, static_cast<unsigned>(offset), static_cast<unsigned>(length));
    if (slot == kAppend) {
        _elements.push_back(e);
    } else {
        // Needs the four slots to exist. The constructors and parse create them and no method here
        // removes them, but a moved-from path can have lost them and needs a parse or an
        // assignment first.
        _elements[slot] = e;
    }
    return true;
}

void NetPath::storeText(size_t slot, NetPathElement::NP_TYPE type, OV4::KivString const& text) {
    // Appending leaves the existing bytes where they are, so the offsets of the other elements
    // stay valid.
    const size_t offset = _text.size();
    _text += text;
    if (!storeElement(slot, type, offset, text.size())) _text.resize(offset);
}

// An element stored with an empty text still counts as set; only an absent one, or one of another
// type, does not.
bool NetPath::isSet(size_t slot, NetPathElement::NP_TYPE type) const {
    return _elements.size() > slot && _elements[slot].getType() == type;
}

NetPath& NetPath::setNode(OV4::KivString const& text) {
    return addElement(_ND, text);
}
NetPath& NetPath::setVD(OV4::KivString const& text) {
    return addElement(_VD, text);
}
NetPath& NetPath::addObject(OV4::KivString const& text) {
    return addElement(_OB, text);
}
NetPath& NetPath::setSV(OV4::KivString const& text) {
    return addElement(_SV, text);
}
NetPath& NetPath::setAttribute(OV4::KivString const& text) {
    return addElement(_AT, text);
}

NetPath& NetPath::addElement(NetPathElementType type, OV4::KivString const& text) {
    switch (type) {
        case _ND:
            storeText(0, NP::NP_NODE, text);
            break;
        case _VD:
            storeText(1, NP::NP_VD, text);
            break;
        case _OB:
            storeText(isSet(2, NP::NP_OBJECT) ? kAppend : 2, NP::NP_OBJECT, text);
            break;
        case _SV:
            storeText(3, NP::NP_SV, text);
            break;
        case _AT:
            storeText(kAppend, NP::NP_ATTRIBUTE, text);
            break;
    }
    return *this;
}

// The slot stays and turns absent, so the other indexes hold. The result equals the same path
// parsed without a node, which is how the console device finds the mirror for a received line
// among keys made from full paths.
void NetPath::clearNode() {
    if (_elements.size() > 0) _elements[0].clear();
}

void NetPath::clearVD() {
    if (_elements.size() > 1) _elements[1].clear();
}

NetPath& NetPath::operator<<(NetPathElementType type) {
    _cursor = type;
    return *this;
}

// After a node, a virtual device and an object the cursor stands at the state variable, so a
// second object needs `<< _OB` before its text. The cursor moves on even when the text was
// refused. At the state variable a further text replaces the last one; at the attribute it is
// appended.
NetPath& NetPath::operator<<(char const* text) {
    addElement(_cursor, text);
    switch (_cursor) {
        case _ND:
            _cursor = _VD;
            break;
        case _VD:
            _cursor = _OB;
            break;
        case _OB:
            _cursor = _SV;
            break;
        case _SV:
        case _AT:
            break;
    }
    return *this;
}

// ============================================================================================
// Reading
// ============================================================================================

void NetPath::appendText(NetPathElement e, OV4::KivString& out) const {
    if (e.getLength() > 0) out.append(_text, e.getOffset(), e.getLength());
}

void NetPath::getNode(OV4::KivString& out) const {
    if (isSet(0, NP::NP_NODE)) appendText(_elements[0], out);
}

void NetPath::getVD(OV4::KivString& out) const {
    if (isSet(1, NP::NP_VD)) appendText(_elements[1], out);
}

void NetPath::getSV(OV4::KivString& out) const {
    if (isSet(3, NP::NP_SV)) appendText(_elements[3], out);
}

void NetPath::getObject(OV4::KivString& out, NP_PROTOCOL protocol) const {
    assert(protocol == NP_CONSOLE);
    (void)protocol;
    out.clear();
    bool first = true;
    for (size_t i = 2; i < _elements.size(); ++i) {
        if (i == 3) continue;
        const NetPathElement e = _elements[i];
        // Empty objects vanish here, so "A", "" and "B" give "A\B", while getPath keeps a
        // separator for the empty one. The separator depends on `first` because the object in slot
        // 2 may be the one skipped.
        if (e.getType() != NP::NP_OBJECT || e.getLength() == 0) continue;
        if (!first) out += '\\';
        appendText(e, out);
        first = false;
    }
}

void NetPath::getAttribute(OV4::KivString& out) const {
    for (size_t i = kSlots; i < _elements.size(); ++i) {
        if (_elements[i].getType() == NP::NP_ATTRIBUTE && _elements[i].getLength() > 0) {
            appendText(_elements[i], out);
            return;
        }
    }
}

void NetPath::getPath(OV4::KivString& out, NP_PROTOCOL protocol, bool node) const {
    assert(protocol == NP_CONSOLE);
    (void)protocol;
    // Each element brings its own backslash, so this one makes the leading pair. An empty path
    // comes out as a single backslash, which parse reads back as empty. Text written without the
    // node must also be parsed without it, or the virtual device would land in the node slot.
    out += '\\';
    if (node && isSet(0, NP::NP_NODE)) {
        out += '\\';
        appendText(_elements[0], out);
    }
    if (isSet(1, NP::NP_VD)) {
        out += '\\';
        appendText(_elements[1], out);
    }
    if (isSet(2, NP::NP_OBJECT)) {
        out += '\\';
        appendText(_elements[2], out);
    }
    // Objects and attributes share the tail of the vector, so separate passes put an object before
    // the state variable and the attribute even if it was added after them.
    for (size_t i = kSlots; i < _elements.size(); ++i) {
        if (_elements[i].getType() != NP::NP_OBJECT) continue;
        out += '\\';
        appendText(_elements[i], out);
    }
    if (isSet(3, NP::NP_SV)) {
        out += "\\SV\\";
        appendText(_elements[3], out);
    }
    // Every attribute element prints the first one's text; a path carries at most one attribute.
    const NetPathElement* firstAttribute = nullptr;
    for (size_t i = kSlots; i < _elements.size(); ++i) {
        if (_elements[i].getType() != NP::NP_ATTRIBUTE) continue;
        if (!firstAttribute) firstAttribute = &_elements[i];
        out += "\\AT\\";
        appendText(*firstAttribute, out);
    }
}

OV4::KivString NetPath::getPath(NP_PROTOCOL protocol, bool node) const {
    OV4::KivString out;
    getPath(out, protocol, node);
    return out;
}

// ============================================================================================
// Comparison and hashing
// ============================================================================================

bool NetPath::operator==(NetPath const& other) const {
    if (_protocol != other._protocol || _elements.size() != other._elements.size()) return false;
    // Going backwards, two state variables of one unit differ before their common node text is
    // compared.
    for (size_t i = _elements.size(); i-- > 0;) {
        const NetPathElement a = _elements[i];
        const NetPathElement b = other._elements[i];
        if (a.getType() != b.getType() || a.getLength() != b.getLength()) return false;
        if (a.getLength() > 0 &&
            std::memcmp(_text.data() + a.getOffset(), other._text.data() + b.getOffset(), a.getLength()) != 0)
            return false;
    }
    return true;
}

bool NetPath::operator<(NetPath const& other) const {
    if (_protocol != other._protocol) return _protocol < other._protocol;
    if (_elements.size() != other._elements.size()) return _elements.size() < other._elements.size();
    for (size_t i = _elements.size(); i-- > 0;) {
        const NetPathElement a = _elements[i];
        const NetPathElement b = other._elements[i];
        if (a.getType() != b.getType()) return a.getType() < b.getType();
        // A shorter text sorts first whatever its letters, so "Mix" comes before "Gain". The order
        // suits sorted containers but is not alphabetical.
        if (a.getLength() != b.getLength()) return a.getLength() < b.getLength();
        if (a.getLength() == 0) continue;
        const int c =
            std::memcmp(_text.data() + a.getOffset(), other._text.data() + b.getOffset(), a.getLength());
        if (c != 0) return c < 0;
    }
    return false;
}

// Types and offsets do not enter the hash, so an object "Gain" and a state variable "Gain" can
// collide and operator== has to tell them apart. Equal paths hash alike because the texts are
// taken in index order and absent elements add nothing.
NetPath::operator unsigned long() const {
    uint32_t h = 0;
    for (const NetPathElement e : _elements) {
        const char* p = _text.data() + e.getOffset();
        size_t left = e.getLength();
        while (left > 0) {
            uint32_t chunk;
            // Each element is cut up on its own: a text of 7 bytes is taken as 4, 2 and 1.
            if (left >= 4) {
                chunk = static_cast<unsigned char>(p[0]);
                // "Gain" gives 0x4761696E. A byte from 0x80 up is widened to 0xFFFFFF80 or more
                // and so sets all the bits above it, overwriting the bytes taken before it in this
                // chunk.
                chunk = (chunk << 8) | widen(p[1]);
                chunk = (chunk << 8) | widen(p[2]);
                chunk = (chunk << 8) | widen(p[3]);
                p += 4;
                left -= 4;
            } else if (left >= 2) {
                chunk = (widen(p[0]) << 8) | widen(p[1]);
                p += 2;
                left -= 2;
            } else {
                chunk = widen(p[0]);
                p += 1;
                left -= 1;
            }
            // The 32-bit type makes the sum wrap the same way where unsigned long has 64 bits.
            h ^= (h << 5) + (h >> 2) + chunk;
        }
    }
    return h;
}

}  // namespace Tarnhollow
