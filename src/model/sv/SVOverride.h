// SVOverride<T>: an SV's own limits, default and enum texts, made from its definition the first time
// the SV needs values of its own. The SV owns it; from then on it answers in place of the definition.
#pragma once

#include <vector>

#include "core/values/KivString.h"
#include "model/sv/ISVDefinition.h"

namespace OV4 {

template <class T>
class SVOverride {
public:
    /// Copies the definition's min, max, default and enum texts.
    explicit SVOverride(ISVDefinition<T> const& definition)
        : _min(definition.getMin()),
          _max(definition.getMax()),
          _default(definition.getDefault()),
          _enums(definition.getEnums()) {}
    virtual ~SVOverride() = default;
    SVOverride(SVOverride const&) = delete;
    SVOverride& operator=(SVOverride const&) = delete;

    virtual T getMin() const { return _min; }
    virtual T getMax() const { return _max; }
    virtual T getDefault() const { return _default; }
    virtual std::vector<KivString> const& getEnums() const { return _enums; }

    void setMin(T const& v) { _min = v; }
    void setMax(T const& v) { _max = v; }
    void setDefault(T const& v) { _default = v; }
    void setEnums(std::vector<KivString> const& enums) { _enums = enums; }

private:
    T _min;
    T _max;
    T _default;
    std::vector<KivString> _enums;
};

}  // namespace OV4
