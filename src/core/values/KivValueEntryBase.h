// KivValueEntryBase: the typed inside of a KivValue, seen through one interface.
//
// One KivValueEntry<T> per data type implements it; a KivValue talks to its entry only through these
// operations. Entries of two different codes never compare equal and order by their codes.
#pragma once

#include "core/values/KivDataType.h"
#include "core/values/KivString.h"

namespace OV4 {

class KivStream;  // binary stream the payload is written to and read from

class KivValueEntryBase {
public:
    virtual ~KivValueEntryBase() = default;

    /// A new heap copy of this entry (same type, same value); the caller owns it.
    virtual KivValueEntryBase* clone() const = 0;

    // --- Comparison: codes decide first, then the type's own rule ---
    virtual bool equals(KivValueEntryBase const& other) const = 0;
    virtual bool operator<(KivValueEntryBase const& other) const = 0;
    virtual bool operator>(KivValueEntryBase const& other) const = 0;

    /// Takes over the other entry's value; throws KivValueTypeException when the codes differ.
    virtual void copy(KivValueEntryBase const& other) = 0;

    // --- Conversion: the held type never changes ---
    virtual double toDouble() const = 0;
    virtual void fromDouble(double x) = 0;
    virtual KivString toString() const = 0;
    virtual void fromString(KivString const& text) = 0;

    virtual KivDataType getKivDataType() const = 0;

    // --- Payload only; the type code is the KivValue's business ---
    virtual void serialize(KivStream& out) const = 0;
    virtual void deserialize(KivStream& in) = 0;

protected:
    KivValueEntryBase() = default;
    KivValueEntryBase(KivValueEntryBase const&) = default;
    KivValueEntryBase& operator=(KivValueEntryBase const&) = default;
};

}  // namespace OV4
