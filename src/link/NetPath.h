// NetPath: the address of one state variable or attribute of one unit.
//
// A path names the unit (node), the virtual device, a chain of processing objects and then a state
// variable or an attribute. Its text form starts with two backslashes and separates the further
// elements by one backslash, with "SV" or "AT" before the state variable or attribute:
//     \\Node\Wizard\SV\LoadedConfigString        \\Node\AT\Class_Name
// All element texts live in one growing text buffer that packed elements point into, so a path is
// cheap to copy, compare and hash. It is the key of every table of the device link. A value type;
// each thread works on its own copies.
//
// An element whose text is longer than 255 bytes, or that would end beyond byte 65,535 of the
// buffer, cannot be packed: it is refused and the element stays as it was.
#pragma once

#include <cstddef>
#include <vector>

#include "core/values/KivString.h"
#include "link/NetPathElement.h"

namespace Tarnhollow {

/// The element kind that the next `operator<<(char const*)` stores.
enum NetPathElementType : unsigned char {
    _ND = 0,  ///< node (the unit's address)
    _VD = 1,  ///< virtual device
    _OB = 2,  ///< processing object
    _SV = 3,  ///< state variable
    _AT = 4,  ///< attribute
};

class NetPath {
public:
    /// The console text form is the only protocol the system serves.
    enum NP_PROTOCOL : int { NP_CONSOLE = 0 };

    // --- Construction ---
    /// An empty path: four absent slots, cursor at the node.
    explicit NetPath(NP_PROTOCOL protocol = NP_CONSOLE);
    /// Parses the text with the node flag set.
    NetPath(OV4::KivString const& text, NP_PROTOCOL protocol);
    virtual ~NetPath() = default;
    NetPath(NetPath const&) = default;
    NetPath(NetPath&&) = default;
    NetPath& operator=(NetPath const&) = default;
    NetPath& operator=(NetPath&&) = default;

    /// Replaces the whole path by the parsed text. With `node` false the first element is the
    /// virtual device. Never fails: what does not follow the form stays absent, and everything after
    /// the state variable or attribute is ignored. The protocol argument is not used.
    void parse(OV4::KivString const& text, NP_PROTOCOL protocol, bool node);

    // --- Building (each returns the path for chaining) ---
    NetPath& setNode(OV4::KivString const& text);
    NetPath& setVD(OV4::KivString const& text);
    /// The first object fills slot 2; every further one is appended.
    NetPath& addObject(OV4::KivString const& text);
    NetPath& setSV(OV4::KivString const& text);
    /// Always appends an attribute element.
    NetPath& setAttribute(OV4::KivString const& text);
    /// The common form of the setters above.
    NetPath& addElement(NetPathElementType type, OV4::KivString const& text);
    void clearNode();
    void clearVD();

    /// Sets the cursor.
    NetPath& operator<<(NetPathElementType type);
    /// Stores the text as an element of the cursor's kind, then advances the cursor: node, virtual
    /// device, object, state variable; it stays at state variable and at attribute.
    NetPath& operator<<(char const* text);

    // --- Reading ---
    /// Each appends its element's text to `out` when the element is present and not empty.
    void getNode(OV4::KivString& out) const;
    void getVD(OV4::KivString& out) const;
    void getSV(OV4::KivString& out) const;
    /// Empties `out`, then every object's text joined by single backslashes.
    void getObject(OV4::KivString& out, NP_PROTOCOL protocol) const;
    /// Appends the text of the first non-empty attribute.
    void getAttribute(OV4::KivString& out) const;
    /// Appends the text form (not emptying `out` first); the node is written only with `node` set.
    void getPath(OV4::KivString& out, NP_PROTOCOL protocol, bool node) const;
    OV4::KivString getPath(NP_PROTOCOL protocol, bool node) const;

    NP_PROTOCOL getProtocol() const { return _protocol; }
    std::vector<NetPathElement> const& getElements() const { return _elements; }

    // --- Comparison and hashing (element offsets play no part) ---
    bool operator==(NetPath const& other) const;
    bool operator!=(NetPath const& other) const { return !(*this == other); }
    /// Protocol, then element count, then the elements from the last to the first.
    bool operator<(NetPath const& other) const;
    /// A 32-bit hash over the element texts; the same on every platform.
    explicit operator unsigned long() const;

private:
    static constexpr size_t kSlots = 4;
    static constexpr size_t kAppend = static_cast<size_t>(-1);

    /// The only writer of elements: stores one in `slot` (or appends it with kAppend) unless the
    /// packing cannot express it. Returns whether it was stored.
    bool storeElement(size_t slot, NetPathElement::NP_TYPE type, size_t offset, size_t length);
    /// Appends the text to the buffer and stores an element over it; refused texts leave no trace.
    void storeText(size_t slot, NetPathElement::NP_TYPE type, OV4::KivString const& text);
    void appendText(NetPathElement e, OV4::KivString& out) const;
    bool isSet(size_t slot, NetPathElement::NP_TYPE type) const;

    NP_PROTOCOL _protocol;
    std::vector<NetPathElement> _elements;
    NetPathElementType _cursor = _ND;
    OV4::KivString _text;
};

/// Hash functor for unordered containers keyed by path.
struct NetPathHash {
    size_t operator()(NetPath const& path) const { return static_cast<unsigned long>(path); }
};

}  // namespace Tarnhollow
