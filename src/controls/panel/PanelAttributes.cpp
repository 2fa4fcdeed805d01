#include "controls/panel/PanelAttributes.h"

#include <tinyxml.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

int PanelAttributes::leadingInt(std::string const& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    while (i < s.size() && (s[i] == '!' || s[i] == '~')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const long long limit = static_cast<long long>(INT_MAX) + 1;
    long long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > limit) value = limit;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

float PanelAttributes::toFloat(double value) {
    if (!std::isfinite(value)) return 0.f;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

std::string PanelAttributes::text(TiXmlElement const* element, char const* name, char const* fallback) {
    const char* value = element->Attribute(name);
    return value ? value : fallback;
}

int PanelAttributes::integer(TiXmlElement const* element, char const* name, int fallback) {
    const char* value = element->Attribute(name);
    return value ? leadingInt(value) : fallback;
}

float PanelAttributes::number(TiXmlElement const* element, char const* name, float fallback) {
    const char* value = element->Attribute(name);
    return value ? toFloat(std::strtod(value, nullptr)) : fallback;
}

bool PanelAttributes::isTrue(TiXmlElement const* element, char const* name) {
    const char* value = element->Attribute(name);
    return value && std::string(value) == "true";
}
