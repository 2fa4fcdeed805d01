/*
 * Passes values from an adapter to code instead of to a widget. An arriving value is converted and
 * delivered at once in updateControl, or only flagged there and fetched by the next update(), so
 * several arrivals between two updates end in one delivery. Both routes meet in updateBinded;
 * setValue goes the other way, to the adapter.
 */
#include "controls/binding/OV4GuiSVT.h"

#include <cmath>
#include <limits>

#include "controls/binding/ControlSVT.h"
#include "core/OV4Exception.h"

template <typename TCtl, typename TVal>
OV4GuiSVT<TCtl, TVal>::OV4GuiSVT(TVal* variable, Function function, FunctionWithBinding functionWithBinding)
    : _variable(variable),
      _function(std::move(function)),
      _functionWithBinding(std::move(functionWithBinding)) {}

template <typename TCtl, typename TVal>
OV4GuiSVT<TCtl, TVal>::~OV4GuiSVT() {
    // Destroys whatever the functions captured while the base parts of the binding still exist.
    _function = nullptr;
    _functionWithBinding = nullptr;
}

// ============================================================================================
// Conversion
// ============================================================================================

namespace {

// The pointer parameter is never read; its type alone selects the overload, since overloads cannot
// differ by return type only.
float handOver(float value, float*) {
    return value;
}

double handOver(float value, double*) {
    return value;
}

int handOver(float value, int*) {
    // The value comes from the unit; a cast of NaN or of a value beyond int's range is undefined.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    // int's maximum, 2147483647, has no exact float and becomes 2147483648 here, so >= is needed;
    // the next lower float, 2147483520, fits the cast below.
    if (value >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

bool handOver(float value, bool*) {
    return value != 0;
}

std::string handOver(std::string const& value, std::string*) {
    return value;
}

}  // namespace

template <typename TCtl, typename TVal>
TVal OV4GuiSVT<TCtl, TVal>::convert(TCtl const& value) {
    return handOver(value, static_cast<TVal*>(nullptr));
}

// ============================================================================================
// Values
// ============================================================================================

template <typename TCtl, typename TVal>
void OV4GuiSVT<TCtl, TVal>::updateControl(TCtl const& value) {
    if (_immediate) {
        updateBinded(value);
    } else {
        // The value itself is not kept, because update() asks for the current one.
        _pending = true;
    }
}

template <typename TCtl, typename TVal>
void OV4GuiSVT<TCtl, TVal>::update(float) {
    if (!_pending) return;
    // Cleared before the delivery, so a value arriving while the functions run is flagged again
    // for the next update().
    _pending = false;
    TCtl value;
    try {
        value = this->getValue();
    } catch (OV4::OV4Exception const&) {
        return;
    }
    updateBinded(value);
}

template <typename TCtl, typename TVal>
void OV4GuiSVT<TCtl, TVal>::updateBinded(TCtl const& value) {
    const TVal converted = convert(value);
    if (_function) _function(converted);
    if (_functionWithBinding) _functionWithBinding(converted, this);
    // Stored last: the functions still find the previous value in the variable, and the binding
    // must outlive both calls.
    if (_variable) *_variable = converted;
}

template <typename TCtl, typename TVal>
void OV4GuiSVT<TCtl, TVal>::setValue(TCtl value) {
    if (!this->_enabled || !this->_typedAdapter) return;
    this->_typedAdapter->setValue(value, *this);
}

// The member templates are defined in this source file, so another pair of types links only once
// it is listed here.
template class OV4GuiSVT<float, float>;
template class OV4GuiSVT<float, double>;
template class OV4GuiSVT<float, int>;
template class OV4GuiSVT<float, bool>;
template class OV4GuiSVT<std::string, std::string>;
