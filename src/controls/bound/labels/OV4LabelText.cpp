#include "controls/bound/labels/OV4LabelText.h"

#include <cstdio>
#include <vector>

#include "core/OV4Exception.h"

std::string OV4LabelText::nameFromText(std::string const& text) {
    const size_t cut = text.find_last_of("/\\");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

std::string OV4LabelText::number(float value) {
    const double wide = value;
    const int length = std::snprintf(nullptr, 0, "%0.2f", wide);
    if (length <= 0) return std::string();
    std::vector<char> buffer(size_t(length) + 1);
    std::snprintf(buffer.data(), buffer.size(), "%0.2f", wide);
    return std::string(buffer.data(), size_t(length));
}

std::string OV4LabelText::info(int mode, std::string const& name, std::string const& value,
                               char const* unknownModeText) {
    switch (mode) {
        case 2:
            return name + ": " + value;
        case 1:
            return value;
        case 0:
            return std::string();
        default:
            throw OV4::OV4Exception(unknownModeText);
    }
}

std::string OV4LabelText::filterMode(unsigned int filterNumber, float value) {
    return static_cast<float>(filterNumber) <= value ? "FIXED" : "LIVE";
}
