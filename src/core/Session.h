// Session: the requester's session carried inside a GlobalAddress, known by its user id.
#pragma once

namespace OV4 {

class KivStream;  // stream the user id travels on

class Session {
public:
    explicit Session(unsigned short userId = 0) : _userId(userId) {}
    virtual ~Session() = default;

    unsigned short getUserId() const { return _userId; }
    void setUserId(unsigned short userId) { _userId = userId; }

    /// One UWord, the user id; stream failures pass to the caller.
    void serialize(KivStream& out) const;
    void deserialize(KivStream& in);

private:
    unsigned short _userId;
};

}  // namespace OV4
