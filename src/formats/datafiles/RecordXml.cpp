#include "formats/datafiles/RecordXml.h"

#include <tinyxml.h>

#include <cctype>
#include <sstream>

#include "framework/xml/XmlNesting.h"

namespace DataFiles {

XmlConversionException::XmlConversionException(std::string const& attribute)
    : OV4::OV4Exception("Cannot convert attribute " + attribute) {}

void readText(TiXmlElement const& element, const char* name, OV4::KivString& field) {
    if (const char* value = element.Attribute(name)) field = value;
}

namespace {
template <typename T>
void readNumber(TiXmlElement const& element, const char* name, T& field) {
    const char* value = element.Attribute(name);
    if (!value) return;
    std::istringstream in(value);
    T number{};
    if (!(in >> number)) throw XmlConversionException(name);
    field = number;
}

}  // namespace

bool nestingWithin(std::string const& text, int limit) {
    return fw::xmlNestingWithin(text, limit);
}

void readFloat(TiXmlElement const& element, const char* name, float& field) { readNumber(element, name, field); }

void readCount(TiXmlElement const& element, const char* name, unsigned int& field) {
    readNumber(element, name, field);
}

void readFlag(TiXmlElement const& element, const char* name, bool& field) {
    const char* value = element.Attribute(name);
    field = value && std::string(value) == "True";
}

void forEachChild(TiXmlElement const& element, const char* name,
                  std::function<void(TiXmlElement const&)> const& read) {
    for (TiXmlElement const* child = element.FirstChildElement(name); child;
         child = child->NextSiblingElement(name)) {
        read(*child);
    }
}

struct XmlDocument::Impl {
    TiXmlDocument doc;
};

XmlDocument::XmlDocument(std::string const& text) : _impl(new Impl) {
    if (!nestingWithin(text, kMaxXmlDepth)) return;
    // The payload may hold a NUL or none at its end: parse a terminated copy. The XML reader steps
    // over a whole UTF-8 sequence at once, so a lead byte just before the end would carry it past a
    // single terminator; spare zero bytes keep every step inside the buffer.
    std::string copy(text.c_str());
    copy.append(8, '\0');
    _impl->doc.Parse(copy.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (_impl->doc.Error()) return;
    _first = _impl->doc.FirstChildElement();
}

XmlDocument::~XmlDocument() { delete _impl; }

bool XmlDocument::firstIs(const char* name) const { return _first && _first->ValueStr() == name; }

std::string escapeAttribute(std::string const& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\'': out += "&apos;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

void writeAttribute(std::ostream& xml, const char* name, std::string const& value) {
    if (!value.empty()) xml << ' ' << name << "='" << escapeAttribute(value) << "'";
}

void writeFlag(std::ostream& xml, const char* name, bool value) {
    xml << ' ' << name << "='" << (value ? "True" : "False") << "'";
}

std::string upperCopy(std::string const& text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool brandSeriesModelLess(std::string const& brandA, std::string const& seriesA, std::string const& modelA,
                          std::string const& brandB, std::string const& seriesB, std::string const& modelB) {
    int order = upperCopy(brandA).compare(upperCopy(brandB));
    if (order != 0) return order < 0;
    order = upperCopy(seriesA).compare(upperCopy(seriesB));
    if (order != 0) return order < 0;
    return upperCopy(modelA) < upperCopy(modelB);
}

}  // namespace DataFiles
