#include "model/laws/ControlLawBase.h"

#include "model/laws/OutValueBase.h"

namespace OV4 {

ControlLawBase::ControlLawBase(UnitsFormatter const& formatter) : _unitsFormatter(formatter) {}

ControlLawBase::~ControlLawBase() = default;

std::vector<KivValue> const& ControlLawBase::getSuggestedScaleMarks() const {
    return _suggestedScaleMarks;
}

std::vector<KivString> const& ControlLawBase::getEnums() const {
    return _enums;
}

UnitsFormatter const& ControlLawBase::getUnitsFormatter() const {
    return _unitsFormatter;
}

void ControlLawBase::addEnum(KivString const& text) {
    _enums.push_back(text);
    _enumsSet = true;
}

void ControlLawBase::setEnums(std::vector<KivString> const& texts) {
    _enums = texts;
    _enumsSet = true;
}

void ControlLawBase::addSuggestedScaleMarks(std::vector<KivValue> const& marks) {
    _suggestedScaleMarks.insert(_suggestedScaleMarks.end(), marks.begin(), marks.end());
}

void ControlLawBase::setLinearMappingMC(double m, double c) {
    _m = m;
    _c = c;
    _minUnits = toUnits(getMinAsKivValue());
    _maxUnits = toUnits(getMaxAsKivValue());
}

bool ControlLawBase::hasMinOut() const {
    return getMinOutValue().used;
}

bool ControlLawBase::hasMaxOut() const {
    return getMaxOutValue().used;
}

double ControlLawBase::rangeCheckNormalized(double x) {
    if (x < 0.0) return 0.0;
    if (x > 1.0) return 1.0;
    return x;
}

}  // namespace OV4
