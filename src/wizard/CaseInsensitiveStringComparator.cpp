#include "wizard/CaseInsensitiveStringComparator.h"

#include <algorithm>
#include <cctype>

bool CaseInsensitiveStringComparator::operator()(std::string const& a, std::string const& b) const {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // toupper takes an unsigned char value: a plain char above 127 would be negative.
        const int ca = std::toupper(static_cast<unsigned char>(a[i]));
        const int cb = std::toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    }
    return a.size() < b.size();
}
