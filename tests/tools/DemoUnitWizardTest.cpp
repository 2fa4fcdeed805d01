// The demonstration unit's wizards follow the answers its pages give: each question page of the
// shipped panel files is answered with its own settings (the first answer unless a case picks
// another), each equipment page keeps the unit's pick unless a case picks another, and Next is
// pressed until the wizard ends. The set-up completes with the files of the demonstration folders
// and stops on the error page only for a choice whose file the unit lacks.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <map>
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
            write(kWizard + "WizardEvent", "Next");
        }
        return shown;
    }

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
         "The speaker file of the main speakers is missing"},
        {"a custom speaker needs no file",
         {{kChoices + "MainSpeaker", speaker("Custom", "Custom", "Custom")}},
         true,
         nullptr},
        {"a subwoofer without its file",
         {{kChoices + "SubSpeaker", speaker("Tavel", "Line", "L Sub 15")}},
         true,
         "The speaker file of the subwoofers is missing"},
        {"the same with no subwoofers",
         {{kChoices + "UsingSubs", "No"}, {kChoices + "SubSpeaker", speaker("Tavel", "Line", "L Sub 15")}},
         true,
         nullptr},
        {"an amplifier only the store has",
         {{kChoices + "LowAmplifier", "<Amplifier Brand='Ferrow' Series='Stage' Model='S1200'/>"}},
         true,
         "The amplifier file of the low outputs is missing"},
        {"a unit without files", {}, false, "The speaker file of the main speakers is missing"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        DemoWizard unit(c.ftpFolder ? ftp() : "");
        const std::vector<std::string> shown = unit.walk("StartSetupWizard", c.picks);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), c.status ? "DisplayError" : "SetupComplete") << testing::PrintToString(shown);
        EXPECT_EQ(unit.read(kWizard + "LastLoadStatus"), c.status ? c.status : "");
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

TEST(DemoUnitWizardTable, RefusesAnswersThatLeadNowhereOrReadNothing) {
    const std::string unit = "<unit><sv path=\"\\\\A\\SV\\X\" type=\"string\" text=\"\"/><wizard>";
    for (std::string const& step : {
             std::string(
                 "<step name=\"S\"><when path=\"\\\\A\\SV\\X\" value=\"1\" next=\"Nowhere\"/></step>"),
             std::string("<step name=\"S\"><when path=\"\\\\A\\SV\\Y\" value=\"1\" next=\"S\"/></step>"),
             std::string("<step name=\"S\"><needs choice=\"\\\\A\\SV\\X\" folder=\"F\"/></step>"),
             std::string("<step name=\"S\"><needs choice=\"\\\\A\\SV\\X\" folder=\"F\" error=\"E\"/></step>"),
             std::string("<step name=\"S\"><goto step=\"S\"/></step>"),
         }) {
        EXPECT_THROW(UnitTable::parse(unit + step + "</wizard></unit>", "test"), std::runtime_error) << step;
    }
    EXPECT_NO_THROW(UnitTable::parse(
        unit + "<step name=\"S\"><when path=\"\\\\A\\SV\\X\" value=\"1\" next=\"S\"/></step></wizard></unit>",
        "test"));
}

}  // namespace
