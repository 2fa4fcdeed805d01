#include "formats/datafiles/DataFileNames.h"

namespace {
bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '+' ||
           c == '.';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Position of the fifth "_" counted back from the final ".zmt", or npos.
size_t versionSeparator(std::string const& fileName) {
    size_t ext = fileName.rfind(".zmt");
    if (ext == std::string::npos || ext == 0) return std::string::npos;
    size_t pos = ext;
    for (int i = 0; i < 5; ++i) {
        if (pos == 0) return std::string::npos;
        pos = fileName.rfind('_', pos - 1);
        if (pos == std::string::npos) return std::string::npos;
    }
    return pos;
}

// Leading decimal digits of a field as an unbounded number: leading zeros dropped, so comparing by
// length and then by text orders them numerically. No digits counts as 0.
std::string leadingNumber(std::string const& field) {
    size_t end = 0;
    while (end < field.size() && isDigit(field[end])) ++end;
    size_t start = 0;
    while (start < end && field[start] == '0') ++start;
    return field.substr(start, end - start);
}
}  // namespace

bool DataFileNames::fileIsValid(std::string const& name) {
    // The tail is fixed: five digit fields and ".zmt". Match it from the end, then check that what
    // precedes is three or more name fields each closed by one or more "_".
    // No file system holds a leaf name longer than 255 bytes; such a listing entry is not a data file.
    const std::string ext = ".zmt";
    if (name.size() > 255) return false;
    if (name.size() < ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
    size_t pos = name.size() - ext.size();
    for (int field = 0; field < 5; ++field) {
        size_t end = pos;
        while (pos > 0 && isDigit(name[pos - 1])) --pos;
        if (pos == end) return false;
        if (field < 4) {
            if (pos == 0 || name[pos - 1] != '_') return false;
            --pos;
        }
    }
    // name[0, pos) must be ([-A-Za-z0-9+.]+_+){3,}
    if (pos == 0 || name[pos - 1] != '_') return false;
    int fields = 0;
    size_t i = 0;
    while (i < pos) {
        size_t start = i;
        while (i < pos && isNameChar(name[i])) ++i;
        if (i == start) return false;
        size_t underscores = i;
        while (i < pos && name[i] == '_') ++i;
        if (i == underscores) return false;
        ++fields;
    }
    return fields >= 3;
}

std::string DataFileNames::fileToName(std::string const& fileName) {
    size_t sep = versionSeparator(fileName);
    return sep == std::string::npos ? std::string() : fileName.substr(0, sep);
}

std::string DataFileNames::fileToVersion(std::string const& fileName) {
    size_t sep = versionSeparator(fileName);
    if (sep == std::string::npos) return std::string();
    size_t dot = fileName.find('.', sep + 1);
    return fileName.substr(sep + 1, dot == std::string::npos ? std::string::npos : dot - sep - 1);
}

int DataFileNames::versionCompare(std::string a, std::string b) {
    if (a == b) return 0;
    size_t pa = 0, pb = 0;
    for (int field = 0; field < 5; ++field) {
        size_t ea = a.find('_', pa), eb = b.find('_', pb);
        std::string na = leadingNumber(pa < a.size() ? a.substr(pa, ea == std::string::npos ? std::string::npos : ea - pa) : std::string());
        std::string nb = leadingNumber(pb < b.size() ? b.substr(pb, eb == std::string::npos ? std::string::npos : eb - pb) : std::string());
        if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
        if (na != nb) return na < nb ? -1 : 1;
        pa = ea == std::string::npos ? a.size() : ea + 1;
        pb = eb == std::string::npos ? b.size() : eb + 1;
    }
    return 0;
}
