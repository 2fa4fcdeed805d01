// Feeds arbitrary bytes to the data-file container check, the name helpers, the record parsers and
// the amplifier root cut, and checks the properties they promise.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/datafiles/AmplifierInfo.h"
#include "formats/datafiles/DataFileNames.h"
#include "formats/datafiles/SpeakerTuningInfo.h"
#include "formats/datafiles/WizardInfo.h"

namespace {
// Works in every build, unlike assert, which NDEBUG removes.
void require(bool condition) {
    if (!condition) std::abort();
}

// Checks the rules that ordered containers and sorts rely on: nothing precedes itself, two items
// never precede each other, and both order and equivalence carry over from a to b to c. A type
// that breaks one could lose or duplicate entries in a std::map.
template <typename T>
void checkStrictWeak(T const& a, T const& b, T const& c) {
    require(!(a < a));
    if (a < b) require(!(b < a));
    if (a < b && b < c) require(a < c);
    auto equiv = [](T const& x, T const& y) { return !(x < y) && !(y < x); };
    if (equiv(a, b) && equiv(b, c)) require(equiv(a, c));
}

// Cuts brand, series and model from neighbouring bytes, with `salt % 4` as the length of the
// brand, which may be empty. For "abcdefgh" and salt 6 the brand is "ab", the series "cd" and the
// model "ef". At most 3 + 2 + 2 = 7 characters are used. The text must reach the start of the
// model, or substr throws.
template <typename T>
T fromFields(std::string const& text, size_t salt) {
    T item;
    item.brand = text.substr(0, salt % 4);
    item.series = text.substr(salt % 4, 2);
    item.model = text.substr((salt % 4) + 2, 2);
    return item;
}
}  // namespace

// The first byte modulo 5 picks the check and the rest is its text, which is empty for a one-byte
// input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    switch (mode % 5) {
        case 0: {
            std::vector<unsigned char> bytes(text.begin(), text.end());
            unsigned int offset = 0;
            WizardInfo().checkData(bytes.data(), static_cast<unsigned>(bytes.size()), offset, "A_B_C_2013_01_01_01_01.zmt");
            // Holds whether or not the data was accepted: the offset may stop at the end of the
            // bytes but not beyond it.
            require(offset <= bytes.size());
            break;
        }
        case 1: {
            if (DataFileNames::fileIsValid(text)) {
                // Splitting a valid name and joining its parts must give it back exactly; names
                // that are not valid promise nothing here.
                require(text == DataFileNames::fileToName(text) + "_" + DataFileNames::fileToVersion(text) + ".zmt");
            }
            DataFileNames::versionCompare(text, text.substr(text.size() / 2));
            std::string base;
            unsigned y, mo, d, h, mi;
            WizardInfo::decodeFileName(text, base, y, mo, d, h, mi);
            AmplifierInfo info;
            info.parseFilename(text);
            break;
        }
        case 2: {
            CabinetInfo cabinet;
            if (cabinet.parseStringXML(text)) {
                OV4::KivString written;
                cabinet.createXML(written);
                CabinetInfo back;
                // Whatever was accepted must be written in a form that is accepted again; the
                // fields are compared only after that.
                require(back.parseStringXML(written));
                require(back.brand == cabinet.brand && back.series == cabinet.series && back.model == cabinet.model &&
                        back.type == cabinet.type && back.inputCount == cabinet.inputCount &&
                        back.driverCount == cabinet.driverCount && back.powered == cabinet.powered &&
                        back.locked == cabinet.locked);
            }
            SpeakerTuningInfo tuning;
            tuning.parseStringXML(text);
            break;
        }
        case 3: {
            AmplifierInfo amp;
            if (amp.parseStringXML(text)) {
                OV4::KivString written;
                amp.createXML(written);
                AmplifierInfo back;
                require(back.parseStringXML(written));
                require(back.brand == amp.brand && back.series == amp.series && back.model == amp.model &&
                        back.poweredSpeaker == amp.poweredSpeaker && back.dsp == amp.dsp &&
                        back.targetProduct == amp.targetProduct && back.version == amp.version);
            }
            // The catalogue's root cut: only the start tag of the root, closed as an empty element.
            size_t start = text.find("<AmplifierData");
            size_t close = start == std::string::npos ? start : text.find('>', start);
            // The '>' and everything behind it are dropped and "/>" is added, while text before
            // the tag stays. `<AmplifierData a="1"><B/>` becomes `<AmplifierData a="1"/>`. When
            // the tag is not found, `close` is npos as well and nothing is parsed.
            if (close != std::string::npos) AmplifierInfo().parseAmplifierDataElement(text.substr(0, close) + "/>");
            break;
        }
        case 4: {
            // Three items of 8 characters each need 24, which also keeps every substr position
            // inside the text.
            if (text.size() < 24) break;
            // Dividing the mode gives each item its own salt. Mode 34 yields 34, 6 and 1, so the
            // brands are 2, 2 and 1 characters long.
            auto a = fromFields<CabinetInfo>(text, mode), b = fromFields<CabinetInfo>(text.substr(8), mode / 5),
                 c = fromFields<CabinetInfo>(text.substr(16), mode / 25);
            checkStrictWeak(a, b, c);
            auto x = fromFields<AmplifierInfo>(text, mode), y = fromFields<AmplifierInfo>(text.substr(8), mode / 5),
                 z = fromFields<AmplifierInfo>(text.substr(16), mode / 25);
            checkStrictWeak(x, y, z);
            break;
        }
    }
    return 0;
}
