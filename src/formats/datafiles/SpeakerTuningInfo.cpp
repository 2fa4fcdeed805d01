#include "formats/datafiles/SpeakerTuningInfo.h"

#include <tinyxml.h>

#include <sstream>

#include "formats/datafiles/RecordXml.h"
#include "formats/datafiles/SpeakerTuning.h"
#include "formats/datafiles/TuningAttributes.h"

namespace {
// Exact "NRV" ranks first and exact "Custom" last; ranking before the case-insensitive compare keeps
// the order strict weak when brands differ only in case from those two.
int cabinetBrandRank(OV4::KivString const& brand) {
    if (brand == "NRV") return 0;
    if (brand == CustomString) return 2;
    return 1;
}
}  // namespace

bool CabinetInfo::operator<(CabinetInfo const& other) const {
    int rankA = cabinetBrandRank(brand), rankB = cabinetBrandRank(other.brand);
    if (rankA != rankB) return rankA < rankB;
    return DataFiles::brandSeriesModelLess(brand, series, model, other.brand, other.series, other.model);
}

void CabinetInfo::parse(TiXmlElement const& element) {
    DataFiles::readCabinetAttributes(element, type, brand, series, model, powered, inputCount, driverCount,
                                     locked);
}

void CabinetInfo::createXML(OV4::KivString& out) const {
    std::ostringstream xml;
    DataFiles::writeCabinetSummary(xml, type, brand, series, model, powered, inputCount, driverCount);
    DataFiles::writeFlag(xml, "Locked", locked);
    xml << "/>";
    out = xml.str();
}

bool CabinetInfo::parseStringXML(OV4::KivString const& text) {
    return DataFiles::parseFirstElement(text, "Cabinet", [this](TiXmlElement const& e) { parse(e); });
}

bool CabinetInfo::isCustom() const { return brand == CustomString; }

void SpeakerTuningInfo::parse(TiXmlElement const& element) {
    DataFiles::readTuningAttributes(element, version, name, codeName, brand, series, targetProduct,
                                    sourceProduct, cabinetCount, locked);
    DataFiles::appendChildren(element, "Cabinet", cabinets);
}

void SpeakerTuningInfo::createXML(OV4::KivString& out) const {
    std::ostringstream xml;
    xml << "<SpeakerTuning";
    DataFiles::writeAttribute(xml, "Version", version);
    DataFiles::writeAttribute(xml, "Name", name);
    DataFiles::writeAttribute(xml, "CodeName", codeName);
    DataFiles::writeAttribute(xml, "Brand", brand);
    DataFiles::writeAttribute(xml, "Series", series);
    if (cabinetCount) xml << " CabinetCount='" << cabinetCount << "'";
    DataFiles::writeFlag(xml, "Locked", locked);
    xml << "/>";
    out = xml.str();
}

bool SpeakerTuningInfo::parseStringXML(OV4::KivString const& text) {
    return DataFiles::parseFirstElement(text, "SpeakerTuning", [this](TiXmlElement const& e) { parse(e); });
}
