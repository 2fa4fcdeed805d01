#include "KivValue.h"

#include "KivStream.h"
#include "KivTypeFactoryBase.h"

namespace OV4 {

// ============================================================================================
// Construction
// ============================================================================================

KivValue::KivValue() : _entry(new (&_slot) KivValueEntry<unsigned long long>()) {}

KivValue::KivValue(KivDataType code) : KivValue() {
    if (!isAssignedDataType(code)) throw KivValueTypeException();
    switch (code) {
        case KIV_BYTE:
            emplace<signed char>(0);
            break;
        case KIV_UBYTE:
            emplace<unsigned char>(0);
            break;
        case KIV_WORD:
            emplace<short>(0);
            break;
        case KIV_UWORD:
            emplace<unsigned short>(0);
            break;
        case KIV_LONG:
            emplace<int>(0);
            break;
        case KIV_ULONG:
            emplace<unsigned int>(0);
            break;
        case KIV_FLOAT32:
            emplace<float>(0.0f);
            break;
        case KIV_FLOAT64:
            emplace<double>(0.0);
            break;
        case KIV_BLOCK:
            emplace(KivBlock());
            break;
        case KIV_STRING:
            emplace(KivString());
            break;
        case KIV_LONG64:
            emplace<long long>(0);
            break;
        case KIV_ULONG64:
            break;
        case KIV_BIGBLOCK:
            emplace(KivBigBlock());
            break;
        case KIV_UNITS:
            emplace(KivUnits());
            break;
        case KIV_PERCENT:
            emplace(KivPercent());
            break;
        case KIV_ERROR:
            emplace(KivError());
            break;
    }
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
KivValue::KivValue(KivString const& value) : _entry(new KivValueEntry<KivString>(value)) {}
KivValue::KivValue(KivBlock const& value) : _entry(new KivValueEntry<KivBlock>(value)) {}
KivValue::KivValue(KivBigBlock const& value) : _entry(new KivValueEntry<KivBigBlock>(value)) {}
KivValue::KivValue(KivUnits const& value) : _entry(new KivValueEntry<KivUnits>(value)) {}
KivValue::KivValue(KivPercent const& value) : _entry(new KivValueEntry<KivPercent>(value)) {}
KivValue::KivValue(KivError const& value) : _entry(new KivValueEntry<KivError>(value)) {}

KivValue::KivValue(KivValue const& other) : KivValue() {
    *this = other;
}

KivValue::~KivValue() {
    KivValue::destroyContents();
}

void KivValue::destroyContents() {
    if (_entry == nullptr) return;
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
    if (_entry->getKivDataType() == other._entry->getKivDataType())
        _entry->copy(*other._entry);
    else
        emplaceCopyOf(*other._entry);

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

void KivValue::emplaceCopyOf(KivValueEntryBase const& entry) {
    switch (entry.getKivDataType()) {
        case KIV_BYTE:
            emplace(static_cast<KivValueEntry<signed char> const&>(entry).getValue());
            return;
        case KIV_UBYTE:
            emplace(static_cast<KivValueEntry<unsigned char> const&>(entry).getValue());
            return;
        case KIV_WORD:
            emplace(static_cast<KivValueEntry<short> const&>(entry).getValue());
            return;
        case KIV_UWORD:
            emplace(static_cast<KivValueEntry<unsigned short> const&>(entry).getValue());
            return;
        case KIV_LONG:
            emplace(static_cast<KivValueEntry<int> const&>(entry).getValue());
            return;
        case KIV_ULONG:
            emplace(static_cast<KivValueEntry<unsigned int> const&>(entry).getValue());
            return;
        case KIV_FLOAT32:
            emplace(static_cast<KivValueEntry<float> const&>(entry).getValue());
            return;
        case KIV_FLOAT64:
            emplace(static_cast<KivValueEntry<double> const&>(entry).getValue());
            return;
        case KIV_LONG64:
            emplace(static_cast<KivValueEntry<long long> const&>(entry).getValue());
            return;
        case KIV_ULONG64:
            emplace(static_cast<KivValueEntry<unsigned long long> const&>(entry).getValue());
            return;
        default: {
            // Heap types: clone before letting go of the old entry, so a failed allocation leaves
            // the value whole.
            std::unique_ptr<KivValueEntryBase> copy(entry.clone());
            destroyContents();
            _entry = copy.release();
        }
    }
}

// ============================================================================================
// Streams
// ============================================================================================

void KivValue::serialize(KivStream& out) const {
    out.writeKivUByte(_entry->getKivDataType());
    _entry->serialize(out);
}

void KivValue::deserialize(KivStream& in) {
    const unsigned char code = in.readKivUByte();
    if (!isAssignedDataType(code)) throw OV4Exception("Unknown Kivnet type");
    // The old entry goes only once the payload is in, so a failed read leaves the value as it was.
    std::unique_ptr<KivValueEntryBase> entry(
        getTypeFactory(static_cast<KivDataType>(code))->createKivValueEntry());
    entry->deserialize(in);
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

KivString KivValue::getDebugInfo() const {
    return _debugInfo ? KivString(*_debugInfo) : KivString();
}

}  // namespace OV4
