// SVUser: the key of a per-SV permission, an SV id and a user id. Ordered by user, then SV, so one
// user's entries sit together. Stream form: UWord SV id, UWord user id.
#pragma once

namespace OV4 {

class KivStream;  // stream of the key's stream form

class SVUser {
public:
    SVUser() = default;
    SVUser(unsigned short svId, unsigned short userId) : svId(svId), userId(userId) {}

    bool operator==(SVUser const& other) const { return svId == other.svId && userId == other.userId; }
    bool operator<(SVUser const& other) const {
        return userId != other.userId ? userId < other.userId : svId < other.svId;
    }

    void serialize(KivStream& out) const;
    void deserialize(KivStream& in);

    unsigned short svId = 0;
    unsigned short userId = 0;
};

KivStream& operator<<(KivStream& out, SVUser const& key);
KivStream& operator>>(KivStream& in, SVUser& key);

}  // namespace OV4
