// CaseInsensitiveStringComparator: the order in which the wizard lists brands and groups of data
// files: byte by byte after conversion to upper case in the process's locale (the classic one unless
// the process sets another), a text that is the start of another first. Texts that differ only in
// letter case are equal, so a set ordered by it keeps one of them. A stateless function object.
#pragma once

#include <string>

struct CaseInsensitiveStringComparator {
    /// Whether a sorts before b. Bytes compare as unsigned values, as std::string orders them, so
    /// UTF-8 text sorts after ASCII.
    bool operator()(std::string const& a, std::string const& b) const;
};
