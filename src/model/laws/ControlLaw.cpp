#include "model/laws/ControlLaw.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "core/values/KivBlock.h"
#include "core/values/KivConversion.h"
#include "model/laws/ControlLawTraits.h"

namespace OV4 {

namespace {

// A format's precision comes from text and goes to printf; more digits than a double holds only
// costs time and memory.
constexpr int kMaxPrecision = 40;
// The unit token read after a typed number.
constexpr size_t kMaxTokenLength = 19;

double shownAtScale(double units, UnitsFormatter::UnitsType scale) {
    switch (scale) {
        case UnitsFormatter::UNITS_MEGA:
            return units / 1000000.0;
        case UnitsFormatter::UNITS_KILO:
            return units / 1000.0;
        case UnitsFormatter::UNITS_MILLI:
            return units * 1000.0;
        case UnitsFormatter::UNITS_MICRO:
            return units * 1000000.0;
        default:
            return units;
    }
}

double unitsAtScale(double typed, UnitsFormatter::UnitsType scale) {
    switch (scale) {
        case UnitsFormatter::UNITS_MEGA:
            return typed * 1000000.0;
        case UnitsFormatter::UNITS_KILO:
            return typed * 1000.0;
        case UnitsFormatter::UNITS_MILLI:
            return typed / 1000.0;
        case UnitsFormatter::UNITS_MICRO:
            return typed / 1000000.0;
        default:
            return typed;
    }
}

// A fixed scale the unit has, else the scale that suits the size of the number.
UnitsFormatter::UnitsType chooseScale(double units, UnitsFormatter::UnitsType wanted,
                                      UnitsFormatter const& unit) {
    if (wanted != UnitsFormatter::UNITS_AUTOMATIC && unit.supportsType(wanted)) return wanted;
    double a = std::fabs(units);
    if (a >= 1000000.0 && unit.supportsType(UnitsFormatter::UNITS_MEGA)) return UnitsFormatter::UNITS_MEGA;
    if (a >= 1000.0 && unit.supportsType(UnitsFormatter::UNITS_KILO)) return UnitsFormatter::UNITS_KILO;
    if (a > 0.0 && a < 0.001 && unit.supportsType(UnitsFormatter::UNITS_MICRO))
        return UnitsFormatter::UNITS_MICRO;
    if (a > 0.0 && a < 1.0 && unit.supportsType(UnitsFormatter::UNITS_MILLI))
        return UnitsFormatter::UNITS_MILLI;
    return UnitsFormatter::UNITS_NORMAL;
}

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

// --- Construction ---

template <class T>
ControlLaw<T>::ControlLaw(UnitsFormatter const& formatter, T min, T max, OutValue<T> minOutValue,
                          OutValue<T> maxOutValue)
    : ControlLawBase(formatter),
      _min(std::move(min)),
      _max(std::move(max)),
      _minOutValue(std::move(minOutValue)),
      _maxOutValue(std::move(maxOutValue)) {
    _minUnits = ControlLaw<T>::toUnits(_min);
    _maxUnits = ControlLaw<T>::toUnits(_max);
}

template <class T>
ControlLaw<T>::~ControlLaw() = default;

// --- Untyped interface ---

template <class T>
KivDataType ControlLaw<T>::getKivDataType() const {
    return OV4::getKivDataType(_min);
}

template <class T>
KivValue ControlLaw<T>::getKivValueFromString(KivString const& text) const {
    return KivValue(fromString(text));
}

template <class T>
double ControlLaw<T>::toUnits(KivValue const& v) const {
    if (v.getKivDataType() != getKivDataType()) return 0.0;
    return toUnits(v.get<T>());
}

template <class T>
KivValue ControlLaw<T>::getKivValueFromUnits(double units) const {
    return KivValue(fromUnits(units));
}

template <class T>
void ControlLaw<T>::setLinearMapping(double unitsAtMin, double unitsAtMax) {
    double lo = toDouble(_min);
    double hi = toDouble(_max);
    double width = hi - lo;
    // An empty (or unbounded) range has no slope; keeping the old mapping keeps NaN and infinity
    // out of a law that every state variable of its class shares.
    if (width == 0.0 || !std::isfinite(width)) return;
    double m = (unitsAtMax - unitsAtMin) / width;
    double c = unitsAtMax - m * hi;
    if (!std::isfinite(m) || !std::isfinite(c)) return;
    setLinearMappingMC(m, c);
}

template <class T>
void ControlLaw<T>::addSuggestedScaleMarkFromString(KivString const& text) {
    addSuggestedScaleMark(fromString(text));
}

template <class T>
OutValue<T> const& ControlLaw<T>::getMinOutValue() const {
    return _minOutValue;
}

template <class T>
OutValue<T> const& ControlLaw<T>::getMaxOutValue() const {
    return _maxOutValue;
}

template <class T>
KivValue ControlLaw<T>::getMinAsKivValue() const {
    return KivValue(_min);
}

template <class T>
KivValue ControlLaw<T>::getMaxAsKivValue() const {
    return KivValue(_max);
}

// --- Range check and validation ---

template <class T>
bool ControlLaw<T>::rangeCheckValue(T const& min, T const& max, bool useMinOut, bool useMaxOut,
                                    T& value) const {
    if constexpr (!ControlLawTraits<T>::numerical) {
        return false;
    } else {
        using K = ControlLawTraits<T>;
        T result = value;
        bool moved = false;
        if (K::key(value) <= K::key(min)) {
            result = (useMinOut && hasMinOut()) ? _minOutValue.value : min;
            moved = true;
        }
        // Tested on the value passed in, so with min >= max the upper bound wins.
        if (K::key(value) >= K::key(max)) {
            result = (useMaxOut && hasMaxOut()) ? _maxOutValue.value : max;
            moved = true;
        }
        if (!moved) return false;
        bool changed = !(K::key(result) == K::key(value));
        value = result;
        return changed;
    }
}

template <class T>
bool ControlLaw<T>::validateValue(T const& min, T const& max, bool useMinOut, bool useMaxOut,
                                  T& value) const {
    if (!_validator) return false;
    return _validator->validate(*this, min, max, useMinOut, useMaxOut, value);
}

template <class T>
void ControlLaw<T>::step(int steps, T const&, T const&, bool, bool, T& value) const {
    value = fromUnits(toUnits(value) + static_cast<double>(steps));
}

// --- Text ---

template <class T>
KivString ControlLaw<T>::toString(KivValue const& v, T const& min, T const& max, bool useMinOut,
                                  bool useMaxOut, ControlLawStringFormat const& format) const {
    if (v.getKivDataType() != getKivDataType()) return v.toString();
    return toString(v.get<T>(), min, max, useMinOut, useMaxOut, format);
}

template <class T>
KivString ControlLaw<T>::toString(T const& v, T const& min, T const& max, bool useMinOut, bool useMaxOut,
                                  ControlLawStringFormat const& format) const {
    ControlLawStringFormat const& f =
        (format.getFlags() & ControlLawStringFormat::FLAG_USE_LAW_FORMAT) ? getFormat() : format;
    if constexpr (!ControlLawTraits<T>::numerical) {
        return OV4::toString(v, f);
    } else {
        using K = ControlLawTraits<T>;
        double units = toUnits(v);
        if (_enumsSet) {
            double index = std::trunc(units);  // NaN and huge numbers fail the bounds test below
            if (index >= 0.0 && index < static_cast<double>(_enums.size()))
                return _enums[static_cast<size_t>(index)];
        }
        // A caller's range wider than the law's shows the label from the law's end on.
        T const lower = clampToLaw(min);
        T const upper = clampToLaw(max);
        if (useMinOut && hasMinOut() && K::key(v) <= K::key(lower)) return _minOutValue.label;
        if (useMaxOut && hasMaxOut() && K::key(v) >= K::key(upper)) return _maxOutValue.label;

        UnitsFormatter const& unit = getUnitsFormatter();
        UnitsFormatter::UnitsType scale = chooseScale(units, f.getScale(), unit);
        KivString text;
        StringFormat number(std::min(f.getPrecision(), kMaxPrecision), f.getFlags());
        OV4::toString(shownAtScale(units, scale), text, number);
        if (f.getFlags() & ControlLawStringFormat::FLAG_APPEND_UNITS) text += unit.format(scale);
        return text;
    }
}

// --- Units and positions ---

template <class T>
double ControlLaw<T>::toUnits(T const& v) const {
    return toDouble(v) * _m + _c;
}

template <class T>
double ControlLaw<T>::toNormalized(T const& v, T const& min, T const& max) const {
    if constexpr (!ControlLawTraits<T>::numerical) {
        return 0.0;
    } else {
        using K = ControlLawTraits<T>;
        T const lower = clampToLaw(min);
        T const upper = clampToLaw(max);
        double uv = toUnits(v);
        double ulo = toUnits(lower);
        double uhi = toUnits(upper);
        if (hasMinOut() && K::key(v) == K::key(_minOutValue.value)) return 0.0;
        if (hasMaxOut() && K::key(v) == K::key(_maxOutValue.value)) return 1.0;
        double width = uhi - ulo;
        return width == 0.0 ? 0.0 : (uv - ulo) / width;
    }
}

template <class T>
T ControlLaw<T>::fromString(KivString const& text) const {
    if constexpr (!ControlLawTraits<T>::numerical) {
        T result{};
        OV4::fromString(result, text);
        return result;
    } else {
        KivStringIStream in(text);
        double number = 0.0;
        KivString token;
        double read = 0.0;
        if (in >> read) {
            number = read;
            std::streamoff at = in.tellg();  // -1 once the number ended the text
            size_t begin = at < 0 ? text.size() : static_cast<size_t>(at);
            while (begin < text.size() && isBlank(text[begin])) ++begin;
            size_t end = begin;
            while (end < text.size() && end - begin < kMaxTokenLength && !isBlank(text[end])) ++end;
            token = text.substr(begin, end - begin);
        }
        UnitsFormatter::UnitsType scale = getUnitsFormatter().getType(token);
        if (scale == UnitsFormatter::UNITS_NORMAL) {
            if (hasMinOut() && text.find(_minOutValue.label) != KivString::npos) return _minOutValue.value;
            if (hasMaxOut() && text.find(_maxOutValue.label) != KivString::npos) return _maxOutValue.value;
        }
        return fromUnits(unitsAtScale(number, scale));
    }
}

template <class T>
T ControlLaw<T>::fromUnits(double units) const {
    if (units < _minUnits) return _min;
    if (units > _maxUnits) return _max;
    // With a slope of 0 the whole range sits at c.
    if (_m == 0.0) return _min;
    T result{};
    fromDouble((units - _c) / _m, result);
    return result;
}

template <class T>
T ControlLaw<T>::fromNormalized(double position, T const& min, T const& max, T const& current) const {
    if constexpr (!ControlLawTraits<T>::numerical) {
        return current;
    } else {
        double x = rangeCheckNormalized(position);
        T const lower = clampToLaw(min);
        T const upper = clampToLaw(max);
        if (x == 0.0 && hasMinOut()) return _minOutValue.value;
        if (x == 1.0 && hasMaxOut()) return _maxOutValue.value;
        double ulo = toUnits(lower);
        double uhi = toUnits(upper);
        return fromUnits(x * (uhi - ulo) + ulo);
    }
}

template <class T>
T ControlLaw<T>::clampToLaw(T v) const {
    rangeCheckValue(_min, _max, false, false, v);
    return v;
}

// --- Configuration ---

template <class T>
void ControlLaw<T>::addSuggestedScaleMark(T const& v) {
    _suggestedScaleMarks.push_back(KivValue(v));
}

template <class T>
void ControlLaw<T>::setValidator(std::unique_ptr<ControlLawValidator<T>> validator) {
    _validator = std::move(validator);
}

template class ControlLaw<signed char>;
template class ControlLaw<unsigned char>;
template class ControlLaw<short>;
template class ControlLaw<unsigned short>;
template class ControlLaw<int>;
template class ControlLaw<unsigned int>;
template class ControlLaw<float>;
template class ControlLaw<double>;
template class ControlLaw<long long>;
template class ControlLaw<unsigned long long>;
template class ControlLaw<KivString>;
template class ControlLaw<KivBlock>;
template class ControlLaw<KivBigBlock>;
template class ControlLaw<KivUnits>;
template class ControlLaw<KivPercent>;
template class ControlLaw<KivError>;

}  // namespace OV4
