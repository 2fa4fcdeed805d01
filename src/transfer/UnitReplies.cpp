#include "transfer/UnitReplies.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "transfer/UnitFtp.h"

namespace unitreplies {

namespace {

/// True when `line`, in any case, holds one of `words`.
bool speaksOf(std::string const& line, std::initializer_list<char const*> words) {
    std::string lower(line);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(words.begin(), words.end(),
                       [&](char const* word) { return lower.find(word) != std::string::npos; });
}

/// Words by which a 550 speaks of the moment or the storage, not of the name.
bool speaksOfTheMoment(std::string const& line) {
    return speaksOf(line, {"busy", "in use", "locked", "full", "quota", "space", "storage", "exceeded"});
}

}  // namespace

Meaning meaningOf(long code, std::string const& line) {
    if (code <= 0) return Meaning::None;
    if (code < 400) return Meaning::Positive;
    // A full disk or quota (452, 552) is full under any name; a 4xx may pass on the next try.
    if (code < 500 || code == 552) return Meaning::Passing;
    if (code > 599) return Meaning::Refused;
    if (unitftp::lacksCommand(code)) return Meaning::LacksCommand;
    // A session turned away for the number of clients says nothing of the command: busy, not no.
    if (turnsSessionAway(code, line)) return Meaning::Passing;
    if (code == 550 && speaksOfTheMoment(line)) return Meaning::Passing;
    return Meaning::Refused;
}

bool isRefusal(long code) {
    return code >= 400 && code <= 599 && code != 425 && code != 426;
}

bool turnsSessionAway(long code, std::string const& line) {
    if (code == 421) return true;
    return code == 530 && speaksOf(line, {"maximum", "too many", "already connected", "connections"});
}

bool completed(long code) {
    return code >= 200 && code < 300;
}

bool preliminary(long code) {
    return code >= 100 && code < 200;
}

bool awaitsNext(long code) {
    return code == 350;
}

bool negative(long code) {
    return code >= 400;
}

bool dataConnectionFailed(long code) {
    return code == 425 || code == 426;
}

Way wayAfter(Step step, long code, std::string const& line) {
    switch (meaningOf(code, line)) {
        case Meaning::None:
        case Meaning::Positive:
        case Meaning::Passing:
            return Way::Open;
        case Meaning::LacksCommand:
            // A unit without the command says so for every upload; the STOR itself every unit has.
            return step == Step::StoreTemporary ? Way::Open : Way::Refused;
        case Meaning::Refused:
            break;
    }
    if (code != 550 && code != 553 && code != 530) return Way::Open;
    // A refused RNTO may concern the target alone (it exists, it may not be replaced): the other
    // way is taken this once, and the next upload renames again.
    if (step == Step::RenameTo) return Way::ThisUpload;
    return Way::Refused;
}

}  // namespace unitreplies
