// The definition-stream framing of the typed member kinds: a UByte value type code, then the member,
// whose class the code's type factory picks when it is read.
#pragma once

#include <memory>

#include "core/OV4Exception.h"
#include "core/streams/KivStream.h"
#include "core/values/KivTypeFactoryBase.h"

namespace OV4 {

/// Writes the member's value type code, then the member.
template <class Member>
void serializeTypedDefinition(KivStream& out, Member const& member) {
    out.writeKivUByte(member.getKivDataType());
    member.serialize(out);
}

/// Reads the code, lets `create` make the member with the code's factory and reads it. A code
/// without a type, or an unknown type met in the body: KivStreamReadException; a failing read
/// frees the member.
template <class Member, class Create>
std::unique_ptr<Member> deserializeTypedDefinition(KivStream& in, Create create) {
    std::unique_ptr<Member> member(create(*readTypeFactory(in)));
    try {
        member->deserialize(in);
    } catch (UnknownTypeException const&) {
        throw KivStreamReadException();
    }
    return member;
}

}  // namespace OV4
