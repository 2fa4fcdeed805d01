// Control-law text both ways. The first line of the input is a law format: reading it, writing it and
// reading that again must give the same text. The rest is typed text, read and written back by every
// built-in law and by a gain law with a lower out value; every value read must lie within the law's
// range in units or on one of its out values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/laws/ControlLawFactory.h"
#include "model/laws/ControlLawTraits.h"
#include "model/laws/LogControlLaw.h"
#include "model/laws/UnitsFormatters.h"

using namespace OV4;

namespace {

template <class T>
void checkInRange(ControlLaw<T> const& law, T const& v) {
    if constexpr (ControlLawTraits<T>::numerical) {
        using K = ControlLawTraits<T>;
        if (law.hasMinOut() && K::key(v) == K::key(law.getMinOutValue().value)) return;
        if (law.hasMaxOut() && K::key(v) == K::key(law.getMaxOutValue().value)) return;
        double units = law.toUnits(v);
        if (!(units >= law.getMinUnits() && units <= law.getMaxUnits())) __builtin_trap();
    }
}

template <class T>
void exercise(ControlLawBase* base, KivString const& text, ControlLawStringFormat const& format) {
    auto* law = dynamic_cast<ControlLaw<T>*>(base);
    if (law == nullptr) __builtin_trap();
    T v = law->fromString(text);
    KivString shown = law->toString(v, law->getMin(), law->getMax(), true, true, format);
    // The plain types only hand their text to the value layer; a block of a few repeated bytes grows
    // to megabytes of text, so they are read and written once.
    if constexpr (ControlLawTraits<T>::numerical) {
        checkInRange(*law, v);
        checkInRange(*law, law->fromString(shown));
        KivString own = law->toString(v, law->getMin(), law->getMax(), false, false, law->getFormat());
        checkInRange(*law, law->fromString(own));
        law->toString(law->getKivValueFromString(text), law->getMin(), law->getMax(), true, false, format);
    }
}

void exerciseAny(ControlLawBase* law, KivString const& text, ControlLawStringFormat const& format) {
    switch (law->getKivDataType()) {
        case KIV_BYTE:
            exercise<signed char>(law, text, format);
            break;
        case KIV_UBYTE:
            exercise<unsigned char>(law, text, format);
            break;
        case KIV_WORD:
            exercise<short>(law, text, format);
            break;
        case KIV_UWORD:
            exercise<unsigned short>(law, text, format);
            break;
        case KIV_LONG:
            exercise<int>(law, text, format);
            break;
        case KIV_ULONG:
            exercise<unsigned int>(law, text, format);
            break;
        case KIV_FLOAT32:
            exercise<float>(law, text, format);
            break;
        case KIV_FLOAT64:
            exercise<double>(law, text, format);
            break;
        case KIV_BLOCK:
            exercise<KivBlock>(law, text, format);
            break;
        case KIV_STRING:
            exercise<KivString>(law, text, format);
            break;
        case KIV_LONG64:
            exercise<long long>(law, text, format);
            break;
        case KIV_ULONG64:
            exercise<unsigned long long>(law, text, format);
            break;
        case KIV_BIGBLOCK:
            exercise<KivBigBlock>(law, text, format);
            break;
        case KIV_UNITS:
            exercise<KivUnits>(law, text, format);
            break;
        case KIV_PERCENT:
            exercise<KivPercent>(law, text, format);
            break;
        case KIV_ERROR:
            exercise<KivError>(law, text, format);
            break;
    }
}

// The registry owns the gain law from here on.
void registerGainLaw() {
    OutValue<float> off;
    off.used = true;
    off.label = "Off";
    off.value = -81.0f;
    auto* law = new ControlLaw<float>(dBFormatter, -80.0f, 10.0f, off, OutValue<float>());
    law->getFormat().setPrecision(1);
    ControlLawFactory::addControlLaw(1, law, "Gain");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ControlLawFactory::startup();
    registerGainLaw();
    // The registry frees its laws only when shut down; do so before the leak checker looks.
    std::atexit(ControlLawFactory::shutdown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t newline = input.find('\n');
    KivString line = input.substr(0, newline);
    KivString rest = newline == std::string::npos ? KivString() : KivString(input.substr(newline + 1));

    ControlLawStringFormat format;
    format.fromString(line);
    KivString written = format.toString();
    ControlLawStringFormat again;
    again.fromString(written);
    if (again.toString() != written) __builtin_trap();

    for (auto const& entry : ControlLawFactory::getIDMap()) exerciseAny(entry.second, rest, format);
    return 0;
}
