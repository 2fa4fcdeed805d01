// The demonstration unit's wizards follow the answers its pages give: each question page of the
// shipped panel files is answered with its own settings (the first answer unless a case picks
// another), each equipment page keeps the unit's pick unless a case picks another, and Next is
// pressed until the wizard ends. The set-up completes with the files of the demonstration folders
// and stops on the error page only for a choice whose file the unit lacks. Back goes the way the
// user came, a part started from the set-up menu ends there, the pages of the unit at work move on
// by themselves, and every step of the unit's wizard is reached by some path from the menus.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tools/demofiles/DemoFolders.h"
#include "tools/fakeunit/UnitBehaviours.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using fakeunit::UnitBehaviours;
using fakeunit::UnitTable;

const std::string kWizard = UnitBehaviours::kWizard;
const std::string kChoices = "\\\\Node\\SetupWizardCurrentChoices\\SV\\";

std::string speaker(std::string const& brand, std::string const& series, std::string const& model) {
    return "<Speaker Brand='" + brand + "' Series='" + series + "' Model='" + model + "'/>";
}

/// A page's answers as its panel file gives them: state-variable path and value, by choice number.
std::vector<std::pair<std::string, std::string>> pageAnswers(std::string const& step) {
    std::vector<std::pair<std::string, std::string>> answers;
    for (char const* folder : {"EQ", "Setup", "ZRN"}) {
        const std::string file =
            std::string(RZ4_SOURCE_DIR "/assets/data/PanelXML/tablet/Wizard/") + folder + "/" + step + ".xml";
        if (!std::filesystem::exists(file)) continue;
        TiXmlDocument document(file.c_str());
        EXPECT_TRUE(document.LoadFile()) << file;
        TiXmlElement const* settings = document.FirstChildElement("Settings");
        for (int n = 1; settings && n <= 4; ++n) {
            char const* key = settings->Attribute(("choice" + std::to_string(n) + "sv").c_str());
            char const* value = settings->Attribute(("choice" + std::to_string(n) + "value").c_str());
            if (!key || !value) break;
            std::string path = key;  // "VD;object;name"
            const size_t a = path.find(';'), b = path.find(';', a + 1);
            answers.push_back({"\\\\" + path.substr(0, a) + "\\" + path.substr(a + 1, b - a - 1) + "\\SV\\" +
                                   path.substr(b + 1),
                               value});
        }
    }
    return answers;
}

/// The demonstration unit driven as the wizard pages drive it, without a connection.
class DemoWizard {
public:
    explicit DemoWizard(std::string const& ftpRoot)
        : table(UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml")) {
        behaviours.ftpRoot = ftpRoot;
    }

    void write(std::string const& path, std::string const& text) {
        ASSERT_NE(table.find(path), nullptr) << path;
        table.find(path)->apply("", {text});
        behaviours.afterWrite(table, path);
    }
    std::string read(std::string const& path) { return table.find(path)->text; }
    std::string step() { return read(kWizard + "WizardState"); }

    /// From `start` to the end of the wizard, with the unit holding `picks` (path: value) first:
    /// every question answered with its pick, else its page's first answer, then Next; equipment
    /// pages keep what the unit holds. Returns the steps shown, the last one before the end too.
    std::vector<std::string> walk(std::string const& start, std::map<std::string, std::string> const& picks,
                                  std::string const& runAll = "Setup") {
        for (auto const& [path, value] : picks) write(path, value);
        std::vector<std::string> shown;
        write(kWizard + "WizardRunAll", runAll);
        write(kWizard + "WizardState", start);
        while (step() != "Inactive" && shown.size() < 200) {
            shown.push_back(step());
            const auto answers = pageAnswers(step());
            if (!answers.empty()) {
                // A question page: its answer, then Next, as a Choice button does.
                auto pick = picks.find(answers.front().first);
                const std::string value = pick != picks.end() ? pick->second : answers.front().second;
                EXPECT_TRUE(std::any_of(answers.begin(), answers.end(),
                                        [&](auto const& a) { return a.second == value; }))
                    << step() << " offers no answer " << value;
                write(answers.front().first, value);
            }
            if (waits()) {
                wait();  // a page of the unit at work moves on by itself
            } else {
                write(kWizard + "WizardEvent", "Next");
            }
        }
        return shown;
    }
    /// Whether the current step moves on by itself.
    bool waits() { return UnitBehaviours::waitingStep(table).second >= 0.0; }
    /// The current step's wait runs out.
    void wait() { behaviours.afterWait(table); }

    UnitTable table;
    UnitBehaviours behaviours;
};

bool has(std::vector<std::string> const& steps, std::string const& step) {
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

class DemoUnitWizard : public ::testing::Test {
protected:
    void SetUp() override { demofiles::writeDemoFolders(RZ4_FIXTURES_DIR "/demo", folders.path()); }
    std::string ftp() const { return folders.file("ftp"); }
    testsupport::TempDir folders;
};

TEST_F(DemoUnitWizard, TheWholeSetUpWithTheUnitsPicksCompletesAndEndsHome) {
    DemoWizard unit(ftp());
    const std::vector<std::string> shown = unit.walk("StartSetupWizard", {});
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "SetupComplete") << testing::PrintToString(shown);
    EXPECT_FALSE(has(shown, "DisplayError"));
    for (char const* question : {"StartFromWhat", "SelectInput", "SelectGEQ", "SelectCompressor",
                                 "PromptUsingSubs", "SelectSubSpeaker", "SelectLowAmpBridgeMode"})
        EXPECT_TRUE(has(shown, question)) << question;
    EXPECT_EQ(unit.read(kWizard + "WizardExit"), "Yes");
    EXPECT_EQ(unit.read(kWizard + "LastLoadStatus"), "");
}

TEST_F(DemoUnitWizard, EachAnswerLeadsWhereItSays) {
    struct Case {
        const char* name;
        std::string start;
        std::map<std::string, std::string> picks;
        std::vector<std::string> shown;    ///< steps that must show
        std::vector<std::string> skipped;  ///< steps that must not
        const char* last;
    };
    const std::string measure = kWizard + "AutoEQChoice";
    const Case cases[] = {
        {"no subwoofers",
         "StartSetupWizard",
         {{kChoices + "UsingSubs", "No"}},
         {"PromptUsingSubs", "SelectHighAmplifier"},
         {"SelectSubSpeaker", "SelectSubSpeakerMode"},
         "SetupComplete"},
        {"from the current settings",
         "StartSetupWizard",
         {{kChoices + "StartFrom", "Current"}},
         {"ConfirmCurrentSettings"},
         {"ConfirmStartNew"},
         "SetupComplete"},
        {"measure at once",
         "StartAutoEQ",
         {{measure, "Measure Now"}},
         {"PromptAutoEQMeasurements", "AutoEQResult"},
         {"RunningLevelAssist", "GetReference"},
         "AutoEQComplete"},
        {"levels first",
         "StartAutoEQ",
         {},
         {"RunningLevelAssist", "LevelAssistComplete"},
         {},
         "AutoEQComplete"},
        {"feedback without the default filters",
         "StartZRN",
         {{kChoices + "ZRNDefaultFilters", "No"}},
         {"SetType"},
         {"SetFilters"},
         "ZRNComplete"},
        {"every wizard in turn",
         "StartSetupWizard",
         {},
         {"SetupComplete", "AutoEQResult", "ZRNResult"},
         {},
         "ZRNComplete"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        DemoWizard unit(ftp());
        const std::vector<std::string> shown =
            unit.walk(c.start, c.picks, std::string(c.name) == "every wizard in turn" ? "Wizards" : "Setup");
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), c.last) << testing::PrintToString(shown);
        for (std::string const& step : c.shown) EXPECT_TRUE(has(shown, step)) << step;
        for (std::string const& step : c.skipped) EXPECT_FALSE(has(shown, step)) << step;
    }

    // Going back from the first amplifier returns to the question the subwoofers were skipped by.
    DemoWizard unit(ftp());
    unit.write(kChoices + "UsingSubs", "No");
    unit.write(kWizard + "WizardState", "PromptUsingSubs");
    unit.write(kWizard + "WizardEvent", "Next");
    EXPECT_EQ(unit.step(), "SelectHighAmplifier");
    unit.write(kWizard + "WizardEvent", "Previous");
    EXPECT_EQ(unit.step(), "PromptUsingSubs");
}

TEST_F(DemoUnitWizard, ApplyingNeedsTheChosenFilesAndSwitchesTheAnsweredBlocks) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> picks;
        bool ftpFolder;
        const char* status;  ///< LastLoadStatus on the error page; null: completes
    };
    const Case cases[] = {
        {"a speaker only the store has",
         {{kChoices + "MainSpeaker", speaker("Lanterne", "Arc", "C8")}},
         true,
         "The speaker file 'Lanterne Arc C8' of the main speakers is missing"},
        {"a custom speaker needs no file",
         {{kChoices + "MainSpeaker", speaker("Custom", "Custom", "Custom")}},
         true,
         nullptr},
        {"a subwoofer without its file",
         {{kChoices + "SubSpeaker", speaker("Tavel", "Line", "L Sub 15")}},
         true,
         "The speaker file 'Tavel Line L Sub 15' of the subwoofers is missing"},
        {"the same with no subwoofers",
         {{kChoices + "UsingSubs", "No"}, {kChoices + "SubSpeaker", speaker("Tavel", "Line", "L Sub 15")}},
         true,
         nullptr},
        {"an amplifier only the store has",
         {{kChoices + "LowAmplifier", "<Amplifier Brand='Ferrow' Series='Stage' Model='S1200'/>"}},
         true,
         "The amplifier file 'Ferrow Stage S1200' of the low outputs is missing"},
        {"a unit without files",
         {},
         false,
         "The speaker file 'Lanterne Arc A12' of the main speakers is missing"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        DemoWizard unit(c.ftpFolder ? ftp() : "");
        const std::vector<std::string> shown = unit.walk("StartSetupWizard", c.picks);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), c.status ? "DisplayError" : "SetupComplete") << testing::PrintToString(shown);
        EXPECT_EQ(unit.read(kWizard + "LastLoadStatus"), c.status ? c.status : "");
        if (!c.status) continue;
        // Next on the error page ends the wizard, so that the set-up menu shows again.
        unit.write(kWizard + "WizardEvent", "Next");
        EXPECT_EQ(unit.step(), "Inactive");
        EXPECT_EQ(unit.read(kWizard + "WizardExit"), "No");
    }

    // The graphic EQ and the compressor are switched as answered, once the set-up is applied.
    struct Blocks {
        const char* geq;
        const char* compressor;
    };
    for (Blocks const& b : {Blocks{"No", "Yes"}, Blocks{"Yes", "No"}}) {
        DemoWizard unit(ftp());
        unit.write("\\\\Preset\\StereoGEQ\\SV\\GraphicEQ", "On");
        unit.write("\\\\Preset\\Compressor\\SV\\Compressor", "On");
        unit.walk("StartSetupWizard",
                  {{kChoices + "UsingGEQ", b.geq}, {kChoices + "UsingCompressor", b.compressor}});
        EXPECT_EQ(unit.read("\\\\Preset\\StereoGEQ\\SV\\GraphicEQ"),
                  std::string(b.geq) == "Yes" ? "On" : "Off");
        EXPECT_EQ(unit.read("\\\\Preset\\Compressor\\SV\\Compressor"),
                  std::string(b.compressor) == "Yes" ? "On" : "Off");
    }
}

TEST_F(DemoUnitWizard, BackGoesTheWayTheUserCameAndAPartFromTheMenuEndsAtTheMenu) {
    // Set-up menu, "Speakers and Amplifiers", then Back: the wizard ends (not at the compressor
    // question), so the application shows the set-up menu again.
    {
        DemoWizard unit(ftp());
        unit.write(kWizard + "WizardRunAll", "None");
        unit.write(kWizard + "WizardState", "StartSpeaker");
        unit.write(kWizard + "WizardEvent", "Next");
        EXPECT_EQ(unit.step(), "SelectMainSpeaker");
        unit.write(kWizard + "WizardEvent", "Previous");
        EXPECT_EQ(unit.step(), "StartSpeaker");
        unit.write(kWizard + "WizardEvent", "Previous");
        EXPECT_EQ(unit.step(), "Inactive");
        EXPECT_EQ(unit.read(kWizard + "WizardExit"), "No");
    }
    // One part from the set-up menu runs to its own end and stops there, not at the home screen.
    struct Part {
        const char* start;
        const char* last;
        const char* notShown;
    };
    for (Part const& part : {Part{"StartInput", "SelectInput", "StartGEQ"},
                             Part{"StartGEQ", "SelectGEQ", "StartCompressor"},
                             Part{"StartSpeaker", "SetupComplete", "DisplayError"}}) {
        SCOPED_TRACE(part.start);
        DemoWizard unit(ftp());
        const std::vector<std::string> shown = unit.walk(part.start, {}, "None");
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), part.last) << testing::PrintToString(shown);
        EXPECT_FALSE(has(shown, part.notShown));
        EXPECT_EQ(unit.read(kWizard + "WizardExit"), "No");
    }
    // Back from the page after a wait goes past it; back past a skipped page, to the question.
    {
        DemoWizard unit(ftp());
        unit.write(kWizard + "WizardRunAll", "None");
        unit.write(kWizard + "WizardState", "StartAutoEQ");
        unit.wait();
        EXPECT_EQ(unit.step(), "PromptAutoEQChoice");
        unit.write(kWizard + "WizardEvent", "Previous");
        EXPECT_EQ(unit.step(), "Inactive");
    }
    // Leaving the room measurement by Cancel: Back returns to the page it was left from.
    for (char const* left : {"AutoEQPlaceMic", "MicPosition1", "GetReferenceAdjust"}) {
        DemoWizard unit(ftp());
        unit.write(kWizard + "WizardRunAll", "None");
        unit.write(kWizard + "WizardState", "StartAutoEQ");
        for (int i = 0; i < 40 && unit.step() != left; ++i) {
            if (unit.waits()) {
                unit.wait();
            } else {
                if (unit.step() == "PromptAutoEQChoice")
                    unit.write(kWizard + "AutoEQChoice",
                               std::string(left) == "GetReferenceAdjust" ? "Check Levels" : "Measure Now");
                unit.write(kWizard + "WizardEvent", "Next");
            }
        }
        ASSERT_EQ(unit.step(), left);
        unit.write(kWizard + "WizardEvent", "Cancel");
        EXPECT_EQ(unit.step(), "ExitAutoEQ");
        unit.write(kWizard + "WizardEvent", "Previous");
        EXPECT_EQ(unit.step(), left);
        unit.write(kWizard + "WizardEvent", "Cancel");
        unit.write(kWizard + "WizardEvent", "Next");
        EXPECT_EQ(unit.step(), "Inactive");
    }
}

TEST_F(DemoUnitWizard, ThePagesOfTheUnitAtWorkMoveOnByThemselves) {
    DemoWizard unit(ftp());
    for (char const* step :
         {"StartAutoEQ", "RunningLevelAssist", "RunningAutoEQ", "AutoEQCalculation", "SetupApply", "SetFilters"}) {
        SCOPED_TRACE(step);
        const double seconds = unit.table.wizardSteps.at(step).wait;
        EXPECT_GT(seconds, 0.0);
        EXPECT_LE(seconds, 3.0) << "a short wait";
    }
    // Every other run of a measurement fails, with the next of its faults each time; Next retries.
    std::set<std::string> faults;
    unit.write(kWizard + "WizardState", "GetReferenceAdjust");
    for (int run = 0; run < 12; ++run) {
        unit.write(kWizard + "WizardState", "MatchReference");
        unit.write(kWizard + "WizardEvent", "Next");
        if (run % 2 == 0) {
            EXPECT_EQ(unit.step(), "MatchReferenceAdjust") << run;
        } else {
            EXPECT_EQ(unit.step().rfind("MatchReference", 0), 0u);
            EXPECT_TRUE(faults.insert(unit.step()).second) << unit.step() << " again";
            unit.write(kWizard + "WizardEvent", "Next");
            EXPECT_EQ(unit.step(), "MatchReference") << "retried";
        }
    }
    EXPECT_EQ(faults.size(), 6u);
}

// Every step of the demonstration unit's wizard is a page the user can reach from the menus: the
// unit is driven from each way a menu starts a wizard (with and without its files) by every button a
// page offers (Next, Back, Cancel, each answer, a pick that one of its choices leads by) and by the
// waits, until no new step or measurement count shows.
TEST_F(DemoUnitWizard, EveryStepIsReachedBySomePathFromTheMenus) {
    // What changes as the wizard runs; the step table itself stays the unit's.
    struct State {
        std::map<std::string, fakeunit::UnitVariable> variables;
        std::vector<std::string> path;
        std::string step;
        std::map<std::string, long> measurements;
        bool files = true;
        std::string lastMeasured;  ///< the measurement run last
    };
    DemoWizard withFiles(ftp()), withoutFiles("");
    for (DemoWizard* unit : {&withFiles, &withoutFiles}) {
        // The wizard reads and sets only the unit's own variables and a few of its blocks'.
        auto& variables = unit->table.variables;
        for (auto it = variables.begin(); it != variables.end();) {
            const bool kept = it->first.rfind("\\\\Node\\", 0) == 0 ||
                              it->first.find("LevelAssist") != std::string::npos ||
                              it->first.find("GraphicEQ") != std::string::npos ||
                              it->first.find("Compressor\\SV\\Compressor") != std::string::npos;
            it = kept ? std::next(it) : variables.erase(it);
        }
    }
    auto load = [&](State const& state) -> DemoWizard& {
        DemoWizard& unit = state.files ? withFiles : withoutFiles;
        unit.table.variables = state.variables;
        unit.table.wizardPath = state.path;
        unit.table.wizardStep = state.step;
        unit.table.measurements = state.measurements;
        return unit;
    };

    // The measurement each fault page belongs to.
    std::map<std::string, std::string> measurementOf;
    for (auto const& [name, step] : withFiles.table.wizardSteps)
        for (std::string const& fault : step.faults) measurementOf[fault] = name;

    std::set<std::string> reached, seen;
    std::queue<State> open;
    auto visit = [&](DemoWizard& unit, State const& from) {
        const std::string step = unit.step();
        if (step == "Inactive") return;
        reached.insert(step);
        std::string measured = from.lastMeasured;
        for (auto const& [name, runs] : unit.table.measurements) {
            auto before = from.measurements.find(name);
            if (before == from.measurements.end() || before->second != runs) measured = name;
        }
        // What the way on depends on: the run-all mode, whether the unit has files, and how often
        // the measurement run last has run (its faults come by that, in a cycle of at most 16).
        const std::string key = step + "|" + unit.read(kWizard + "WizardRunAll") + "|" +
                                (from.files ? "files" : "none") + "|" + measured + "|" +
                                std::to_string(unit.table.measurements[measured] % 16);
        if (seen.insert(key).second)
            open.push(State{unit.table.variables, unit.table.wizardPath, unit.table.wizardStep,
                            unit.table.measurements, from.files, measured});
    };
    // Each way a menu starts a wizard; a unit without files only where they are needed.
    const State fresh{withFiles.table.variables, {}, "", {}, true, ""};
    for (auto const& [runAll, start, files] :
         std::vector<std::tuple<std::string, std::string, bool>>{{"Wizards", "StartSetupWizard", true},
                                                                 {"Setup", "StartSetupWizard", true},
                                                                 {"Setup", "StartSetupWizard", false},
                                                                 {"None", "StartInput", true},
                                                                 {"None", "StartGEQ", true},
                                                                 {"None", "StartSpeaker", true},
                                                                 {"None", "StartAutoEQ", true},
                                                                 {"None", "StartZRN", true}}) {
        State state = fresh;
        state.files = files;
        DemoWizard& unit = load(state);
        unit.write(kWizard + "WizardRunAll", runAll);
        unit.write(kWizard + "WizardState", start);
        visit(unit, state);
    }
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> answers;
    while (!open.empty()) {
        const State state = open.front();
        open.pop();
        const std::string step = state.step;
        auto act = [&](std::function<void(DemoWizard&)> const& action) {
            DemoWizard& unit = load(state);
            action(unit);
            visit(unit, state);
        };
        for (char const* event : {"Next", "Previous", "Cancel"})
            act([&](DemoWizard& unit) { unit.write(kWizard + "WizardEvent", event); });
        if (withFiles.table.wizardSteps.at(step).wait >= 0.0) act([](DemoWizard& unit) { unit.wait(); });
        if (!answers.count(step)) answers[step] = pageAnswers(step);
        std::vector<std::pair<std::string, std::string>> picks = answers[step];
        for (fakeunit::WizardStep::When const& when : withFiles.table.wizardSteps.at(step).whens) {
            const std::vector<std::string>& choices = withFiles.table.find(when.path)->choices;
            if (std::find(choices.begin(), choices.end(), when.value) != choices.end())
                picks.push_back({when.path, when.value});
        }
        for (auto const& pick : picks) {
            act([&](DemoWizard& unit) {
                unit.write(pick.first, pick.second);
                unit.write(kWizard + "WizardEvent", "Next");
            });
        }
    }
    std::vector<std::string> unreached;
    for (auto const& entry : withFiles.table.wizardSteps)
        if (!reached.count(entry.first)) unreached.push_back(entry.first);
    EXPECT_TRUE(unreached.empty()) << testing::PrintToString(unreached);
    EXPECT_EQ(withFiles.table.wizardSteps.size(), 101u) << "every step the wizard screen knows";
}

TEST(DemoUnitWizardTable, RefusesAnswersThatLeadNowhereOrReadNothing) {
    const std::string unit = "<unit><sv path=\"\\\\A\\SV\\X\" type=\"string\" text=\"\"/><wizard>";
    for (std::string const& step : {
             std::string(
                 "<step name=\"S\"><when path=\"\\\\A\\SV\\X\" value=\"1\" next=\"Nowhere\"/></step>"),
             std::string("<step name=\"S\"><when path=\"\\\\A\\SV\\Y\" value=\"1\" next=\"S\"/></step>"),
             std::string("<step name=\"S\"><needs choice=\"\\\\A\\SV\\X\" folder=\"F\"/></step>"),
             std::string("<step name=\"S\"><needs choice=\"\\\\A\\SV\\X\" folder=\"F\" error=\"E\"/></step>"),
             std::string("<step name=\"S\"><goto step=\"S\"/></step>"),
             std::string("<step name=\"S\"><fault step=\"Nowhere\"/></step>"),
             std::string("<step name=\"S\" wait=\"-1\"/>"),
         }) {
        EXPECT_THROW(UnitTable::parse(unit + step + "</wizard></unit>", "test"), std::runtime_error) << step;
    }
    EXPECT_NO_THROW(UnitTable::parse(
        unit + "<step name=\"S\"><when path=\"\\\\A\\SV\\X\" value=\"1\" next=\"S\"/></step></wizard></unit>",
        "test"));
}

}  // namespace
