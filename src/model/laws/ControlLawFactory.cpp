/*
 * Builds the built-in control laws and keeps them in two maps, one from id to law and one from
 * name to id. startup() sets up each named law while a unique_ptr holds it, then releases it to
 * addControlLaw(), which owns it from there on. A lookup by name finds the id first and then goes
 * through the id map, so a law replaced under its id is at once what its names lead to. The id map
 * holds raw pointers, so the laws are freed by shutdown() and not by the map's own destruction.
 */
#include "model/laws/ControlLawFactory.h"

#include <cstddef>
#include <memory>

#include "model/laws/BadSVTypeException.h"
#include "model/laws/ControlLaw.h"
#include "model/laws/LogControlLaw.h"
#include "model/laws/TypeRange.h"
#include "model/laws/UnitsFormatters.h"

namespace OV4 {

namespace {

// Marks in units, shared by the LinearGain and LineardBu laws; addMarks() adds them in this order,
// which is not ascending.
const float kGainMarks[] = {0, -50, 50, -20, 20, -10, 10};
const float kFrequencyMarks[] = {20, 1000, 5000, 20000, 100, 2000, 10000, 50, 500, 200};

// T is named at each call because no argument carries it. The range comes from TypeRange<T>, so
// UNITS, PERCENT and ERROR get 0 to 0, and both end positions are left unused.
template <class T>
void addTypeLaw(unsigned short id, char const* name) {
    ControlLawFactory::addControlLaw(
        id,
        new ControlLaw<T>(noUnits, TypeRange<T>::min(), TypeRange<T>::max(), OutValue<T>(), OutValue<T>()),
        name);
}

// Marks are given in units and stored as raw values of the law.
template <size_t N>
void addMarks(ControlLaw<float>& law, float const (&marks)[N]) {
    for (float units : marks) law.addSuggestedScaleMark(law.fromUnits(units));
}

void keepTrailingZeros(ControlLaw<float>& law) {
    ControlLawStringFormat& format = law.getFormat();
    // Clears one bit and leaves the rest: the flags 0x20001 of a new law become 0x20000, so the
    // unit text is still appended.
    format.setFlags(format.getFlags() & ~StringFormat::FLAG_STRIP_ZEROS);
}

std::unique_ptr<ControlLaw<float>> floatLaw(UnitsFormatter const& unit, float min, float max) {
    return std::make_unique<ControlLaw<float>>(unit, min, max, OutValue<float>(), OutValue<float>());
}

}  // namespace

// --- Lifecycle ---

void ControlLawFactory::startup() {
    addTypeLaw<signed char>(1500, "BYTE");
    addTypeLaw<unsigned char>(1501, "UBYTE");
    addTypeLaw<short>(1502, "WORD");
    addTypeLaw<unsigned short>(1503, "UWORD");
    addTypeLaw<int>(1504, "LONG");
    addTypeLaw<unsigned int>(1505, "ULONG");
    addTypeLaw<float>(1506, "FLOAT32");
    addTypeLaw<double>(1507, "FLOAT64");
    addTypeLaw<long long>(1510, "LONG64");
    addTypeLaw<unsigned long long>(1511, "ULONG64");
    addTypeLaw<KivString>(1509, "STRING");
    addTypeLaw<KivBlock>(1508, "BLOCK");
    addTypeLaw<KivBigBlock>(1512, "BIGBLOCK");
    addTypeLaw<KivUnits>(1513, "UNITS");
    addTypeLaw<KivPercent>(1514, "PERCENT");
    addTypeLaw<KivError>(1515, "ERROR");

    auto onOff = std::make_unique<ControlLaw<signed char>>(noUnits, static_cast<signed char>(0),
                                                           static_cast<signed char>(1),
                                                           OutValue<signed char>(), OutValue<signed char>());
    onOff->addEnum("Off");
    onOff->addEnum("On");
    addControlLaw(1600, onOff.release(), "OnOff");

    auto gain = floatLaw(dBFormatter, -200.0f, 200.0f);
    addMarks(*gain, kGainMarks);
    gain->getFormat().setPrecision(1);
    keepTrailingZeros(*gain);
    addControlLaw(1606, gain.release(), "LinearGain");

    // The range starts at 0 Hz, which has no logarithm, so positions over the full range are
    // linear; a caller has to pass a minimum above 0 to get the logarithmic scale.
    auto logFrequency = std::make_unique<LogControlLaw<float>>(hzFormatter, 0.0f, 96000.0f, OutValue<float>(),
                                                               OutValue<float>());
    addMarks(*logFrequency, kFrequencyMarks);
    logFrequency->getFormat().setPrecision(1);
    addControlLaw(1601, logFrequency.release(), "FloatFrequency");

    auto frequency = floatLaw(hzFormatter, 0.0f, 96000.0f);
    addMarks(*frequency, kFrequencyMarks);
    frequency->getFormat().setPrecision(1);
    addControlLaw(1611, frequency.release(), "LinearFloatFrequency");

    // Bounded by the float type range and not by 0 to 100, so percentages below 0 or above 100 are
    // within the law.
    auto percent = floatLaw(percentFormatter, TypeRange<float>::min(), TypeRange<float>::max());
    percent->getFormat().setPrecision(1);
    addControlLaw(1610, percent.release(), "LinearPercent");

    auto time = floatLaw(secondsFormatter, 0.0f, TypeRange<float>::max());
    time->getFormat().setPrecision(6);
    addControlLaw(1604, time.release(), "Time");

    auto dBu = floatLaw(dBuFormatter, -1000.0f, 1000.0f);
    addMarks(*dBu, kGainMarks);
    dBu->getFormat().setPrecision(1);
    keepTrailingZeros(*dBu);
    addControlLaw(1612, dBu.release(), "LineardBu");
}

void ControlLawFactory::shutdown() {
    IDMap& ids = getIDMap();
    // Deletes once per id, so one law object must not be registered under two ids.
    for (auto& entry : ids) delete entry.second;
    ids.clear();
    // Names have to go as well, or getSVClassID() would still return ids that no longer have a
    // law.
    getNameMap().clear();
}

// --- Registration ---

void ControlLawFactory::addControlLaw(unsigned short id, ControlLawBase* law) {
    IDMap& ids = getIDMap();
    auto it = ids.find(id);
    if (it == ids.end()) {
        try {
            // A new map node may fail to allocate; the law is then deleted before rethrowing,
            // since the caller has already given it up.
            ids.emplace(id, law);
        } catch (...) {
            delete law;
            throw;
        }
        return;
    }
    // Registering the law already held must not free it.
    if (it->second == law) return;
    // The existing entry is reused, so nothing can fail to allocate once the old law is gone.
    delete it->second;
    it->second = law;
}

void ControlLawFactory::addControlLaw(unsigned short id, ControlLawBase* law, KivString const& name) {
    addControlLaw(id, law);
    // Runs after the law is stored: if this insertion throws, the law stays registered and owned
    // under its id. A name already in use moves to the new id, and the law under its former id
    // stays.
    getNameMap()[name] = id;
}

// --- Lookup ---

ControlLawBase* ControlLawFactory::getControlLaw(unsigned short id) {
    IDMap& ids = getIDMap();
    auto it = ids.find(id);
    if (it == ids.end()) throw BadSVTypeException(id);
    return it->second;
}

ControlLawBase* ControlLawFactory::getControlLaw(KivString const& name) {
    return getControlLaw(getSVClassID(name));
}

unsigned short ControlLawFactory::getSVClassID(KivString const& name) {
    NameMap& names = getNameMap();
    auto it = names.find(name);
    if (it == names.end()) throw BadSVTypeException(name);
    return it->second;
}

ControlLawFactory::IDMap& ControlLawFactory::getIDMap() {
    // Built on the first call, so registration also works from the initialiser of another static.
    static IDMap ids;
    return ids;
}

ControlLawFactory::NameMap& ControlLawFactory::getNameMap() {
    static NameMap names;
    return names;
}

}  // namespace OV4
