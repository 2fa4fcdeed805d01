// DAParameterIndex: the element (x, y) of a device-abstraction parameter, column and row. Copied by
// value everywhere; (0, 0) by default. Stream form: ULong x, then ULong y.
#pragma once

namespace OV4 {

class KivStream;  // stream of the index's stream form

class DAParameterIndex {
public:
    DAParameterIndex() = default;
    DAParameterIndex(unsigned int x, unsigned int y) : x(x), y(y) {}
    virtual ~DAParameterIndex() = default;
    DAParameterIndex(DAParameterIndex const&) = default;
    DAParameterIndex& operator=(DAParameterIndex const&) = default;

    virtual void serialize(KivStream& out) const;
    virtual void deserialize(KivStream& in);

    unsigned int x = 0;  ///< column
    unsigned int y = 0;  ///< row
};

KivStream& operator<<(KivStream& out, DAParameterIndex const& index);
KivStream& operator>>(KivStream& in, DAParameterIndex& index);

}  // namespace OV4
