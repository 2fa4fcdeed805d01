/*
 * Holds a typed value through a pointer to its entry and controls how that entry is made, replaced
 * and destroyed. Assignment between equal types writes into the existing entry; a change of type
 * goes through withHeldType, which turns the runtime code back into a C++ type so that emplace can
 * build the matching entry. Replacing an entry means destroyContents followed at once by a new
 * pointer, because the other methods use _entry without a null check. Streams carry the type code
 * ahead of the payload, so a reader can get a fitting entry from the type registry before reading
 * the rest.
 */
#include "core/values/KivValue.h"

#include "core/streams/KivStream.h"
#include "core/values/KivTypeFactoryBase.h"

namespace OV4 {

namespace {

// An empty tag that passes a type as an argument, so choosing a type builds no block or string.
template <class T>
struct HeldType {
    using type = T;
};

// Calls `f` with the HeldType of `code`, which must be an assigned code.
template <class F>
void withHeldType(KivDataType code, F&& f) {
    // An unassigned code would match no case and return without calling `f`, so callers check the
    // code or take it from a live entry. `f` is compiled for each case and must accept every held
    // type.
    switch (code) {
        case KIV_BYTE:
            return f(HeldType<signed char>());
        case KIV_UBYTE:
            return f(HeldType<unsigned char>());
        case KIV_WORD:
            return f(HeldType<short>());
        case KIV_UWORD:
            return f(HeldType<unsigned short>());
        case KIV_LONG:
            return f(HeldType<int>());
        case KIV_ULONG:
            return f(HeldType<unsigned int>());
        case KIV_FLOAT32:
            return f(HeldType<float>());
        case KIV_FLOAT64:
            return f(HeldType<double>());
        case KIV_BLOCK:
            return f(HeldType<KivBlock>());
        case KIV_STRING:
            return f(HeldType<KivString>());
        case KIV_LONG64:
            return f(HeldType<long long>());
        case KIV_ULONG64:
            return f(HeldType<unsigned long long>());
        case KIV_BIGBLOCK:
            return f(HeldType<KivBigBlock>());
        case KIV_UNITS:
            return f(HeldType<KivUnits>());
        case KIV_PERCENT:
            return f(HeldType<KivPercent>());
        case KIV_ERROR:
            return f(HeldType<KivError>());
    }
}

}  // namespace

// ============================================================================================
// Construction
// ============================================================================================

KivValue::KivValue() : _entry(new (&_slot) KivValueEntry<unsigned long long>()) {}

// Delegating first gives emplace a live entry to destroy. It also means the object counts as
// constructed, so the destructor still runs if the check or an allocation throws.
KivValue::KivValue(KivDataType code) : KivValue() {
    if (!isAssignedDataType(code)) throw KivValueTypeException();
    withHeldType(code, [this](auto tag) { emplace(typename decltype(tag)::type()); });
}

KivValue::KivValue(signed char value) : _entry(new (&_slot) KivValueEntry<signed char>(value)) {}
KivValue::KivValue(unsigned char value) : _entry(new (&_slot) KivValueEntry<unsigned char>(value)) {}
KivValue::KivValue(short value) : _entry(new (&_slot) KivValueEntry<short>(value)) {}
KivValue::KivValue(unsigned short value) : _entry(new (&_slot) KivValueEntry<unsigned short>(value)) {}
KivValue::KivValue(int value) : _entry(new (&_slot) KivValueEntry<int>(value)) {}
KivValue::KivValue(unsigned int value) : _entry(new (&_slot) KivValueEntry<unsigned int>(value)) {}
KivValue::KivValue(float value) : _entry(new (&_slot) KivValueEntry<float>(value)) {}
KivValue::KivValue(double value) : _entry(new (&_slot) KivValueEntry<double>(value)) {}
KivValue::KivValue(long long value) : _entry(new (&_slot) KivValueEntry<long long>(value)) {}
KivValue::KivValue(unsigned long long value)
    : _entry(new (&_slot) KivValueEntry<unsigned long long>(value)) {}
// From here on the entries go on the heap, in line with isInlineDataType; emplace makes the same
// choice when a type changes.
KivValue::KivValue(KivString const& value) : _entry(new KivValueEntry<KivString>(value)) {}
KivValue::KivValue(KivBlock const& value) : _entry(new KivValueEntry<KivBlock>(value)) {}
KivValue::KivValue(KivBigBlock const& value) : _entry(new KivValueEntry<KivBigBlock>(value)) {}
KivValue::KivValue(KivUnits const& value) : _entry(new KivValueEntry<KivUnits>(value)) {}
KivValue::KivValue(KivPercent const& value) : _entry(new KivValueEntry<KivPercent>(value)) {}
KivValue::KivValue(KivError const& value) : _entry(new KivValueEntry<KivError>(value)) {}

// A memberwise copy would leave _entry pointing into the other object's slot. Starting from a
// valid default lets the assignment do the work.
KivValue::KivValue(KivValue const& other) : KivValue() {
    *this = other;
}

// The derived part is already gone here, so a class that embeds its own entry must have set the
// pointer to null before; otherwise that entry would be deleted as if it were on the heap.
KivValue::~KivValue() {
    KivValue::destroyContents();
}

void KivValue::destroyContents() {
    if (_entry == nullptr) return;
    // Decided by the entry's address, not by its type code: deserialize leaves even a Long entry
    // on the heap, and that one has to be deleted.
    if (isInline())
        _entry->~KivValueEntryBase();
    else
        delete _entry;
    _entry = nullptr;
}

// ============================================================================================
// Assignment
// ============================================================================================

KivValue& KivValue::operator=(KivValue const& other) {
    // With equal codes the entry object stays, and so do references obtained from getRef.
    // Self-assignment also takes this path. Assigning a Float64 to a Long replaces the entry
    // instead.
    if (_entry->getKivDataType() == other._entry->getKivDataType())
        _entry->copy(*other._entry);
    else
        emplaceCopyOf(*other._entry);

    // The text is duplicated, never shared, and a source without text clears the old one.
    if (other._debugInfo) {
        if (_debugInfo)
            *_debugInfo = *other._debugInfo;
        else
            _debugInfo = std::make_unique<std::string>(*other._debugInfo);
    } else {
        _debugInfo.reset();
    }
    return *this;
}

// Heap types too are copied into a new entry before the old one goes (see emplace), so a failed
// allocation leaves the value whole.
void KivValue::emplaceCopyOf(KivValueEntryBase const& entry) {
    withHeldType(entry.getKivDataType(), [this, &entry](auto tag) {
        using T = typename decltype(tag)::type;
        // The cast holds because T was chosen from this entry's own code.
        emplace(static_cast<KivValueEntry<T> const&>(entry).getValue());
    });
}

// ============================================================================================
// Streams
// ============================================================================================

void KivValue::serialize(KivStream& out) const {
    // The code must come first, since deserialize picks the entry type from it. A Long writes the
    // byte 4 and then its payload.
    out.writeKivUByte(_entry->getKivDataType());
    _entry->serialize(out);
}

void KivValue::deserialize(KivStream& in) {
    const unsigned char code = in.readKivUByte();
    // Checked ahead of getTypeFactory, which would throw UnknownTypeException instead of the plain
    // OV4Exception.
    if (!isAssignedDataType(code)) throw OV4Exception("Unknown Kivnet type");
    // The old entry goes only once the payload is in, so a failed read leaves the value as it was.
    std::unique_ptr<KivValueEntryBase> entry(
        getTypeFactory(static_cast<KivDataType>(code))->createKivValueEntry());
    entry->deserialize(in);
    // Nothing may throw between this call and the next line, as _entry is null in between. The
    // debug text is not touched and stays with the new value.
    destroyContents();
    _entry = entry.release();
}

KivStream& operator<<(KivStream& out, KivValue const& value) {
    value.serialize(out);
    return out;
}

KivStream& operator>>(KivStream& in, KivValue& value) {
    value.deserialize(in);
    return in;
}

KivStream& operator<<(KivStream& out, std::vector<KivValue> const& values) {
    return serializeVector(out, values);
}

KivStream& operator>>(KivStream& in, std::vector<KivValue>& values) {
    return deserializeVector(in, values);
}

KivStream& operator<<(KivStream& out, std::list<KivValue> const& values) {
    return serializeList(out, values);
}

KivStream& operator>>(KivStream& in, std::list<KivValue>& values) {
    return deserializeList(in, values);
}

// ============================================================================================
// Debug text
// ============================================================================================

void KivValue::setDebugInfo(KivString const& text) {
    if (_debugInfo)
        *_debugInfo = text;
    else
        _debugInfo = std::make_unique<std::string>(text);
}

// A value without debug text and one whose text is empty give the same result.
KivString KivValue::getDebugInfo() const {
    return _debugInfo ? KivString(*_debugInfo) : KivString();
}

}  // namespace OV4
