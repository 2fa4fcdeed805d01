#include "UnitTable.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fakeunit {

namespace {

[[noreturn]] void fail(std::string const& name, std::string const& why) {
    throw std::runtime_error(name + ": " + why);
}

std::string attribute(TiXmlElement const& element, char const* key, std::string const& fallback) {
    char const* value = element.Attribute(key);
    return value ? value : fallback;
}

double number(TiXmlElement const& element, char const* key, double fallback, std::string const& name) {
    char const* value = element.Attribute(key);
    if (!value) return fallback;
    char* end = nullptr;
    double result = std::strtod(value, &end);
    if (end == value || *end != '\0') fail(name, std::string("attribute ") + key + " is not a number");
    return result;
}

bool flag(TiXmlElement const& element, char const* key, bool fallback, std::string const& name) {
    char const* value = element.Attribute(key);
    if (!value) return fallback;
    std::string text = value;
    if (text == "true") return true;
    if (text == "false") return false;
    fail(name, std::string("attribute ") + key + " is neither true nor false");
}

UnitVariable readVariable(TiXmlElement const& element, std::string const& name) {
    UnitVariable v;
    v.path = attribute(element, "path", "");
    if (v.path.size() < 3 || v.path.compare(0, 2, "\\\\") != 0)
        fail(name, "sv without a path \"" + v.path + "\"");
    std::string type = attribute(element, "type", "number");
    if (type != "number" && type != "string") fail(name, "sv " + v.path + " has an unknown type");
    v.isString = type == "string";
    v.enabled = flag(element, "enabled", true, name);
    v.exists = flag(element, "exists", true, name);
    v.step = attribute(element, "step", v.step);
    v.format = attribute(element, "format", v.format);
    if (!isNumberFormat(v.format)) fail(name, "sv " + v.path + " has an unusable format");
    if (element.Attribute("min") || element.Attribute("max")) {
        v.linked = true;
        v.min = number(element, "min", 0.0, name);
        v.max = number(element, "max", 100.0, name);
        if (!(v.min < v.max)) fail(name, "sv " + v.path + " needs min below max");
        v.setUnits(number(element, "units", v.min, name));
        v.moving = flag(element, "moving", false, name);
        // Each meter starts at its own point of the wave.
        for (char c : v.path) v.phase += static_cast<unsigned char>(c) * 0.37;
    } else {
        if (element.Attribute("moving")) fail(name, "sv " + v.path + " can only move with min and max");
        v.text = attribute(element, "text", "");
        v.units = number(element, "units", 0.0, name);
        v.percent = number(element, "percent", 0.0, name);
        v.raw = attribute(element, "raw", v.isString ? v.text : "0");
    }
    for (TiXmlElement const* choice = element.FirstChildElement("choice"); choice;
         choice = choice->NextSiblingElement("choice")) {
        v.choices.push_back(choice->GetText() ? choice->GetText() : "");
    }
    return v;
}

}  // namespace

bool isNumberFormat(std::string const& format) {
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        ++i;
        if (i < format.size() && format[i] == '%') continue;
        while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        }
        if (i >= format.size() || !std::strchr("fgeFGE", format[i])) return false;
        ++conversions;
    }
    return conversions == 1;
}

UnitTable UnitTable::load(std::string const& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) fail(file, "cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), file);
}

UnitTable UnitTable::parse(std::string const& xml, std::string const& name) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    if (document.Error()) fail(name, document.ErrorDesc());
    TiXmlElement const* root = document.RootElement();
    if (!root || std::string(root->Value()) != "unit") fail(name, "the root element is not <unit>");

    UnitTable table;
    table.user = attribute(*root, "user", table.user);
    table.password = attribute(*root, "password", table.password);
    for (TiXmlElement const* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        std::string kind = e->Value();
        if (kind == "sv") {
            table.add(readVariable(*e, name));
        } else if (kind == "attribute") {
            std::string path = attribute(*e, "path", "");
            if (path.empty()) fail(name, "attribute without a path");
            table.attributes[path] = attribute(*e, "value", "");
        } else {
            fail(name, "unknown element <" + kind + ">");
        }
    }
    return table;
}

UnitVariable* UnitTable::find(std::string const& path) {
    auto it = variables.find(path);
    return it == variables.end() ? nullptr : &it->second;
}

}  // namespace fakeunit
