// ControlLawValidator<T>: an optional extra check that a ControlLaw<T> runs on values a state variable
// stores, after the range check. The law owns its validator. The built-in laws have none.
#pragma once

namespace OV4 {

template <class T>
class ControlLaw;  // the law that owns the validator

template <class T>
class ControlLawValidator {
public:
    virtual ~ControlLawValidator() = default;

    /// Checks `value` within min..max and may rewrite it; true when the value changed. Laws are shared
    /// read-only, so this must not change shared state.
    virtual bool validate(ControlLaw<T> const& law, T const& min, T const& max, bool useMinOut,
                          bool useMaxOut, T& value) const = 0;
};

}  // namespace OV4
