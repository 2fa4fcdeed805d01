/*
 * Fills amplifier records from TinyXML elements and turns them back into XML text, attribute by
 * attribute. Parsing runs from the top down: the amplifier reads its own attributes and hands its
 * setting children to AmpSpecs records, which collect their level selections the same way. Writing
 * does not descend: each createXML builds one self-closed element from the record's own attributes
 * and leaves any child list out.
 */
#include "formats/datafiles/AmplifierData.h"

#include <tinyxml.h>

#include <sstream>

#include "formats/datafiles/RecordXml.h"

using DataFiles::appendChildren;
using DataFiles::readCount;
using DataFiles::readFlag;
using DataFiles::readFloat;
using DataFiles::readText;
using DataFiles::writeAttribute;
using DataFiles::writeFlag;

namespace {
// Start tags of the child records as the file writes them; the reader looks children up by the same
// names (the text after '<'), so each is spelled once.
constexpr char kDataTag[] = "<Data";
constexpr char kSettingTag[] = "<Specification";

// Returns a pointer into the same array, one character on, so "<Data" gives "Data". The tag must
// begin with one '<' and outlive the use of the name.
const char* elementName(const char* tag) {
    return tag + 1;
}

// Every attribute is always written, empty or not.
void writeAlways(std::ostream& xml, const char* name, std::string const& value) {
    // The value stands between single quotes, so it passes through escapeAttribute first. An empty
    // sensitivity still gives Sensitivity=''.
    xml << ' ' << name << "='" << DataFiles::escapeAttribute(value) << "'";
}
}  // namespace

void AmpData::parse(TiXmlElement const& element) {
    readText(element, "Selection", selection);
    readFloat(element, "MaxInput", maxInput);
    readFloat(element, "Gain", gain);
}

void AmpData::createXML(OV4::KivString& out) const {
    std::ostringstream xml;
    // The stream's default format keeps six significant digits: a gain of 29.123456 is written as
    // 29.1235.
    xml << kDataTag << " Gain='" << static_cast<double>(gain) << "' MaxInput='"
        << static_cast<double>(maxInput) << "'";
    writeAlways(xml, "Selection", selection);
    xml << "/>";
    out = xml.str();
}

void AmpSpecs::parse(TiXmlElement const& element) {
    readCount(element, "Selections", selections);
    readText(element, "SuggestedSelection", suggestedSelection);
    readText(element, "Sensitivity", sensitivity);
    readText(element, "MaxAnalogInput", maxAnalogInput);
    readFlag(element, "Bridge8Ohms", bridge8Ohms);
    readFlag(element, "Bridge4Ohms", bridge4Ohms);
    appendChildren(element, elementName(kDataTag), data);
}

void AmpSpecs::createXML(OV4::KivString& out) const {
    std::ostringstream xml;
    xml << kSettingTag << " Selections='" << selections << "'";
    writeAlways(xml, "SuggestedSelection", suggestedSelection);
    writeAlways(xml, "Sensitivity", sensitivity);
    writeAlways(xml, "MaxAnalogInput", maxAnalogInput);
    writeFlag(xml, "Bridge8Ohms", bridge8Ohms);
    writeFlag(xml, "Bridge4Ohms", bridge4Ohms);
    xml << "/>";
    out = xml.str();
}

void AmplifierData::parse(TiXmlElement const& element) {
    readText(element, "Version", version);
    readText(element, "Name", name);
    readText(element, "CodeName", codeName);
    readText(element, "Brand", brand);
    readText(element, "Series", series);
    readText(element, "Model", model);
    readText(element, "TargetProduct", targetProduct);
    readText(element, "SourceProduct", sourceProduct);
    readFlag(element, "PoweredSpeaker", poweredSpeaker);
    readFlag(element, "DSP", dsp);
    // The children are appended below, so without this a second parse would mix the previous
    // amplifier's settings with the new ones.
    specs.clear();
    appendChildren(element, elementName(kSettingTag), specs);
}

// The root element comes out closed and without its settings, a form that
// AmplifierInfo::parseAmplifierDataElement accepts.
void AmplifierData::createXML(OV4::KivString& out) const {
    std::ostringstream xml;
    xml << "<AmplifierData";
    writeAttribute(xml, "Version", version);
    writeAttribute(xml, "Name", name);
    writeAttribute(xml, "CodeName", codeName);
    writeAttribute(xml, "Brand", brand);
    writeAttribute(xml, "Series", series);
    writeAttribute(xml, "Model", model);
    writeFlag(xml, "PoweredSpeaker", poweredSpeaker);
    writeFlag(xml, "DSP", dsp);
    writeAttribute(xml, "SourceProduct", sourceProduct);
    writeAttribute(xml, "TargetProduct", targetProduct);
    xml << "/>";
    out = xml.str();
}
