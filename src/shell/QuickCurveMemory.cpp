#include "shell/QuickCurveMemory.h"

#include <map>

namespace {

/// Every equaliser's record, by object name; std::map keeps references stable as records are added.
std::map<std::string, QuickCurveMemory>& quickCurveRecords() {
    static std::map<std::string, QuickCurveMemory> records;
    return records;
}

}  // namespace

QuickCurveMemory& QuickCurveMemory::of(std::string const& equaliser) {
    return quickCurveRecords()[equaliser];
}

void QuickCurveMemory::forgetAll() {
    quickCurveRecords().clear();
}
