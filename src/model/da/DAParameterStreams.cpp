/*
 * Gives vectors of bool, units, percent and error values a stream form of a checked count followed
 * by the elements. The overloads for the three value classes share two templates, while bool has
 * its own loops that use one byte per element.
 */
#include "model/da/DAParameterStreams.h"

#include "core/values/KivValueEntry.h"

namespace OV4 {

namespace {

template <class T>
KivStream& writeAllEncoded(KivStream& out, std::vector<T> const& items) {
    out.writeKivULong(detail::checkedCount(items.size()));
    for (T const& item : items) writeEncoded(out, item);
    return out;
}

// Replaces the content of `items`. If the stream fails part way, the elements read so far remain,
// so a caller that must keep its old values reads into a local vector.
template <class T>
KivStream& readAllEncoded(KivStream& in, std::vector<T>& items) {
    items.clear();
    // The count is checked against the remaining bytes before the loop, so a false one cannot make
    // the vector grow without data behind it.
    unsigned int const count = detail::readCount(in);
    for (unsigned int i = 0; i < count; ++i) items.push_back(readEncoded<T>(in));
    return in;
}

}  // namespace

KivStream& serializeVector(KivStream& out, std::vector<bool> const& items) {
    out.writeKivULong(detail::checkedCount(items.size()));
    for (bool item : items) out.writeKivUByte(item ? 1 : 0);
    return out;
}

KivStream& deserializeVector(KivStream& in, std::vector<bool>& items) {
    items.clear();
    unsigned int const count = detail::readCount(in);
    for (unsigned int i = 0; i < count; ++i) items.push_back(in.readKivUByte() != 0);
    return in;
}

KivStream& serializeVector(KivStream& out, std::vector<KivUnits> const& items) {
    return writeAllEncoded(out, items);
}

KivStream& deserializeVector(KivStream& in, std::vector<KivUnits>& items) {
    return readAllEncoded(in, items);
}

KivStream& serializeVector(KivStream& out, std::vector<KivPercent> const& items) {
    return writeAllEncoded(out, items);
}

KivStream& deserializeVector(KivStream& in, std::vector<KivPercent>& items) {
    return readAllEncoded(in, items);
}

KivStream& serializeVector(KivStream& out, std::vector<KivError> const& items) {
    return writeAllEncoded(out, items);
}

KivStream& deserializeVector(KivStream& in, std::vector<KivError>& items) {
    return readAllEncoded(in, items);
}

}  // namespace OV4
