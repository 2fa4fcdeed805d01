// Checks the XML nesting guard against the XML parser itself, and feeds the settings reader.
//
// Whatever the guard accepts with a small limit is parsed in every encoding mode; the tree the
// parser built (also when it stopped at an error, it keeps what it had read) must be no deeper
// than the limit, or the guard would have let a deeper recursion through. With the first byte's
// top bit set the rest is "head NUL body NUL tail" and the body is repeated up to 1,023 times
// (count in the next two bytes), so that short inputs reach nesting bombs far past the limit.
#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "framework/model/resources/CCUserDefault.h"
#include "framework/xml/XmlNesting.h"

namespace {

constexpr int kLimit = 6;

void require(bool condition) {
    if (!condition) std::abort();
}

int depthOf(const TiXmlNode* node) {
    int deepest = 0;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        const int below = depthOf(child) + (child->ToElement() ? 1 : 0);
        if (below > deepest) deepest = below;
    }
    return deepest;
}

std::string expand(const std::string& input) {
    if (input.size() < 2) return input;
    const size_t count =
        ((static_cast<unsigned char>(input[0]) & 3) << 8) | static_cast<unsigned char>(input[1]);
    const std::string rest = input.substr(2);
    const size_t first = rest.find('\0');
    const size_t second = first == std::string::npos ? std::string::npos : rest.find('\0', first + 1);
    if (second == std::string::npos) return rest;
    const std::string body = rest.substr(first + 1, second - first - 1);
    if (body.size() * count > (1u << 20)) return rest;
    std::string text = rest.substr(0, first);
    for (size_t i = 0; i < count; ++i) text += body;
    return text + rest.substr(second + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 0x80) text = expand(text);
    if (!fw::xmlNestingWithin(text, kLimit)) return 0;

    std::string copy(text.c_str());
    copy.append(8, '\0');
    for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY}) {
        TiXmlDocument doc;
        doc.Parse(copy.c_str(), nullptr, encoding);
        require(depthOf(&doc) <= kLimit);
    }
    std::map<std::string, std::string> values;
    fw::CCUserDefault::readValues(text, values);
    return 0;
}
