// Vector stream forms of the element types that the core's stream operators do not cover: bool (a
// UByte 1 or 0, read as true when not 0) and the units, percent and error values (their own
// encodings). Each is a ULong count, then the elements in order; the readers empty the vector first
// and refuse a count larger than the bytes that remain.
#pragma once

#include <vector>

#include "core/streams/KivStream.h"
#include "core/values/KivDataType.h"

namespace OV4 {

KivStream& serializeVector(KivStream& out, std::vector<bool> const& items);
KivStream& deserializeVector(KivStream& in, std::vector<bool>& items);
KivStream& serializeVector(KivStream& out, std::vector<KivUnits> const& items);
KivStream& deserializeVector(KivStream& in, std::vector<KivUnits>& items);
KivStream& serializeVector(KivStream& out, std::vector<KivPercent> const& items);
KivStream& deserializeVector(KivStream& in, std::vector<KivPercent>& items);
KivStream& serializeVector(KivStream& out, std::vector<KivError> const& items);
KivStream& deserializeVector(KivStream& in, std::vector<KivError>& items);

}  // namespace OV4
