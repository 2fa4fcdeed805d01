// The update list of the download store: the firmware versions it offers and the best of them.
#include <algorithm>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <cctype>
#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "formats/datafiles/RecordXml.h"
#include "presets/FirmwareUpdate.h"
#include "transfer/CurlTranscript.h"
#include "transfer/TransferLimits.h"

namespace {

using boost::property_tree::ptree;

/// Finds among the children of `tree` the first element `name` whose attribute at `attribute`
/// equals `value`, and copies it into `out`.
bool findListChildByAttribute(ptree const& tree, ptree& out, std::string const& name,
                              std::string const& attribute, std::string const& value) {
    for (auto const& child : tree) {
        if (child.first != name) continue;
        auto found = child.second.get_optional<std::string>(attribute);
        if (!found) continue;
        // The list comes from a store and lands in the terminal: a character reference such as
        // "&#27;" reads as a real control, which is shown escaped.
        diag::info(PeerText::escaped(*found));
        if (*found == value) {
            out = child.second;
            return true;
        }
    }
    return false;
}

}  // namespace

// --- firmwareVersion ---

firmwareVersion::firmwareVersion(std::string const& text) {
    // The "%d.%d.%d.%d" reading, without its undefined overflow: blanks before each number and a
    // sign are taken, and reading stops at the first thing that does not fit.
    int* fields[] = {&major, &minor, &patch, &build};
    size_t i = 0;
    size_t const n = text.size();
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            if (i >= n || text[i] != '.') break;
            ++i;
        }
        while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i >= n || !std::isdigit(static_cast<unsigned char>(text[i]))) break;
        long long value = 0;
        for (; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            value = std::min(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
        }
        *fields[k] =
            negative ? static_cast<int>(-value) : static_cast<int>(std::min<long long>(value, INT_MAX));
    }
}

bool firmwareVersion::isNewerThan(firmwareVersion const& other) const {
    return std::tie(major, minor, patch, build) >
           std::tie(other.major, other.minor, other.patch, other.build);
}

// --- The list ---

firmwareVersion FirmwareUpdate::latestVersionFromXML(std::string const& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw boost::property_tree::xml_parser_error("cannot open file", path, 0);
    // Only a list within its transfer cap is read; a larger file was not fetched by us.
    unsigned long long const cap = TransferLimits::updateList().maxBytes;
    std::string text(static_cast<size_t>(cap) + 1, '\0');
    file.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > cap) throw boost::property_tree::xml_parser_error("the list is too large", path, 0);
    // The list comes from the network; nesting no real list has would drive the recursive XML reader
    // off the worker's stack.
    if (!DataFiles::nestingWithin(text, DataFiles::kMaxXmlDepth)) {
        throw boost::property_tree::xml_parser_error("nesting too deep", path, 0);
    }
    std::istringstream stream(text);
    ptree document;
    boost::property_tree::read_xml(stream, document);
    ptree const& config = document.get_child("xml.config");
    ptree const* maker = nullptr;
    for (auto const& child : config) {
        // Every entry before the maker's must be named; a comment reads as a nameless entry.
        if (child.second.get<std::string>("<xmlattr>.Name") == "kov") {
            maker = &child.second;
            break;
        }
    }
    firmwareVersion best;
    ptree product;
    if (!maker || !findListChildByAttribute(*maker, product, "Product", "<xmlattr>.Name", "RZ4 Firmware")) {
        return best;
    }
    for (auto const& child : product) {
        if (child.first != "Revision") continue;
        auto version = child.second.get_optional<std::string>("<xmlattr>.Version");
        auto imageUrl = child.second.get_optional<std::string>("<xmlattr>.ImageUrl");
        // A revision without an image cannot be installed, so it never counts as the best.
        if (!version || !imageUrl || imageUrl->empty()) continue;
        // The output lands in terminals and session logs: a password in the address stays hidden,
        // and its controls are shown escaped.
        diag::info(PeerText::escaped(CurlTranscript::redacted(*imageUrl)));
        firmwareVersion candidate(*version);
        candidate.imageUrl = *imageUrl;
        if (best.imageUrl.empty() || candidate.isNewerThan(best)) best = candidate;
    }
    return best;
}
