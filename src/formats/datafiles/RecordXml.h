// Attribute reading and summary writing shared by every data-file record.
//
// A missing text or number attribute leaves its field unchanged; numbers are read by formatted stream
// extraction (the longest numeric prefix, rest ignored); a flag is true only for the exact text
// "True", and a missing flag reads as "False".
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "core/values/KivString.h"

class TiXmlElement;

namespace DataFiles {

/// A number or count attribute from which no number can be read.
class XmlConversionException : public OV4::OV4Exception {
public:
    explicit XmlConversionException(std::string const& attribute);
};

void readText(TiXmlElement const& element, const char* name, OV4::KivString& field);
void readFloat(TiXmlElement const& element, const char* name, float& field);
void readCount(TiXmlElement const& element, const char* name, unsigned int& field);
void readFlag(TiXmlElement const& element, const char* name, bool& field);

/// Hands each child element named `name` to `read`, in document order.
void forEachChild(TiXmlElement const& element, const char* name,
                  std::function<void(TiXmlElement const&)> const& read);
/// Appends one record per child element named `name`, each read by its parse(), in document order;
/// the records already in the list stay.
template <typename Record>
void appendChildren(TiXmlElement const& element, const char* name, std::vector<Record>& records) {
    forEachChild(element, name, [&records](TiXmlElement const& child) {
        records.emplace_back();
        records.back().parse(child);
    });
}

/// Parses a whole XML text (copied and NUL-terminated) and hands its first element to `read` when it
/// has the expected name. False on malformed text, no element, too deep nesting or a conversion error.
template <typename Reader>
bool parseFirstElement(std::string const& text, const char* expectedName, Reader read);

/// The first element of a parsed document; null when the text is malformed, empty or nested deeper
/// than the reader's bound (deep nesting would exhaust the stack of the recursive XML parser).
class XmlDocument {
public:
    explicit XmlDocument(std::string const& text);
    ~XmlDocument();
    XmlDocument(XmlDocument const&) = delete;
    XmlDocument& operator=(XmlDocument const&) = delete;

    TiXmlElement* firstElement() const { return _first; }
    /// True when the first element exists and has this name.
    bool firstIs(const char* name) const;

private:
    struct Impl;
    Impl* _impl;
    TiXmlElement* _first = nullptr;
};

/// Deepest element nesting a data-file payload may have.
constexpr int kMaxXmlDepth = 64;

/// False when elements in `text` nest deeper than `limit` or the text cannot be followed as the XML
/// parser reads it (fw::xmlNestingWithin); every XML text of a data file passes this before the
/// recursive XML parser sees it, which a hostile payload would otherwise drive off the stack.
bool nestingWithin(std::string const& text, int limit);

/// Attribute value escaped for a single-quoted XML attribute.
std::string escapeAttribute(std::string const& value);

/// Writes ` name='value'` (escaped) when the value is not empty.
void writeAttribute(std::ostream& xml, const char* name, std::string const& value);
/// Writes ` name='True'` or ` name='False'`.
void writeFlag(std::ostream& xml, const char* name, bool value);

/// Upper-cased copy for the case-insensitive list orders.
std::string upperCopy(std::string const& text);

/// The list orders' tail: brand, then series, then model, each compared upper-cased.
bool brandSeriesModelLess(std::string const& brandA, std::string const& seriesA, std::string const& modelA,
                          std::string const& brandB, std::string const& seriesB, std::string const& modelB);

template <typename Reader>
bool parseFirstElement(std::string const& text, const char* expectedName, Reader read) {
    try {
        XmlDocument doc(text);
        if (!doc.firstElement()) return false;
        if (doc.firstIs(expectedName)) read(*doc.firstElement());
        return true;
    } catch (OV4::OV4Exception const&) {
        return false;
    }
}

}  // namespace DataFiles
