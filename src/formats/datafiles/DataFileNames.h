// The data-file name helpers: the name pattern, the split of a name into item name and version, and
// the order of versions. The data-file manager offers them as its own class-level functions.
//
// A valid name is three or more fields of [-A-Za-z0-9+.] each followed by one or more "_", then five
// decimal fields (year, month, day, hour, minute) joined by single "_", then ".zmt".
#pragma once

#include <string>

class DataFileNames {
public:
    /// Whole-string, case-sensitive match of the pattern; linear in the name's length.
    static bool fileIsValid(std::string const& fileName);
    /// The item name: everything before the fifth "_" counted back from the final ".zmt".
    static std::string fileToName(std::string const& fileName);
    /// The version: from after that "_" up to the first "." after it.
    static std::string fileToVersion(std::string const& fileName);
    /// -1 when version a is older than b, 1 when newer, 0 when equal field by field.
    static int versionCompare(std::string a, std::string b);
};
