#include "transfer/UnitRefusals.h"

#include <algorithm>
#include <cctype>

#include "transfer/UnitFtp.h"

namespace unitrefusals {

namespace {

/// Words by which a 550 speaks of the moment or the storage, not of the name: 550 serves for "no
/// such file", "not allowed" and "busy" alike.
bool speaksOfTheMoment(std::string const& reply) {
    std::string lower(reply);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (char const* word : {"busy", "in use", "locked", "full", "quota", "space", "storage", "exceeded"}) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

Way wayAfter(Step step, long code, std::string const& reply) {
    // A passing refusal (4xx) may be gone on the next try, and a full disk (552) is full under any
    // name: neither tells anything of the way.
    if (code < 500 || code > 599 || code == 552) return Way::Open;
    // A unit without the command says so for every upload.
    if (step != Step::StoreTemporary && unitftp::lacksCommand(code)) return Way::Refused;
    if (code != 550 && code != 553 && code != 530) return Way::Open;
    if (code == 550 && speaksOfTheMoment(reply)) return Way::Open;
    // A refused RNTO may concern the target alone (it exists, it may not be replaced): the other
    // way is taken this once, and the next upload renames again.
    if (step == Step::RenameTo) return Way::ThisUpload;
    return Way::Refused;
}

}  // namespace unitrefusals
