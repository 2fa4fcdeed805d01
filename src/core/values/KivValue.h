// KivValue: one value of any of the sixteen Kivnet data types together with its type code.
//
// The typed work is done by a value entry (KivValueEntry<T>); KivValue decides where the entry lives:
// codes 0-7, 10 and 11 in an inline slot of the object (no heap use), every other code on the heap.
// Values have value semantics; nothing is shared between two of them. No lock: whoever shares a value
// between threads guards it.
#pragma once

#include <list>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "core/OV4Exception.h"
#include "core/values/KivBlock.h"
#include "core/values/KivDataType.h"
#include "core/values/KivString.h"
#include "core/values/KivValueEntry.h"

namespace OV4 {

class KivStream;  // binary stream of the value's stream form

class KivValue {
public:
    // --- Construction ---
    /// ULong64 0, inline.
    KivValue();
    /// The zero or empty value of `code`; an unassigned code throws KivValueTypeException. Not
    /// explicit, so a code passed where a KivValue is expected never decays into a UByte value.
    KivValue(KivDataType code);
    KivValue(signed char value);
    KivValue(unsigned char value);
    KivValue(short value);
    KivValue(unsigned short value);
    KivValue(int value);
    KivValue(unsigned int value);
    KivValue(float value);
    KivValue(double value);
    KivValue(long long value);
    KivValue(unsigned long long value);
    KivValue(KivString const& value);
    KivValue(KivBlock const& value);
    KivValue(KivBigBlock const& value);
    KivValue(KivUnits const& value);
    KivValue(KivPercent const& value);
    KivValue(KivError const& value);
    /// Copies type, value and debug text.
    KivValue(KivValue const& other);
    virtual ~KivValue();

    /// Takes over type, value and debug text; in place when the codes match.
    KivValue& operator=(KivValue const& other);

    // --- Type and typed access ---
    KivDataType getKivDataType() const { return _entry->getKivDataType(); }
    /// The held value; throws KivValueTypeException when the value is not of type T (no conversion).
    /// The reference stays valid until the type changes, the value is read from a stream or destroyed.
    template <class T>
    T const& get() const;
    template <class T>
    T& getRef();
    /// Stores `value`, changing the type to T when it differs; the debug text stays.
    template <class T>
    void set(T const& value);

    // --- Comparison: different codes are never equal and order by code ---
    bool operator==(KivValue const& other) const { return _entry->equals(*other._entry); }
    bool operator<(KivValue const& other) const { return *_entry < *other._entry; }
    bool operator>(KivValue const& other) const { return *_entry > *other._entry; }

    // --- Conversion: the type never changes ---
    double toDouble() const { return _entry->toDouble(); }
    void fromDouble(double x) { _entry->fromDouble(x); }
    KivString toString() const { return _entry->toString(); }
    void fromString(KivString const& text) { _entry->fromString(text); }

    // --- Stream form: UByte type code, then the entry's payload ---
    virtual void serialize(KivStream& out) const;
    /// Replaces the value only once the whole payload has been read; an unknown code throws a plain
    /// OV4Exception "Unknown Kivnet type" after consuming the code byte.
    virtual void deserialize(KivStream& in);

    // --- Debug text: carried by copies, never written to streams ---
    void setDebugInfo(KivString const& text);
    KivString getDebugInfo() const;

protected:
    /// Destroys the current entry and leaves the pointer empty; always followed by installing a new one.
    virtual void destroyContents();

    /// Lets a FastKivValue point the value at the entry embedded in it, or let go of it (nullptr).
    void setEntryPointer(KivValueEntryBase* entry) { _entry = entry; }
    KivValueEntryBase const* currentEntry() const { return _entry; }

private:
    template <class T>
    void emplace(T const& value);
    void emplaceCopyOf(KivValueEntryBase const& entry);
    bool isInline() const { return static_cast<void const*>(_entry) == static_cast<void const*>(&_slot); }

    // An entry of a value of at most eight bytes: one vtable pointer and the value.
    using InlineSlot = std::aligned_storage_t<sizeof(KivValueEntry<unsigned long long>),
                                              alignof(KivValueEntry<unsigned long long>)>;

    /// Never empty between operations: the inline slot, an owned heap entry, or a FastKivValue's own.
    KivValueEntryBase* _entry;
    InlineSlot _slot;
    std::unique_ptr<std::string> _debugInfo;
};

KivStream& operator<<(KivStream& out, KivValue const& value);
KivStream& operator>>(KivStream& in, KivValue& value);
/// Sequences: ULong count, then each value's stream form. Readers empty the container first.
KivStream& operator<<(KivStream& out, std::vector<KivValue> const& values);
KivStream& operator>>(KivStream& in, std::vector<KivValue>& values);
KivStream& operator<<(KivStream& out, std::list<KivValue> const& values);
KivStream& operator>>(KivStream& in, std::list<KivValue>& values);

// --- Template members ---

template <class T>
T const& KivValue::get() const {
    if (_entry->getKivDataType() != KivValueEntry<T>::kCode) throw KivValueTypeException();
    return static_cast<KivValueEntry<T> const*>(_entry)->getValue();
}

template <class T>
T& KivValue::getRef() {
    if (_entry->getKivDataType() != KivValueEntry<T>::kCode) throw KivValueTypeException();
    return static_cast<KivValueEntry<T>*>(_entry)->getValue();
}

template <class T>
void KivValue::set(T const& value) {
    if (_entry->getKivDataType() == KivValueEntry<T>::kCode) {
        static_cast<KivValueEntry<T>*>(_entry)->getValue() = value;
        return;
    }
    emplace(value);
}

template <class T>
void KivValue::emplace(T const& value) {
    if constexpr (isInlineDataType(KivValueEntry<T>::kCode)) {
        static_assert(sizeof(KivValueEntry<T>) <= sizeof(InlineSlot) &&
                      alignof(InlineSlot) % alignof(KivValueEntry<T>) == 0);
        destroyContents();
        _entry = new (&_slot) KivValueEntry<T>(value);
    } else {
        // Allocate before letting go of the old entry, so a failed allocation leaves the value whole.
        auto entry = std::make_unique<KivValueEntry<T>>(value);
        destroyContents();
        _entry = entry.release();
    }
}

}  // namespace OV4
