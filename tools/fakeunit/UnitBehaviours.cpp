#include "tools/fakeunit/UnitBehaviours.h"

#include <cmath>
#include <exception>
#include <filesystem>

namespace fakeunit {

namespace {

bool pathStartsWith(std::string const& text, std::string const& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

/// Sets a variable as a text write would, when the fixture serves it; records a change.
void setVariableText(UnitTable& table, std::string const& path, std::string const& text,
                     UnitBehaviours::Effects& effects) {
    UnitVariable* v = table.find(path);
    if (!v) return;
    v->apply("", {text});
    effects.changed.push_back(v->path);
}

/// The slot number a write carried: its units, or the number in its text for a string variable.
int presetSlotWritten(UnitVariable const& v) {
    double n = v.isString ? std::atof(v.text.c_str()) : v.units;
    return static_cast<int>(std::lround(n));
}

/// Whether the variable at `path` reads `value`; an empty path always holds.
bool variableReads(UnitTable& table, std::string const& path, std::string const& value) {
    if (path.empty()) return true;
    UnitVariable* v = table.find(path);
    return v && v->text == value;
}

/// The value of attribute `key` of an equipment item such as <Speaker Brand='B' Model='M'/>.
std::string equipmentItemAttribute(std::string const& item, std::string const& key) {
    for (char quote : {'\'', '"'}) {
        const std::string start = " " + key + "=" + quote;
        const size_t at = item.find(start);
        if (at == std::string::npos) continue;
        const size_t from = at + start.size();
        const size_t to = item.find(quote, from);
        if (to != std::string::npos) return item.substr(from, to - from);
    }
    return {};
}

/// A missing file's load status: the pattern with each "{name}" replaced by the item's brand, series
/// and model (those it has, joined by spaces), as the unit names the file it lacks.
std::string missingFileStatus(std::string const& pattern, std::string const& item) {
    std::string name;
    for (char const* key : {"Brand", "Series", "Model"}) {
        const std::string part = equipmentItemAttribute(item, key);
        if (part.empty()) continue;
        name += (name.empty() ? "" : " ") + part;
    }
    static const std::string placeholder = "{name}";
    std::string status = pattern;
    for (size_t at = status.find(placeholder); at != std::string::npos;
         at = status.find(placeholder, at + name.size())) {
        status.replace(at, placeholder.size(), name);
    }
    return status;
}

}  // namespace

UnitBehaviours::Effects UnitBehaviours::afterWrite(UnitTable& table, std::string const& path) const {
    Effects effects;
    UnitVariable* written = table.find(path);
    if (!written) return effects;
    // The hooks change other variables of the table; work from a copy of the written one.
    UnitVariable const value = *written;
    if (pathStartsWith(path, kPresets)) {
        presets(table, path.substr(std::string(kPresets).size()), value, effects);
    } else if (pathStartsWith(path, kFeedback) && (path == std::string(kFeedback) + "ClearLive" ||
                                                   path == std::string(kFeedback) + "ClearAll")) {
        feedback(table, path.substr(std::string(kFeedback).size()), value, effects);
    } else if (pathStartsWith(path, "\\\\Preset\\")) {
        UnitVariable* changed = table.find(std::string(kPresets) + "Changed");
        if (changed && changed->text != "Changed") setVariableText(table, changed->path, "Changed", effects);
    } else if (pathStartsWith(path, kWizard)) {
        wizard(table, path.substr(std::string(kWizard).size()), value, effects);
    } else if (path == kReboot && value.text == "Yes") {
        effects.reboot = true;
    }
    return effects;
}

void UnitBehaviours::presets(UnitTable& table, std::string const& name, UnitVariable const& written,
                             Effects& effects) const {
    std::string const base = kPresets;
    if (name == "Recall" || name == "Store") {
        // The unit now holds slot n as its current preset, and holds it unchanged.
        if (UnitVariable* current = table.find(base + "CurrentPreset")) {
            current->apply("\\f", {std::to_string(presetSlotWritten(written))});
            effects.changed.push_back(current->path);
        }
        setVariableText(table, base + "Changed", "Unchanged", effects);
        if (name == "Store" && !ftpRoot.empty() && presetWriter) {
            // The stored slot is a file on the unit from now on, as the FTP server serves it.
            int slot = presetSlotWritten(written);
            UnitVariable* slotName = table.find(base + "Name_" + std::to_string(slot));
            std::error_code ec;
            std::filesystem::create_directories(ftpRoot + "/presets", ec);
            try {
                presetWriter(presetFile(slot), slotName ? slotName->text : std::string());
            } catch (std::exception const&) {
                // A folder that cannot be written leaves the slot without a file, as before.
            }
        }
    } else if (name == "ReloadPreset") {
        if (ftpRoot.empty() || !presetNameReader) return;
        int slot = presetSlotWritten(written);
        std::string file = presetFile(slot);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) return;
        std::string presetName;
        try {
            presetName = presetNameReader(file);
        } catch (std::exception const&) {
            return;  // an unreadable file leaves the slot's name as it was
        }
        std::string namePath = base + "Name_" + std::to_string(slot);
        if (!table.find(namePath)) {
            UnitVariable slotName;
            slotName.path = namePath;
            slotName.isString = true;
            table.add(slotName);
        }
        setVariableText(table, namePath, presetName, effects);
    }
}

std::string UnitBehaviours::presetFile(int slot) const {
    return ftpRoot + "/presets/Preset_" + std::to_string(slot) + ".preset";
}

void UnitBehaviours::feedback(UnitTable& table, std::string const& name, UnitVariable const& written,
                              Effects& effects) const {
    if (presetSlotWritten(written) != 1) return;
    std::string const base = kFeedback;
    bool const all = name == "ClearAll";
    for (int band = 1; band <= kFeedbackBands; ++band) {
        std::string const prefix = base + "Band_" + std::to_string(band) + "_";
        UnitVariable* status = table.find(prefix + "FilterStatus");
        if (!status || status->units == 0.0 || (!all && status->units != kLiveNotch)) continue;
        if (UnitVariable* gain = table.find(prefix + "Gain")) {
            gain->setUnits(0.0);
            effects.changed.push_back(gain->path);
        }
        status->setUnits(0.0);
        effects.changed.push_back(status->path);
    }
    // Done: the command reads "0" again, so the next press is a change the unit hears.
    setVariableText(table, base + name, "0", effects);
}

void UnitBehaviours::wizard(UnitTable& table, std::string const& name, UnitVariable const& written,
                            Effects& effects) const {
    std::string const base = kWizard;
    auto const known = [&](std::string const& step) { return table.wizardSteps.count(step) > 0; };
    if (name == "WizardState") {
        // A client that starts a wizard starts its way back afresh; one that jumps within it (a
        // page's own next step) goes on from where the unit was.
        std::string const& from = table.wizardStep;
        if (from.empty() || from == "Inactive" || !known(from)) {
            table.wizardPath = {"Inactive"};
        } else if (from != written.text && table.wizardSteps.at(from).wait < 0.0) {
            table.wizardPath.push_back(from);
        }
        table.wizardStep = written.text;
        if (written.text == "Inactive") table.wizardPath.clear();
        auto step = table.wizardSteps.find(written.text);
        if (step != table.wizardSteps.end())
            for (auto const& [path, text] : step->second.entry) setVariableText(table, path, text, effects);
        return;
    }
    if (name != "WizardEvent") return;
    std::string const& event = written.text;
    if (event != "Next" && event != "Previous" && event != "Cancel") return;
    UnitVariable* state = table.find(base + "WizardState");
    auto step = state ? table.wizardSteps.find(state->text) : table.wizardSteps.end();
    if (step != table.wizardSteps.end()) {
        WizardStep const& from = step->second;
        // The unit may have been moved from outside its behaviours: its step is what it reads.
        if (table.wizardStep != from.name) {
            table.wizardStep = from.name;
            table.wizardPath.clear();
        }
        std::string exit = from.exit;
        std::string target;
        if (event == "Next") {
            target = nextStep(table, from, exit, effects);
            if (!target.empty() && from.wait < 0.0) table.wizardPath.push_back(from.name);
        } else if (event == "Cancel") {
            target = from.cancel;
            if (!target.empty()) table.wizardPath.push_back(from.name);
        } else if (!table.wizardPath.empty()) {
            target = table.wizardPath.back();
            table.wizardPath.pop_back();
            exit = "No";
        } else {
            target = from.previous;
            for (WizardStep::When const& when : from.whens) {
                if (!when.previous.empty() && variableReads(table, when.path, when.value)) {
                    target = when.previous;
                    break;
                }
            }
        }
        moveTo(table, target, exit, effects);
    }
    // The unit has acted on the event.
    setVariableText(table, base + "WizardEvent", "None", effects);
}

UnitBehaviours::Effects UnitBehaviours::afterWait(UnitTable& table) const {
    Effects effects;
    UnitVariable* state = table.find(std::string(kWizard) + "WizardState");
    auto step = state ? table.wizardSteps.find(state->text) : table.wizardSteps.end();
    if (step == table.wizardSteps.end() || step->second.wait < 0.0) return effects;
    WizardStep const& from = step->second;
    if (table.wizardStep != from.name) {
        table.wizardStep = from.name;
        table.wizardPath.clear();
    }
    std::string exit = from.exit;
    moveTo(table, nextStep(table, from, exit, effects), exit, effects);
    return effects;
}

std::pair<std::string, double> UnitBehaviours::waitingStep(UnitTable& table) {
    UnitVariable* state = table.find(std::string(kWizard) + "WizardState");
    if (!state) return {"", -1.0};
    auto step = table.wizardSteps.find(state->text);
    return {state->text, step == table.wizardSteps.end() ? -1.0 : step->second.wait};
}

void UnitBehaviours::moveTo(UnitTable& table, std::string const& target, std::string const& exit,
                            Effects& effects) const {
    std::string const base = kWizard;
    if (target == "Inactive") {
        setVariableText(table, base + "WizardExit", exit, effects);
        setVariableText(table, base + "WizardState", "Inactive", effects);
        table.wizardPath.clear();
        table.wizardStep = "Inactive";
    } else if (!target.empty()) {
        setVariableText(table, base + "WizardState", target, effects);
        table.wizardStep = target;
        auto step = table.wizardSteps.find(target);
        if (step != table.wizardSteps.end())
            for (auto const& [path, text] : step->second.entry) setVariableText(table, path, text, effects);
    }
}

std::string UnitBehaviours::nextStep(UnitTable& table, WizardStep const& from, std::string& exit,
                                     Effects& effects) const {
    for (WizardStep::Needs const& needs : from.needs) {
        if (!variableReads(table, needs.path, needs.value)) continue;
        UnitVariable* choice = table.find(needs.choice);
        if (!choice || hasFileFor(choice->text, needs.folder)) continue;
        setVariableText(table, std::string(kWizard) + "LastLoadStatus",
                        missingFileStatus(needs.missing, choice->text), effects);
        return needs.error;
    }
    if (!from.faults.empty()) {
        // Every other run of a measurement fails, each time with its next fault.
        const long run = table.measurements[from.name]++;
        if (run % 2 == 1) return from.faults[static_cast<size_t>(run / 2) % from.faults.size()];
    }
    std::string target = from.next;
    bool chosen = false;
    for (WizardStep::When const& when : from.whens) {
        if (!variableReads(table, when.path, when.value)) continue;
        for (auto const& [path, text] : when.sets) setVariableText(table, path, text, effects);
        if (!chosen && !when.next.empty()) {
            target = when.next;
            if (!when.exit.empty()) exit = when.exit;
            chosen = true;
        }
    }
    return target;
}

bool UnitBehaviours::hasFileFor(std::string const& item, std::string const& folder) const {
    const std::string brand = equipmentItemAttribute(item, "Brand");
    if (brand == "Custom") return true;
    if (ftpRoot.empty() || brand.empty()) return false;
    // A data file is named Brand_Series_Model_ followed by its version.
    const std::string prefix = brand + "_" + equipmentItemAttribute(item, "Series") + "_" +
                               equipmentItemAttribute(item, "Model") + "_";
    std::error_code ec;
    for (auto const& entry : std::filesystem::directory_iterator(ftpRoot + "/" + folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && entry.path().extension() == ".zmt") return true;
    }
    return false;
}

}  // namespace fakeunit
