// DAParameterListener: told after every element write of a device-abstraction parameter it listens
// to. Not owned by the parameter; a listener removes itself before it is destroyed.
#pragma once

namespace OV4 {

class DAParameterBase;   // the parameter written
class DAParameterIndex;  // the element written

class DAParameterListener {
public:
    virtual ~DAParameterListener() = default;

    /// `index` as the writer gave it; `changed` when the stored value differs from before.
    virtual void onChange(DAParameterBase& parameter, DAParameterIndex const& index, bool changed) = 0;

protected:
    DAParameterListener() = default;
    DAParameterListener(DAParameterListener const&) = default;
    DAParameterListener& operator=(DAParameterListener const&) = default;
};

}  // namespace OV4
