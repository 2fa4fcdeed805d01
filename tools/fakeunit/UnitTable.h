// UnitTable: everything the fake unit serves: its state variables by path, its attributes by path
// (class name, instance name, software version and any other), the credentials it accepts, the
// steps of its wizard and how long it stays away when it reboots.
//
// A plain value, loaded from a fixture file (see `load`) or built by a test. Not locked itself.
//
// Fixture syntax (XML):
//   <unit user="administrator" password="..." reboot-pause="2">
//     <attribute path="\\Node\AT\Class_Name" value="kovOrbitlineRZ4"/>
//
//     <sv path="\\Preset\Eq\SV\Frequency" law="FloatFrequency" min="20" max="20000" units="1000"/>
//         A law: any registered law of the project's own registry (ControlLawFactory), e.g.
//         "FloatFrequency", "LinearFloatFrequency", "LinearGain", "LineardBu", "Time",
//         "LinearPercent", "OnOff", "FLOAT32", "UBYTE"; min and max are the variable's range in
//         units. Every write (text, units, percent, raw, all) goes through the law; the text is
//         the law's own ("632.5Hz", "On"). Start value: units, else text, else min.
//     <sv path="\\Preset\Input\SV\Gain" min="-80" max="10" format="%.1f dB" units="-3"/>
//         Linear (no law): min..max, text through the printf format (one floating conversion).
//     <sv path="\\Preset\Delay\SV\Amount" min="0" max="100" delay="true" units="10"/>
//         A linear delay in ms: its text is "ms/ft/m" ("10.00/11.25/3.43"), and a text written
//         as "20ms", "5ft" or "2m" sets the time.
//     <sv path="..." text="Off"><choice>Off</choice><choice>On</choice></sv>
//         Choices (no law, no range): units, percent and raw are the index of the text, in step.
//         A law with <choice> children lists those for "lc", else its own enumeration texts.
//     <sv path="\\Node\Wizard\SV\Name" type="string" text="Main"/>
//         Text only: every aspect answers with the text.
//     <sv path="..." text="x" units="1" percent="50" raw="1" step="1" enabled="false" exists="true"/>
//         Plain: every aspect stores what it is sent.
//     <sv path="\\Preset\Meters\SV\Level" law="LinearGain" min="-40" max="0" moving="true"/>
//         A moving level (law or linear): steps along a slow wave at every read and, while
//         subscribed, about ten times a second.
//     <sv path="\\Preset\RTA\SV\Band1" type="string" text="-60"><move>-52</move><move>-47</move></sv>
//         Moving texts: the variable steps through the <move> texts (round and round) likewise.
//
//     <wizard>
//       <step name="StartSetupWizard" next="StartInput" previous="Inactive" cancel="Inactive"
//             exit="No">
//         <set path="\\Node\SetupWizardCurrentChoices\SV\Input" value="Analog"/>
//       </step>
//     </wizard>
//         The unit's wizard (paths under \\Node\Wizard\SV\): a step name written to WizardState
//         enters that step, setting each <set> variable as a text write. WizardEvent "Next",
//         "Previous" or "Cancel" goes to the step's target (none: stays) and then reads "None"
//         again. A target "Inactive" ends the wizard: WizardExit takes the step's exit ("No" when
//         absent), then WizardState reads "Inactive". WizardRunAll only keeps what is written.
//       <step name="PromptUsingSubs" next="SelectSubSpeaker" ...>
//         <when path="\\Node\SetupWizardCurrentChoices\SV\UsingSubs" value="No" next="SelectHighAmplifier">
//           <set path="..." value="..."/>
//         </when>
//         <needs choice="\\Node\SetupWizardCurrentChoices\SV\MainSpeaker" folder="SpeakerTunings"
//                missing="The speaker file '{name}' of the main speakers is missing"
//                error="DisplayError"/>
//       </step>
//         How the unit follows the answers: on "Next" each <needs> (in order; with path and value,
//         only while that variable reads that text) looks for the file its choice names
//         (<Speaker Brand='B' Series='S' Model='M'/> names B_S_M_<version>.zmt) in the folder of
//         the unit's FTP server; the first missing one sets LastLoadStatus to its text, each
//         "{name}" in it replaced by the item's brand, series and model joined by spaces
//         ("Lanterne Arc C8"), and goes to its error step. Brand 'Custom' needs no file; a unit
//         without an FTP folder has none. Then every <when> whose variable reads its value applies
//         its <set>s, and the first of them with a next replaces the step's target (its exit="..."
//         the step's WizardExit when that next is "Inactive").
//         "Previous" goes back the way the wizard came (steps with a wait left out); from the step
//         a client started the wizard at it ends the wizard with WizardExit "No". Only when the
//         unit knows no way back (a table that starts inside its wizard) does it go to the step's
//         previous, or that of the first <when> that holds and has one. "Cancel" remembers the
//         step, so "Previous" from the cancel step returns to it.
//       <step name="SetupApply" next="SetupComplete" wait="1.5"/>
//         A page of the unit at work: it moves on by itself as on "Next" after the wait (seconds).
//       <step name="GetReference" next="GetReferenceAdjust">
//         <fault step="GetReferenceNoMic"/><fault step="GetReferenceClip"/>
//       </step>
//         A measurement: every other run of it (the second, the fourth, ...) stops at the next of
//         its faults, in turn, instead of moving on.
//   </unit>
// Paths may carry an aspect suffix ("\$", "\f", "\%", "\r", "\*", "\EN"); it is dropped.
// Presets work on the fixture's variables of \\Storage\Presets\SV: Recall n and Store n set
// CurrentPreset n and Changed "Unchanged"; a write under \\Preset sets Changed "Changed";
// ReloadPreset n reads the name in presets/Preset_n.preset of the unit's FTP folder (an option of
// the unit) into Name_n, and Store n writes that file with the name of Name_n. Feedback
// suppression (\\Preset\Zrn\SV): ClearLive "1" frees the bands whose FilterStatus is 1 (live),
// ClearAll "1" every band (Gain 0, FilterStatus 0), and either then reads "0" again. Writing
// "Yes" to \\Node\SV\Reboot drops every connection and refuses new ones for reboot-pause seconds
// (default 2).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/fakeunit/UnitVariable.h"

namespace fakeunit {

/// One step of the unit's wizard.
struct WizardStep {
    std::string name;
    std::string next;         ///< where "Next" goes; empty: stays
    std::string previous;     ///< where "Previous" goes
    std::string cancel;       ///< where "Cancel" goes
    std::string exit = "No";  ///< WizardExit when the wizard ends from this step
    /// Seconds after which the unit moves on by itself as on "Next" (a page that shows the unit at
    /// work); negative: it waits for the client.
    double wait = -1.0;
    /// Where a measurement may stop: every other run of it (the second, the fourth, ...) goes to
    /// the next of these, in turn, in place of moving on.
    std::vector<std::string> faults;
    /// Variables set (as text writes) on entering the step: path, text.
    std::vector<std::pair<std::string, std::string>> entry;

    /// A target and settings that hold while the variable at `path` reads `value`.
    struct When {
        std::string path;
        std::string value;
        std::string next;
        std::string previous;
        std::string exit;  ///< WizardExit when its next ends the wizard (empty: the step's)
        std::vector<std::pair<std::string, std::string>> sets;  ///< applied on leaving by "Next"
    };
    std::vector<When> whens;

    /// A file the chosen equipment needs before "Next" may go on.
    struct Needs {
        std::string choice;   ///< the variable holding the chosen item
        std::string folder;   ///< the folder of the unit's FTP server that holds such files
        std::string missing;  ///< LastLoadStatus when the file is not there; "{name}" names the item
        std::string error;    ///< the step that shows it
        std::string path;     ///< only while the variable at this path reads `value` (empty: always)
        std::string value;
    };
    std::vector<Needs> needs;
};

class UnitTable {
public:
    // --- Loading ---

    /// Reads an XML fixture (syntax above); throws std::runtime_error naming the file and the fault.
    static UnitTable load(std::string const& file);
    /// The same from XML text; `name` names the source in errors.
    static UnitTable parse(std::string const& xml, std::string const& name);

    // --- Contents ---

    std::string user = "administrator";
    std::string password = "quellbrightox";
    std::map<std::string, UnitVariable> variables;
    std::map<std::string, std::string> attributes;
    std::map<std::string, WizardStep> wizardSteps;
    /// How long a rebooting unit refuses connections.
    double rebootPauseSeconds = 2.0;

    // --- The wizard's own state (kept by the unit's behaviours) ---
    /// The steps the running wizard came by, oldest first, that "Previous" goes back through; the
    /// first is "Inactive" when the wizard was started by a client. Pages that show the unit at
    /// work (a wait) are left out: going back goes past them.
    std::vector<std::string> wizardPath;
    /// The step the behaviours last left the wizard at ("" before any).
    std::string wizardStep;
    /// How many times the unit has run each measurement (a step with faults), by step.
    std::map<std::string, long> measurements;

    /// The variable at a path (any aspect suffix dropped), or null.
    UnitVariable* find(std::string const& path);
    /// Adds or replaces a variable; an aspect suffix on its path is dropped.
    void add(UnitVariable const& variable);
};

/// Splits an aspect suffix ("\Enabled", "\step", "\EN", "\$", "\f", "\%", "\r", "\*") off a path:
/// the path without it, and the suffix ("" when there is none).
std::pair<std::string, std::string> splitSuffix(std::string const& path);

/// Whether `format` holds exactly one floating-point conversion (%f, %g or %e with flags, width and
/// precision) and no other conversion, so that it is safe to print one double with.
bool isNumberFormat(std::string const& format);

}  // namespace fakeunit
