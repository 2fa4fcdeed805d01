// A compact text form of a parsed model for the tests: paths joined by " | ", entries by " ", "()" a
// path without entries; "-" an empty column, "&name" a reference, "id:name{prop=value,...}[sv=text,...]" an
// object (values as "u<byte>" for UByte, "l<long>" for Long; braces and brackets left out when empty).
#pragma once

#include <string>

#include "formats/config/KovWizardGuiHelper.h"

inline std::string valueText(OV4::KivValue const& value) {
    return (value.getKivDataType() == OV4::KIV_UBYTE ? "u" : "l") + value.toString();
}

inline std::string entryText(ConfigObject const& entry) {
    if (entry.isReference) return "&" + entry.instanceName;
    if (entry.classId == 0) return "-";
    std::string text = std::to_string(entry.classId) + ":" + entry.instanceName;
    if (!entry.properties.empty()) {
        text += "{";
        for (auto const& [name, value] : entry.properties) text += name + "=" + valueText(value) + ",";
        text.back() = '}';
    }
    if (!entry.svValues.empty()) {
        text += "[";
        for (auto const& [name, value] : entry.svValues) text += name + "=" + value + ",";
        text.back() = ']';
    }
    return text;
}

inline std::string modelText(KovWizardGuiHelper const& model) {
    std::string text;
    for (RowConfig const& path : model.getRows()) {
        std::string row;
        for (ConfigObject const& entry : path) row += (row.empty() ? "" : " ") + entryText(entry);
        text += (text.empty() ? "" : " | ") + (row.empty() ? "()" : row);
    }
    return text;
}
