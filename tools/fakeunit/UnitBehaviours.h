// UnitBehaviours: what a unit does of its own accord after a console client writes a state variable:
// presets (Recall, Store, ReloadPreset, the Changed mark), the wizard's steps and events (following
// the answers given and checking the chosen equipment's files in the FTP folder), clearing
// the feedback suppressor's notches, and the reboot request. Each is a small hook on the written path;
// anything else a write sets off nothing.
//
// Runs on the fake unit's thread under its lock, on its table; it reports what it changed so that
// the unit can send the "set" lines, in order.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/fakeunit/UnitTable.h"

namespace fakeunit {

/// Reads the preset name stored inside a preset file; throws when the file cannot be read.
using PresetNameReader = std::function<std::string(std::string const& file)>;
/// Writes a fresh preset file holding `name`; throws when the file cannot be written.
using PresetWriter = std::function<void(std::string const& file, std::string const& name)>;

class UnitBehaviours {
public:
    /// Where the unit's FTP server keeps its folders ("presets" for the slots, "SpeakerTunings" and
    /// "AmplifierData" for the equipment files); empty: no folder, so ReloadPreset changes nothing
    /// and no equipment file is found.
    std::string ftpRoot;
    /// How ReloadPreset reads a slot's name; empty: ReloadPreset changes nothing.
    PresetNameReader presetNameReader;
    /// How Store writes the slot's file into the FTP folder; empty (or no folder): Store writes none.
    PresetWriter presetWriter;

    /// What a write set off.
    struct Effects {
        /// Suffix-free paths whose value changed, in the order the unit changed them.
        std::vector<std::string> changed;
        /// The unit was asked to restart.
        bool reboot = false;
    };

    /// Applies the hooks of a client's write of `path` (suffix-free) that has been stored already.
    Effects afterWrite(UnitTable& table, std::string const& path) const;
    /// The wizard's current step has waited its time: it moves on as on "Next". Nothing when the
    /// step has no wait.
    Effects afterWait(UnitTable& table) const;
    /// The current wizard step and how long (seconds) it waits before moving on by itself;
    /// negative when it waits for the client (or the wizard is not running).
    static std::pair<std::string, double> waitingStep(UnitTable& table);

    static constexpr char const* kPresets = "\\\\Storage\\Presets\\SV\\";
    static constexpr char const* kWizard = "\\\\Node\\Wizard\\SV\\";
    static constexpr char const* kReboot = "\\\\Node\\SV\\Reboot";
    static constexpr char const* kFeedback = "\\\\Preset\\Zrn\\SV\\";
    /// The suppressor's bands, and the FilterStatus of a notch it placed while the show ran.
    static constexpr int kFeedbackBands = 12;
    static constexpr double kLiveNotch = 1.0;

private:
    void presets(UnitTable& table, std::string const& name, UnitVariable const& written,
                 Effects& effects) const;
    void wizard(UnitTable& table, std::string const& name, UnitVariable const& written,
                Effects& effects) const;
    void feedback(UnitTable& table, std::string const& name, UnitVariable const& written,
                  Effects& effects) const;
    /// Where "Next" leads from a step: its error step when a file its choices need is missing,
    /// a fault when the measurement fails, else the target of the answers given; applies the
    /// answers' settings. `exit` is the WizardExit should that target end the wizard.
    std::string nextStep(UnitTable& table, WizardStep const& from, std::string& exit,
                         Effects& effects) const;
    /// Goes from `from` to `target` ("Inactive" ends the wizard with `exit`); empty stays.
    void moveTo(UnitTable& table, std::string const& target, std::string const& exit,
                Effects& effects) const;
    /// Whether the FTP folder's `folder` holds the data file of an equipment item.
    bool hasFileFor(std::string const& item, std::string const& folder) const;
    /// The slot's file in the FTP folder.
    std::string presetFile(int slot) const;
};

}  // namespace fakeunit
