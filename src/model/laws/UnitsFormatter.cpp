/*
 * Splits comma lists into tokens and records two things: the scale of each token, for reading
 * typed text, and the first token of each scale, for display. The queries only read these tables.
 */
#include "model/laws/UnitsFormatter.h"

#include <utility>

namespace OV4 {

UnitsFormatter::UnitsFormatter() = default;

UnitsFormatter::UnitsFormatter(KivString normal) {
    tokeniseUnits(normal, UNITS_NORMAL);
}

UnitsFormatter::UnitsFormatter(KivString normal, KivString kilo, KivString mega, KivString milli,
                               KivString micro) {
    // The order decides which scale a token in two lists ends with: the last list wins.
    tokeniseUnits(normal, UNITS_NORMAL);
    tokeniseUnits(kilo, UNITS_KILO);
    tokeniseUnits(mega, UNITS_MEGA);
    tokeniseUnits(milli, UNITS_MILLI);
    tokeniseUnits(micro, UNITS_MICRO);
}

UnitsFormatter::~UnitsFormatter() = default;

void UnitsFormatter::tokeniseUnits(KivString const& list, UnitsType type) {
    size_t start = 0;
    // An empty list or a trailing comma still enters the loop, finds an empty token, skips it and
    // leaves through the break.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        size_t end = comma == KivString::npos ? list.size() : comma;
        if (end > start) {
            KivString token = list.substr(start, end - start);
            // The map copies the token here, so this must come before the move into the display
            // text. For "ms,MS,m" all three become tokens and "ms" is displayed.
            _tokenTypes[token] = type;
            if (type >= 0 && type < kScaleCount && !_scaleTexts[type].supported) {
                _scaleTexts[type].text = std::move(token);
                _scaleTexts[type].supported = true;
            }
        }
        if (comma == KivString::npos) break;
        start = comma + 1;
    }
}

bool UnitsFormatter::supportsType(UnitsType type) const {
    return type >= 0 && type < kScaleCount && _scaleTexts[type].supported;
}

KivString UnitsFormatter::format(UnitsType type, bool) const {
    if (type < 0 || type >= kScaleCount) return KivString();
    return _scaleTexts[type].text;
}

UnitsFormatter::UnitsType UnitsFormatter::getType(KivString const& token) const {
    auto it = _tokenTypes.find(token);
    // An unknown token looks the same as a normal-scale one here; isUnits() tells them apart.
    return it == _tokenTypes.end() ? UNITS_NORMAL : it->second;
}

bool UnitsFormatter::isUnits(KivString const& token) const {
    return _tokenTypes.count(token) != 0;
}

}  // namespace OV4
