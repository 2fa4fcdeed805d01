/*
 * Orders amplifier summaries for listing and converts them to and from XML attributes or an
 * underscore-separated name. Both text readers check for their own element name and then share
 * parse, so the attribute names there must suit both kinds of element. The ordering first compares
 * brand ranks and looks at the names only within a rank.
 */
#include "formats/datafiles/AmplifierInfo.h"

#include <tinyxml.h>

#include <sstream>

#include "formats/datafiles/RecordXml.h"
#include "formats/datafiles/SpeakerTuning.h"

namespace {
// The match is exact, so a brand that differs only in case gets the middle rank.
int amplifierBrandRank(OV4::KivString const& brand) {
    if (brand == "Tavel") return 0;
    if (brand == CustomString) return 2;
    return 1;
}
}  // namespace

bool AmplifierInfo::operator<(AmplifierInfo const& other) const {
    int rankA = amplifierBrandRank(brand), rankB = amplifierBrandRank(other.brand);
    if (rankA != rankB) return rankA < rankB;
    // False in both directions makes two such records equivalent whatever their series and model,
    // so a std::set using this order keeps just one.
    if (rankA == 2) return false;  // user-made amplifiers share one list entry
    return DataFiles::brandSeriesModelLess(brand, series, model, other.brand, other.series, other.model);
}

void AmplifierInfo::parse(TiXmlElement const& element) {
    DataFiles::readText(element, "Version", version);
    DataFiles::readText(element, "Brand", brand);
    DataFiles::readText(element, "Series", series);
    DataFiles::readText(element, "Model", model);
    DataFiles::readFlag(element, "PoweredSpeaker", poweredSpeaker);
    DataFiles::readFlag(element, "DSP", dsp);
    DataFiles::readText(element, "TargetProduct", targetProduct);
}

void AmplifierInfo::createXML(OV4::KivString& out) const {
    std::ostringstream xml;
    xml << "<AmplifierInfo";
    DataFiles::writeAttribute(xml, "Brand", brand);
    DataFiles::writeAttribute(xml, "Series", series);
    DataFiles::writeAttribute(xml, "Model", model);
    DataFiles::writeFlag(xml, "PoweredSpeaker", poweredSpeaker);
    DataFiles::writeFlag(xml, "DSP", dsp);
    DataFiles::writeAttribute(xml, "TargetProduct", targetProduct);
    DataFiles::writeAttribute(xml, "Version", version);
    xml << "/>";
    out = xml.str();
}

bool AmplifierInfo::parseStringXML(OV4::KivString const& text) {
    return DataFiles::parseFirstElement(text, "AmplifierInfo", [this](TiXmlElement const& e) { parse(e); });
}

// The full record uses the same names for the attributes parse reads; its others, such as
// CodeName, are ignored.
bool AmplifierInfo::parseAmplifierDataElement(OV4::KivString const& text) {
    return DataFiles::parseFirstElement(text, "AmplifierData", [this](TiXmlElement const& e) { parse(e); });
}

void AmplifierInfo::parseFilename(OV4::KivString const& name) {
    OV4::KivString* fields[] = {&brand, &series, &model};
    size_t start = 0;
    for (OV4::KivString* field : fields) {
        // "A_B_C_D" gives A, B and C, and the rest is dropped. "A_B" stops after the series and
        // leaves the model as it was. After a trailing "_", start equals the length, which substr
        // accepts and answers with an empty field.
        size_t end = name.find('_', start);
        *field = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}
