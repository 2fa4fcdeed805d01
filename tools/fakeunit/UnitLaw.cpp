/*
 * Converts a value between units, percent, display text and raw text by handing the work to a
 * control law of the OV4 registry. A UnitLaw keeps just the law's name and its range; each
 * conversion looks the law up again and runs a generic lambda on it, cast to its numerical type.
 * The constructor rejects a name without such a law, so conversions can assume one. Units computed
 * from a percent or parsed from text pass through clamp before they are returned.
 */
#include "tools/fakeunit/UnitLaw.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "core/values/KivValue.h"
#include "model/laws/ControlLaw.h"
#include "model/laws/ControlLawFactory.h"

namespace fakeunit {

namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

/// The registered law of that name, starting the registry first when it is empty; null when unknown.
OV4::ControlLawBase* lookUp(std::string const& name) {
    // Makes the empty check and the startup one step, so two threads cannot both start the
    // registry.
    std::lock_guard<std::mutex> lock(registryMutex());
    if (OV4::ControlLawFactory::getNameMap().empty()) {
        // Started here, so stopped here too, after every unit of the process has stopped.
        OV4::ControlLawFactory::startup();
        // A static initialiser runs once, so shutdown is registered a single time.
        static bool stopAtExit = std::atexit(&OV4::ControlLawFactory::shutdown) == 0;
        (void)stopAtExit;
    }
    // Two steps: the name gives an ID, the ID gives the law; a miss in either yields null.
    auto const& names = OV4::ControlLawFactory::getNameMap();
    auto it = names.find(OV4::KivString(name));
    if (it == names.end()) return nullptr;
    auto const& ids = OV4::ControlLawFactory::getIDMap();
    auto law = ids.find(it->second);
    return law == ids.end() ? nullptr : law->second;
}

// Runs `body` with the law as the typed ControlLaw<T> of its numerical value type; false when the
// law has none of them.
template <class T, class Body>
bool tryType(OV4::ControlLawBase* law, Body& body) {
    auto* typed = dynamic_cast<OV4::ControlLaw<T>*>(law);
    if (!typed) return false;
    body(*typed);
    return true;
}

template <class Body>
bool withTypedLaw(OV4::ControlLawBase* law, Body body) {
    // Stops at the first type that matches. With a null law or no match the body never runs, so
    // callers preset the result they fall back on.
    return law && (tryType<float>(law, body) || tryType<double>(law, body) ||
                   tryType<signed char>(law, body) || tryType<unsigned char>(law, body) ||
                   tryType<short>(law, body) || tryType<unsigned short>(law, body) ||
                   tryType<int>(law, body) || tryType<unsigned int>(law, body));
}

/// The law's own text format.
OV4::ControlLawStringFormat lawFormat() {
    return OV4::ControlLawStringFormat(6, OV4::ControlLawStringFormat::FLAG_USE_LAW_FORMAT,
                                       OV4::UnitsFormatter::UNITS_AUTOMATIC);
}

}  // namespace

UnitLaw::UnitLaw(std::string name, double min, double max) : _name(std::move(name)), _min(min), _max(max) {
    // The empty body makes this a pure type check, stricter than exists(), which accepts a law of
    // any value type.
    if (!withTypedLaw(lookUp(_name), [](auto&) {}))
        throw std::runtime_error("no numerical control law named \"" + _name + "\"");
    // Written as a negation so that a NaN bound is refused as well as an equal or reversed range.
    if (!(min < max)) throw std::runtime_error("the range of law " + _name + " needs min below max");
}

bool UnitLaw::exists(std::string const& name) {
    return lookUp(name) != nullptr;
}

// Limits first, then goes through the law's own type and back, so the result is a value that type
// can hold. The argument order matters: a NaN compares false inside std::max and becomes the
// minimum.
double UnitLaw::clamp(double units) const {
    double result = std::min(_max, std::max(_min, units));
    withTypedLaw(lookUp(_name), [&](auto& law) { result = law.toUnits(law.fromUnits(result)); });
    return result;
}

double UnitLaw::percentOf(double units) const {
    double result = 0.0;
    withTypedLaw(lookUp(_name), [&](auto& law) {
        result = 100.0 * law.toNormalized(law.fromUnits(units), law.fromUnits(_min), law.fromUnits(_max));
    });
    return result;
}

// Inverse of percentOf: 50 percent enters the law as 0.5, and the law decides where in the range
// that lies.
double UnitLaw::unitsAt(double percent) const {
    double result = _min;
    withTypedLaw(lookUp(_name), [&](auto& law) {
        auto lo = law.fromUnits(_min);
        result = law.toUnits(law.fromNormalized(percent / 100.0, lo, law.fromUnits(_max), lo));
    });
    return clamp(result);
}

std::string UnitLaw::text(double units) const {
    std::string result;
    withTypedLaw(lookUp(_name), [&](auto& law) {
        result = law.toString(law.fromUnits(units), law.fromUnits(_min), law.fromUnits(_max), false, false,
                              lawFormat());
    });
    return result;
}

std::string UnitLaw::raw(double units) const {
    std::string result;
    withTypedLaw(lookUp(_name), [&](auto& law) { result = OV4::KivValue(law.fromUnits(units)).toString(); });
    return result;
}

double UnitLaw::unitsOfText(std::string const& text) const {
    std::vector<std::string> texts = enums();
    auto named = std::find(texts.begin(), texts.end(), text);
    // An enum text stands for its position, so the third one gives 2 units, limited to the range.
    // Only other text reaches the law's parser.
    if (named != texts.end()) return clamp(static_cast<double>(named - texts.begin()));
    double result = _min;
    withTypedLaw(lookUp(_name),
                 [&](auto& law) { result = law.toUnits(law.fromString(OV4::KivString(text))); });
    return clamp(result);
}

double UnitLaw::unitsOfRaw(std::string const& raw) const {
    double result = _min;
    withTypedLaw(lookUp(_name), [&](auto& law) {
        // Starts from the minimum in the law's own type, so the value has that type before the
        // text is parsed.
        OV4::KivValue value(law.fromUnits(_min));
        value.fromString(OV4::KivString(raw));
        result = law.toUnits(value);
    });
    return clamp(result);
}

// Keeps the law's order, because unitsOfText uses a text's index as its units.
std::vector<std::string> UnitLaw::enums() const {
    std::vector<std::string> result;
    if (OV4::ControlLawBase* law = lookUp(_name)) {
        for (auto const& text : law->getEnums()) result.push_back(text);
    }
    return result;
}

}  // namespace fakeunit
