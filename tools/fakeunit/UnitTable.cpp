/*
 * Turns fixture XML into a UnitTable: load reads the bytes and hands them to parse, which walks
 * the root's children and lets readVariable and readStep build one value per element. checkWizard
 * runs last, over the finished table, so a step may name steps and variables that stand further
 * down in the file. Faults found on the way go through fail, which throws, so a caller gets a
 * complete table or an exception and never a half-filled one. splitSuffix gives variables one key
 * whatever aspect their path was written with, and UnitTable::find relies on the same split.
 */
#include "tools/fakeunit/UnitTable.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fakeunit {

namespace {

// Being noreturn lets flag and similar callers end in a call to this without a return value. The
// message starts with the source's name, as in "unit.xml: cannot be opened".
[[noreturn]] void fail(std::string const& name, std::string const& why) {
    throw std::runtime_error(name + ": " + why);
}

// The fallback stands in for an absent attribute only; one written as "" yields the empty string,
// so exit="" overrides a default of "No".
std::string attribute(TiXmlElement const& element, char const* key, std::string const& fallback) {
    char const* value = element.Attribute(key);
    return value ? value : fallback;
}

// The whole value has to be a number: "12ms" fails at the 'm', and "" fails because strtod
// consumes nothing. strtod also reads "nan", which is why the range checks on the results are
// written as negated comparisons.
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

// The order matters: the path comes first because later messages quote it, and choices, format and
// range must be in the variable before setUnits or apply derives a value from them.
UnitVariable readVariable(TiXmlElement const& element, std::string const& name) {
    UnitVariable v;
    v.path = splitSuffix(attribute(element, "path", "")).first;
    // The C++ literal is two backslashes, so the shortest path accepted is those two and one more
    // character.
    if (v.path.size() < 3 || v.path.compare(0, 2, "\\\\") != 0)
        fail(name, "sv without a path \"" + v.path + "\"");
    std::string type = attribute(element, "type", "number");
    if (type != "number" && type != "string") fail(name, "sv " + v.path + " has an unknown type");
    v.isString = type == "string";
    v.enabled = flag(element, "enabled", true, name);
    v.exists = flag(element, "exists", true, name);
    v.step = attribute(element, "step", v.step);
    v.format = attribute(element, "format", v.format);
    // Checked for every variable, before setUnits can pass the format to snprintf with a single
    // double; another conversion there would read an argument that was never passed.
    if (!isNumberFormat(v.format)) fail(name, "sv " + v.path + " has an unusable format");
    for (TiXmlElement const* choice = element.FirstChildElement("choice"); choice;
         choice = choice->NextSiblingElement("choice")) {
        // GetText returns null for an empty element. It is kept as "" and not skipped, since the
        // position of a choice is its units value and skipping would shift the later ones.
        v.choices.push_back(choice->GetText() ? choice->GetText() : "");
    }
    for (TiXmlElement const* move = element.FirstChildElement("move"); move;
         move = move->NextSiblingElement("move")) {
        v.movingTexts.push_back(move->GetText() ? move->GetText() : "");
    }
    bool ranged = element.Attribute("min") || element.Attribute("max");
    if (element.Attribute("law")) {
        if (v.isString) fail(name, "sv " + v.path + " is a string and cannot follow a law");
        // A law gets no default range, unlike the linear case below, where a missing bound becomes
        // 0 or 100.
        if (!element.Attribute("min") || !element.Attribute("max"))
            fail(name, "sv " + v.path + " needs min and max with its law");
        try {
            v.law = UnitLaw(attribute(element, "law", ""), number(element, "min", 0.0, name),
                            number(element, "max", 0.0, name));
        } catch (std::runtime_error const& e) {
            // The law's constructor knows nothing of the fixture, so its error is thrown again
            // with the source and the variable's path in front.
            fail(name, "sv " + v.path + ": " + e.what());
        }
    } else if (ranged) {
        // Set before the first setUnits call, which chooses the linear conversion by this flag.
        v.linked = true;
        v.min = number(element, "min", 0.0, name);
        v.max = number(element, "max", 100.0, name);
        // Equal bounds are refused too, since setUnits divides by max - min; the negated form also
        // catches a NaN bound.
        if (!(v.min < v.max)) fail(name, "sv " + v.path + " needs min below max");
        v.delay = flag(element, "delay", false, name);
    }
    // The mere presence of the attribute counts, so even delay="false" is refused on a law or an
    // unranged variable.
    if (element.Attribute("delay") && !v.linked)
        fail(name, "sv " + v.path + " can only be a delay with min and max and no law");
    if (v.law || v.linked) {
        if (element.Attribute("units") || !element.Attribute("text")) {
            v.setUnits(number(element, "units", v.law ? v.law->min() : v.min, name));
        } else {
            // For a linear variable the 0.0 first fills all aspects, clamped into the range, and
            // the text is applied over them. With -80 to 10 and "%.1f dB", the text "-3" goes from
            // 0 to units -3, percent 85.56 and text "-3.0 dB". A text without a leading number
            // replaces the text alone and leaves the units at the clamped 0.
            v.setUnits(v.law ? v.law->unitsOfText(attribute(element, "text", "")) : 0.0);
            if (!v.law) v.apply("", {attribute(element, "text", "")});
        }
        v.moving = flag(element, "moving", false, name);
        // Each level starts at its own point of the wave.
        for (char c : v.path) v.phase += static_cast<unsigned char>(c) * 0.37;
    } else {
        if (element.Attribute("moving"))
            fail(name, "sv " + v.path + " can only move with a law or min and max");
        v.text = attribute(element, "text", "");
        v.units = number(element, "units", 0.0, name);
        v.percent = number(element, "percent", 0.0, name);
        // Must follow the line that reads the text, because a string variable without a raw
        // attribute takes its text as raw.
        v.raw = attribute(element, "raw", v.isString ? v.text : "0");
        // A choice variable starts in step with its text (or its units when the text is none).
        if (!v.isString && !v.choices.empty())
            v.apply("", {element.Attribute("text") ? v.text : formatNumber(v.units)});
    }
    return v;
}

WizardStep readStep(TiXmlElement const& element, std::string const& name) {
    WizardStep step;
    step.name = attribute(element, "name", "");
    if (step.name.empty()) fail(name, "wizard step without a name");
    step.next = attribute(element, "next", "");
    step.previous = attribute(element, "previous", "");
    step.cancel = attribute(element, "cancel", "");
    step.exit = attribute(element, "exit", step.exit);
    step.wait = number(element, "wait", -1.0, name);
    // Tested only when the attribute is present, because the default of -1 means that the step
    // waits for the client.
    if (element.Attribute("wait") && !(step.wait >= 0.0))
        fail(name, "wizard step " + step.name + " has a negative wait");
    // Collects the <set> children of a <when>. It captures the step by reference for its messages,
    // so the name has to be read before it is called. A <set> without a value is kept as a write
    // of "".
    auto sets = [&](TiXmlElement const& parent, std::vector<std::pair<std::string, std::string>>& into) {
        for (TiXmlElement const* set = parent.FirstChildElement(); set; set = set->NextSiblingElement()) {
            if (std::string(set->Value()) != "set" || !set->Attribute("path"))
                fail(name, "wizard step " + step.name + " holds something other than <set path=...>");
            into.push_back({splitSuffix(set->Attribute("path")).first, attribute(*set, "value", "")});
        }
    };
    for (TiXmlElement const* child = element.FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const std::string kind = child->Value();
        if (kind == "when") {
            WizardStep::When when;
            when.path = splitSuffix(attribute(*child, "path", "")).first;
            when.value = attribute(*child, "value", "");
            when.next = attribute(*child, "next", "");
            when.previous = attribute(*child, "previous", "");
            when.exit = attribute(*child, "exit", "");
            if (when.path.empty()) fail(name, "wizard step " + step.name + " has a <when> without a path");
            // Fills the sets before the push_back below, which stores a copy.
            sets(*child, when.sets);
            step.whens.push_back(when);
        } else if (kind == "needs") {
            WizardStep::Needs needs;
            needs.choice = splitSuffix(attribute(*child, "choice", "")).first;
            needs.folder = attribute(*child, "folder", "");
            needs.missing = attribute(*child, "missing", "");
            needs.error = attribute(*child, "error", "");
            needs.path = splitSuffix(attribute(*child, "path", "")).first;
            needs.value = attribute(*child, "value", "");
            // The path is optional and not tested here; an empty one makes the need unconditional.
            if (needs.choice.empty() || needs.folder.empty() || needs.error.empty())
                fail(name, "wizard step " + step.name + " has a <needs> without choice, folder or error");
            step.needs.push_back(needs);
        } else if (kind == "fault" && child->Attribute("step")) {
            // A <fault> without a step attribute does not get here; it falls through to the error
            // at the end of the chain.
            step.faults.push_back(child->Attribute("step"));
        } else if (kind == "set" && child->Attribute("path")) {
            step.entry.push_back(
                {splitSuffix(child->Attribute("path")).first, attribute(*child, "value", "")});
        } else {
            fail(name, "wizard step " + step.name +
                           " holds something other than <set>, <when>, <needs> or <fault step=...>");
        }
    }
    return step;
}

/// Every wizard target names a step or "Inactive", and every entry value names a variable.
void checkWizard(UnitTable& table, std::string const& name) {
    // Named, not a structured binding: the lambdas below capture the name.
    for (auto const& entry : table.wizardSteps) {
        std::string const& stepName = entry.first;
        WizardStep const& step = entry.second;
        // Empty targets are skipped, and "Inactive" is accepted though no step has to bear that
        // name, as it ends the wizard.
        for (std::string const* target : {&step.next, &step.previous, &step.cancel}) {
            if (!target->empty() && *target != "Inactive" && !table.wizardSteps.count(*target))
                fail(name, "wizard step " + stepName + " goes to the unknown step " + *target);
        }
        // An empty path passes because the condition of a <needs> may be left out; an empty path
        // of a <when> was already refused by readStep.
        auto known = [&](std::string const& path) {
            if (!path.empty() && !table.find(path))
                fail(name, "wizard step " + stepName + " reads or sets the unknown " + path);
        };
        auto target = [&](std::string const& step) {
            if (!step.empty() && step != "Inactive" && !table.wizardSteps.count(step))
                fail(name, "wizard step " + stepName + " goes to the unknown step " + step);
        };
        for (auto const& [path, value] : step.entry) known(path);
        for (WizardStep::When const& when : step.whens) {
            known(when.path);
            target(when.next);
            target(when.previous);
            for (auto const& [path, value] : when.sets) known(path);
        }
        for (std::string const& fault : step.faults) target(fault);
        for (WizardStep::Needs const& needs : step.needs) {
            known(needs.choice);
            known(needs.path);
            target(needs.error);
        }
    }
}

}  // namespace

bool isNumberFormat(std::string const& format) {
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        ++i;
        // "%%" prints a percent sign and takes no argument, so it is not counted: "%.0f%%" passes.
        if (i < format.size() && format[i] == '%') continue;
        while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        }
        // The letter must follow at once, so "%d", "%*f" (which takes an extra int argument) and a
        // '%' at the very end are all refused.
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
    // An empty file arrives here as empty text and ends in an error from parse, not in an empty
    // table.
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
    table.rebootPauseSeconds = number(*root, "reboot-pause", table.rebootPauseSeconds, name);
    if (!(table.rebootPauseSeconds >= 0.0)) fail(name, "reboot-pause must not be negative");
    for (TiXmlElement const* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        std::string kind = e->Value();
        if (kind == "sv") {
            // A later <sv> with the same path replaces the earlier one as a whole.
            table.add(readVariable(*e, name));
        } else if (kind == "attribute") {
            std::string path = attribute(*e, "path", "");
            if (path.empty()) fail(name, "attribute without a path");
            // Attribute paths are stored exactly as written, without the suffix split that
            // variables go through, so a lookup must use the same spelling.
            table.attributes[path] = attribute(*e, "value", "");
        } else if (kind == "wizard") {
            for (TiXmlElement const* step = e->FirstChildElement(); step; step = step->NextSiblingElement()) {
                if (std::string(step->Value()) != "step")
                    fail(name, "the wizard holds something other than <step>");
                WizardStep read = readStep(*step, name);
                table.wizardSteps[read.name] = read;
            }
        } else {
            fail(name, "unknown element <" + kind + ">");
        }
    }
    // Has to stay behind the loop: checked any earlier, a step that names a later one would be
    // refused.
    checkWizard(table, name);
    return table;
}

// Tries the path as given first, then without its suffix. The pointer leads into the map and stays
// valid while other variables are added; replacing the same variable changes the object it points
// to.
UnitVariable* UnitTable::find(std::string const& path) {
    auto it = variables.find(path);
    if (it == variables.end()) it = variables.find(splitSuffix(path).first);
    return it == variables.end() ? nullptr : &it->second;
}

void UnitTable::add(UnitVariable const& variable) {
    UnitVariable& stored = variables[splitSuffix(variable.path).first] = variable;
    // Keeps the stored path equal to its key when a caller passes a variable whose path still has
    // a suffix.
    stored.path = splitSuffix(variable.path).first;
}

std::pair<std::string, std::string> splitSuffix(std::string const& path) {
    // Longer ones first, so that "\Enabled" wins over "\EN".
    static char const* const suffixes[] = {"\\Enabled", "\\step", "\\EN", "\\$", "\\f", "\\%", "\\r", "\\*"};
    for (char const* suffix : suffixes) {
        size_t n = std::strlen(suffix);
        // The strict size test leaves a path that consists of a suffix alone unsplit, so the first
        // part is never empty when something is split off. The comparison is case-sensitive and
        // one suffix at most is dropped: "\\Preset\Eq\SV\Frequency\%" gives
        // "\\Preset\Eq\SV\Frequency" and "\%". A variable whose last name is just "f" or "r" would
        // lose it.
        if (path.size() > n && path.compare(path.size() - n, n, suffix) == 0) {
            return {path.substr(0, path.size() - n), suffix};
        }
    }
    return {path, ""};
}

}  // namespace fakeunit
