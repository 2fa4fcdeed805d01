#include "formats/datafiles/SpeakerTuning.h"

#include <tinyxml.h>

#include <sstream>

#include "formats/datafiles/RecordXml.h"
#include "formats/datafiles/TuningAttributes.h"

using DataFiles::readCount;
using DataFiles::readFlag;
using DataFiles::readFloat;
using DataFiles::readText;

const OV4::KivString CustomString = "Custom";

namespace {
// "Frequency" may carry its unit: "2.5kHz" and "2.5 kHz" mean 2500 Hz.
void readFrequency(TiXmlElement const& element, float& frequency) {
    OV4::KivString text;
    readText(element, "Frequency", text);
    readFloat(element, "Frequency", frequency);
    if (text.find("kHz") != std::string::npos) frequency *= 1000;
}

// Delay times are stored as the unit writes them; a "us" value is scaled up by 1000.
void readDelay(TiXmlElement const& element, float& delay) {
    OV4::KivString text;
    readText(element, "Time", text);
    readFloat(element, "Time", delay);
    if (text.find("us") != std::string::npos) delay *= 1000;
}

}  // namespace

void BandpassFilter::parse(TiXmlElement const& element) {
    present = true;
    readFrequency(element, frequency);
    readText(element, "Shape", shape);
}

void InputFilter::parse(TiXmlElement const& element) {
    present = true;
    readFrequency(element, frequency);
    readFloat(element, "Gain", gain);
    readFloat(element, "Q", q);
    readText(element, "Type", type);
    readText(element, "Shape", shape);
    readFloat(element, "Slope", slope);
}

void CabinetInput::parse(TiXmlElement const& element) {
    readText(element, "Type", type);
    readFloat(element, "Impedance", impedance);
    readFloat(element, "Sensitivity", sensitivity);
    for (TiXmlElement const* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        std::string const& name = child->ValueStr();
        if (name == "Filter") {
            filters.emplace_back();
            filters.back().parse(*child);
        } else if (name == "HighPassFilter") {
            highPass.parse(*child);
        } else if (name == "LowPassFilter") {
            lowPass.parse(*child);
        } else if (name == "Gain") {
            readFloat(*child, "Level", gain);
        } else if (name == "Delay") {
            readDelay(*child, delay);
        } else if (name == "PreDelay") {
            readDelay(*child, preDelay);
        } else if (name == "Polarity") {
            bool invert = false;
            readFlag(*child, "Invert", invert);
            polarity = invert ? "Inverted" : "Normal";
        }
    }
}

void Cabinet::parse(TiXmlElement const& element) {
    DataFiles::readCabinetAttributes(element, type, brand, series, model, powered, inputCount, driverCount,
                                     locked);
    DataFiles::appendChildren(element, "Input", inputs);
}

void Cabinet::createXML(OV4::KivString& out) const {
    std::ostringstream xml;
    DataFiles::writeCabinetSummary(xml, type, brand, series, model, powered, inputCount, driverCount);
    xml << "/>";
    out = xml.str();
}

void SpeakerTuning::parse(TiXmlElement const& element) {
    DataFiles::readTuningAttributes(element, version, name, codeName, brand, series, targetProduct, sourceProduct,
                         cabinetCount, locked);
    DataFiles::forEachChild(element, "Cabinet", [this](TiXmlElement const& child) {
        cabinets.emplace_back();
        cabinets.back().parse(child);
        cabinets.back().targetProduct = targetProduct;
        cabinets.back().sourceProduct = sourceProduct;
    });
}

namespace DataFiles {

void readTuningAttributes(TiXmlElement const& element, OV4::KivString& version, OV4::KivString& name,
                          OV4::KivString& codeName, OV4::KivString& brand, OV4::KivString& series,
                          OV4::KivString& targetProduct, OV4::KivString& sourceProduct,
                          unsigned int& cabinetCount, bool& locked) {
    readText(element, "Version", version);
    readText(element, "Name", name);
    readText(element, "CodeName", codeName);
    readText(element, "Brand", brand);
    readText(element, "Series", series);
    readText(element, "ClassName", codeName);
    readText(element, "TargetProduct", targetProduct);
    readText(element, "SourceProduct", sourceProduct);
    readCount(element, "CabinetCount", cabinetCount);
    readFlag(element, "Locked", locked);
}

void readCabinetAttributes(TiXmlElement const& element, OV4::KivString& type, OV4::KivString& brand,
                           OV4::KivString& series, OV4::KivString& model, bool& powered,
                           unsigned int& inputCount, unsigned int& driverCount, bool& locked) {
    readText(element, "Type", type);
    readText(element, "Brand", brand);
    readText(element, "Series", series);
    readText(element, "Model", model);
    readFlag(element, "Powered", powered);
    readCount(element, "InputCount", inputCount);
    readCount(element, "DriverCount", driverCount);
    readFlag(element, "Locked", locked);
}

void writeCabinetSummary(std::ostream& xml, OV4::KivString const& type, OV4::KivString const& brand,
                         OV4::KivString const& series, OV4::KivString const& model, bool powered,
                         unsigned int inputCount, unsigned int driverCount) {
    xml << "<Cabinet Version = '1'";
    writeAttribute(xml, "Brand", brand);
    writeAttribute(xml, "Series", series);
    writeAttribute(xml, "Model", model);
    writeAttribute(xml, "Type", type);
    if (inputCount) xml << " InputCount='" << inputCount << "'";
    if (driverCount) xml << " DriverCount='" << driverCount << "'";
    writeFlag(xml, "Powered", powered);
}

}  // namespace DataFiles
