// The fake unit behaving as a unit: every aspect of a variable converted through the project's own
// control laws, choices kept in step, suffixes dropped, choice lists, moving values reported to
// subscribers, and the preset, wizard and feedback-suppression behaviours, over a raw console
// connection; and the demonstration unit's delays and room equaliser converting as a unit does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/presets/FileSystem.h"
#include "formats/presets/PresetFile.h"
#include "presets/PresetTransfer.h"
#include "tests/peers/FtpPeer.h"
#include "tests/support/RawClient.h"
#include "tests/support/TempDir.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/PresetNames.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using fakeunit::FakeUnit;
using fakeunit::UnitTable;
using fakeunit::UnitVariable;
using rz4test::RawClient;

const std::string kSV = "\\\\Preset\\Test\\SV\\Value";

/// A table holding one variable given by its fixture attributes and children.
UnitTable one(std::string const& attributes, std::string const& children = "") {
    return UnitTable::parse("<unit><sv path=\"" + kSV + "\" " + attributes + ">" + children + "</sv></unit>",
                            "test");
}

/// The fields of a console line ("set", path, values...).
std::vector<std::string> fields(std::string const& line) {
    return fakeunit::tokenise(line);
}

// --- Values through the laws ---

TEST(FakeUnitLaws, EveryAspectWrittenGoesThroughTheLawAndTheOtherAspectsFollow) {
    struct Case {
        const char* law;
        double min, max;
        const char* suffix;
        const char* written;
        double units;  ///< expected, within 0.01 %
        const char* text;
    };
    const Case cases[] = {
        {"FloatFrequency", 20, 20000, "\\%", "50", 632.456, "632.5Hz"},
        {"FloatFrequency", 20, 20000, "\\f", "1000", 1000, "1kHz"},
        {"FloatFrequency", 20, 20000, "\\$", "2.5kHz", 2500, "2.5kHz"},
        {"FloatFrequency", 20, 20000, "\\r", "200", 200, "200Hz"},
        {"FloatFrequency", 20, 20000, "\\f", "99999", 20000, "20kHz"},
        {"LinearGain", -80, 10, "\\%", "50", -35, "-35.0dB"},
        {"LinearGain", -80, 10, "", "-6 dB", -6, "-6.0dB"},
        {"LineardBu", -20, 20, "\\*", "x\" \"4", 4, "4.0dBu"},
        {"Time", 0, 2, "\\%", "25", 0.5, "500ms"},
        {"LinearPercent", 0, 100, "\\f", "42", 42, "42%"},
        {"OnOff", 0, 1, "\\$", "On", 1, "On"},
        {"OnOff", 0, 1, "\\%", "0", 0, "Off"},
        {"OnOff", 0, 1, "\\r", "1", 1, "On"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.law) + " " + c.suffix + " " + c.written);
        UnitTable table = one(std::string("law=\"") + c.law + "\" min=\"" + std::to_string(c.min) +
                              "\" max=\"" + std::to_string(c.max) + "\"");
        UnitVariable& v = *table.find(kSV);
        std::vector<std::string> values = fields(std::string("\"") + c.written + "\"");
        v.apply(c.suffix, values);
        EXPECT_NEAR(v.units, c.units, std::fabs(c.units) * 1e-4 + 1e-6);
        EXPECT_EQ(v.text, c.text);
        // Each aspect reads back what the law makes of the units.
        fakeunit::UnitLaw const& law = *v.law;
        EXPECT_DOUBLE_EQ(v.percent, law.percentOf(v.units));
        EXPECT_EQ(v.raw, law.raw(v.units));
        UnitVariable again = *one(std::string("law=\"") + c.law + "\" min=\"" + std::to_string(c.min) +
                                  "\" max=\"" + std::to_string(c.max) + "\"")
                                  .find(kSV);
        for (auto const& [suffix, value] : std::vector<std::pair<std::string, std::string>>{
                 {"\\%", fakeunit::formatNumber(v.percent)}, {"\\r", v.raw}, {"\\$", v.text}}) {
            again.apply(suffix, {value});
            EXPECT_NEAR(again.units, v.units, std::fabs(v.units) * 1e-4 + 1e-6) << "back from " << suffix;
        }
    }
}

TEST(FakeUnitLaws, AFixtureNamesOnlyKnownLawsWithARange) {
    const char* bad[] = {
        "law=\"NoSuchLaw\" min=\"0\" max=\"1\"",
        "law=\"FloatFrequency\" min=\"20\"",
        "law=\"LinearGain\" min=\"10\" max=\"-10\"",
        "law=\"STRING\" min=\"0\" max=\"1\"",
        "type=\"string\" law=\"OnOff\" min=\"0\" max=\"1\"",
    };
    for (const char* attributes : bad) EXPECT_THROW(one(attributes), std::runtime_error) << attributes;
    UnitVariable start = *one("law=\"FloatFrequency\" min=\"20\" max=\"20000\" text=\"1kHz\"").find(kSV);
    EXPECT_NEAR(start.units, 1000, 1e-3);
    EXPECT_EQ(one("law=\"LinearGain\" min=\"-80\" max=\"10\"").find(kSV)->units, -80);
}

TEST(FakeUnitChoices, EveryAspectOfAChoiceVariableStaysInStep) {
    struct Case {
        const char* suffix;
        const char* written;
        const char* text;
        double units;
    };
    const Case cases[] = {
        {"\\f", "1", "On", 1}, {"\\$", "Off", "Off", 0}, {"\\%", "100", "On", 1},    {"\\r", "0", "Off", 0},
        {"", "On", "On", 1},   {"\\*", "On", "On", 1},   {"\\$", "Maybe", "Off", 0}, {"\\f", "7", "On", 1},
    };
    for (const char* attributes : {"text=\"Off\"", "law=\"OnOff\" min=\"0\" max=\"1\""}) {
        for (auto const& c : cases) {
            SCOPED_TRACE(std::string(attributes) + " " + c.suffix + " " + c.written);
            UnitTable table = one(attributes, "<choice>Off</choice><choice>On</choice>");
            UnitVariable& v = *table.find(kSV);
            v.apply(c.suffix, {c.written});
            EXPECT_EQ(v.text, c.text);
            EXPECT_EQ(v.units, c.units);
            EXPECT_EQ(v.percent, c.units * 100);
            EXPECT_EQ(v.raw, c.units ? "1" : "0");
        }
    }
    // A choice variable starts in step with its text.
    UnitVariable loaded =
        *one("text=\"Pink\"", "<choice>Off</choice><choice>Pink</choice><choice>White</choice>").find(kSV);
    EXPECT_EQ(loaded.units, 1);
    EXPECT_EQ(loaded.percent, 50);
}

// --- Over the console ---

class FakeUnitConsole : public ::testing::Test {
protected:
    void start(UnitTable table, FakeUnit::Options options = {}) {
        unit = std::make_unique<FakeUnit>(std::move(table));
        unit->start(options);
        client = std::make_unique<RawClient>(unit->address());
        client->login();
    }
    std::string ask(std::string const& line) {
        client->send(line + "\n");
        return client->readLine();
    }

    std::unique_ptr<FakeUnit> unit;
    std::unique_ptr<RawClient> client;
};

TEST_F(FakeUnitConsole, AnySuffixOnAPathIsDroppedTheSameWay) {
    // The fixture names the variable with a suffix; the table holds it without.
    UnitTable table = UnitTable::parse(
        "<unit><sv path=\"" + kSV + "\\$\" law=\"OnOff\" min=\"0\" max=\"1\" units=\"1\"/></unit>", "test");
    ASSERT_NE(table.find(kSV), nullptr);
    start(table);
    const std::pair<const char*, const char*> cases[] = {
        {"\\$", " \"On\""},
        {"\\f", " \"1\""},
        {"\\%", " \"100\""},
        {"\\r", " \"1\""},
        {"\\*", " \"On\" \"1\" \"100\" \"1\""},
        {"", " \"On\""},
    };
    for (auto const& [suffix, reply] : cases) {
        std::string path = "\"" + kSV + suffix + "\"";
        EXPECT_EQ(ask("get " + path), "get " + path + reply + "\n") << suffix;
    }
    EXPECT_EQ(ask("set \"" + kSV + "\\EN\" \"Off\""), "setr \"" + kSV + "\\EN\" \"Off\"\n");
    EXPECT_EQ(unit->variable(kSV + "\\*").units, 0);
}

TEST_F(FakeUnitConsole, ListsChoicesAsOneBareLineEachThenEndlc) {
    UnitTable table =
        UnitTable::parse("<unit><sv path=\"" + kSV +
                             "\" law=\"OnOff\" min=\"0\" max=\"1\"/>"
                             "<sv path=\"\\\\Preset\\Test\\SV\\Kind\" text=\"Sine\"><choice>Pink "
                             "Noise</choice><choice>Sine</choice></sv>"
                             "</unit>",
                         "test");
    start(table);
    EXPECT_EQ(ask("lc \"" + kSV + "\\EN\""), "lc \"" + kSV + "\\EN\"\n");
    EXPECT_EQ(client->readLine(), "Off\n");
    EXPECT_EQ(client->readLine(), "On\n");
    EXPECT_EQ(client->readLine(), "endlc\n");
    EXPECT_EQ(ask("lc \"\\\\Preset\\Test\\SV\\Kind\\EN\""), "lc \"\\\\Preset\\Test\\SV\\Kind\\EN\"\n");
    EXPECT_EQ(client->readLine(), "Pink Noise\n");
    EXPECT_EQ(client->readLine(), "Sine\n");
    EXPECT_EQ(client->readLine(), "endlc\n");
}

TEST_F(FakeUnitConsole, ALawWriteIsAnsweredAndReportedWithTheConvertedValue) {
    start(one("law=\"FloatFrequency\" min=\"20\" max=\"20000\" units=\"1000\""));
    EXPECT_EQ(ask("sub \"" + kSV + "\\*\""), "subr \"" + kSV + "\\*\" \"1kHz\" \"1000\" \"" +
                                                 fakeunit::formatNumber(unit->variable(kSV).percent) +
                                                 "\" \"1000\"\n");
    std::vector<std::string> reply = fields(ask("set \"" + kSV + "\\%\" \"50\""));
    ASSERT_EQ(reply.size(), 3u);
    EXPECT_NEAR(std::atof(reply[2].c_str()), 50, 1e-4);
    std::vector<std::string> report = fields(client->readLine());
    ASSERT_EQ(report.size(), 6u);
    EXPECT_EQ(report[0], "set");
    EXPECT_EQ(report[2], "632.5Hz");
    EXPECT_NEAR(std::atof(report[3].c_str()), 632.456, 0.01);
}

TEST_F(FakeUnitConsole, SubscribedMovingValuesAreReportedWithoutAnyGet) {
    UnitTable table = UnitTable::parse(
        "<unit><sv path=\"\\\\Preset\\Meters\\SV\\Level\" law=\"LinearGain\" min=\"-40\" max=\"0\" "
        "moving=\"true\"/>"
        "<sv path=\"\\\\Preset\\RTA\\SV\\Band\" type=\"string\" text=\"-60\"><move>-50</move><move>-45</move>"
        "<move>-40</move></sv></unit>",
        "test");
    FakeUnit::Options options;
    options.moveInterval = std::chrono::milliseconds(20);
    start(table, options);
    RawClient quiet(unit->address());
    quiet.login();

    ask("sub \"\\\\Preset\\RTA\\SV\\Band\\$\"");
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) {
        std::vector<std::string> line = fields(client->readLine());
        ASSERT_EQ(line.size(), 3u);
        EXPECT_EQ(line[0], "set");
        texts.push_back(line[2]);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"-50", "-45", "-40", "-50"}));
    client->send("unsub \"\\\\Preset\\RTA\\SV\\Band\\$\"\n");  // no reply; reports may still be on their way

    client->send("sub \"\\\\Preset\\Meters\\SV\\Level\\*\"\n");
    std::vector<double> levels;
    while (levels.size() < 3) {
        std::vector<std::string> line = fields(client->readLine());
        ASSERT_GE(line.size(), 3u);
        if (line[0] != "set" || line[1] != "\\\\Preset\\Meters\\SV\\Level\\*") continue;
        levels.push_back(std::atof(line[3].c_str()));
        EXPECT_EQ(line[2], unit->variable("\\\\Preset\\Meters\\SV\\Level").law->text(levels.back()));
    }
    EXPECT_NE(levels[0], levels[1]);
    for (double level : levels) EXPECT_TRUE(level >= -40 && level <= 0) << level;
    // No line was ever asked for, and the connection that subscribed nothing heard nothing.
    EXPECT_EQ(quiet.readSome(100), "<timeout>");
}

// --- Behaviours ---

const std::string kPresets = "\\\\Storage\\Presets\\SV\\";
const std::string kWizardPath = "\\\\Node\\Wizard\\SV\\";

std::string presetUnit() {
    return "<sv path=\"" + kPresets +
           "CurrentPreset\" law=\"LONG\" min=\"0\" max=\"100\" units=\"12\"/>"
           "<sv path=\"" +
           kPresets +
           "Changed\" type=\"string\" text=\"Changed\"/>"
           "<sv path=\"" +
           kPresets +
           "Recall\" law=\"LONG\" min=\"0\" max=\"100\"/>"
           "<sv path=\"" +
           kPresets +
           "Store\" law=\"LONG\" min=\"0\" max=\"100\"/>"
           "<sv path=\"" +
           kPresets +
           "ReloadPreset\" law=\"LONG\" min=\"0\" max=\"100\"/>"
           "<sv path=\"\\\\Preset\\Gain\\SV\\Gain\" law=\"LinearGain\" min=\"-80\" max=\"10\"/>";
}

TEST_F(FakeUnitConsole, RecallAndStoreMakeTheSlotCurrentAndUnchangedAndAPresetWriteChangesIt) {
    start(UnitTable::parse("<unit>" + presetUnit() + "</unit>", "test"));
    ask("sub \"" + kPresets + "CurrentPreset\\f\"");
    ask("sub \"" + kPresets + "Changed\\$\"");
    struct Case {
        std::string line;
        std::vector<std::string> reports;  ///< after the write's own reply
    };
    const Case cases[] = {
        {"set \"" + kPresets + "Recall\\f\" \"5\"",
         {"set \"" + kPresets + "CurrentPreset\\f\" \"5\"\n",
          "set \"" + kPresets + "Changed\\$\" \"Unchanged\"\n"}},
        {"set \"\\\\Preset\\Gain\\SV\\Gain\\f\" \"-3\"",
         {"set \"" + kPresets + "Changed\\$\" \"Changed\"\n"}},
        {"set \"" + kPresets + "Store\\f\" \"7\"",
         {"set \"" + kPresets + "CurrentPreset\\f\" \"7\"\n",
          "set \"" + kPresets + "Changed\\$\" \"Unchanged\"\n"}},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(fields(ask(c.line))[0], "setr") << c.line;
        for (auto const& report : c.reports) EXPECT_EQ(client->readLine(), report) << c.line;
    }
    // A second write to an already changed preset reports nothing more.
    ask("set \"\\\\Preset\\Gain\\SV\\Gain\\f\" \"-2\"");
    EXPECT_EQ(client->readLine(), "set \"" + kPresets + "Changed\\$\" \"Changed\"\n");
    ask("set \"\\\\Preset\\Gain\\SV\\Gain\\f\" \"-1\"");
    EXPECT_EQ(client->readSome(100), "<timeout>");
}

TEST_F(FakeUnitConsole, ReloadPresetReadsTheNameOfTheSlotsFileFromTheUnitsFtpFolder) {
    rz4test::clearProxyVariables();
    testsupport::TempDir ftp;
    rz4test::FtpPeer server("127.0.0.1", ftp.path(), {"--mkdir", "presets"});
    FakeUnit::Options options;
    options.ftpRoot = ftp.path();
    options.presetNameReader = &fakeunit::readPresetName;
    start(UnitTable::parse("<unit>" + presetUnit() + "</unit>", "test"), options);

    // The application's own upload puts the file into slot 3 and then asks the unit to reload it.
    testsupport::TempDir local;
    FileSystem::setWritablePath(local.path());
    std::filesystem::create_directories(local.file("PresetsTemp"));
    PresetFile::renamePreset(local.file("missing"), "Late Show", local.file("PresetsTemp/Late Show.preset"));
    std::vector<std::string> messages;
    PresetTransfer transfer(
        [&](std::string const& text, unsigned int, std::string const&) { messages.push_back(text); },
        [&](int slot) {
            client->send("set \"" + kPresets + "ReloadPreset\\f\" \"" + std::to_string(slot) + "\"\n");
        },
        [](std::string const&) {});
    transfer.setUnitAddress(server.host());
    transfer.setPort(server.port());
    ASSERT_TRUE(transfer.uploadPreset(3, "Late Show.preset", "PresetsTemp"))
        << testing::PrintToString(messages);
    EXPECT_EQ(fields(client->readLine())[0], "setr");
    EXPECT_EQ(ask("get \"" + kPresets + "Name_3\\$\""), "get \"" + kPresets + "Name_3\\$\" \"Late Show\"\n");

    // A slot with no file, and one whose file is no preset, keep their names.
    std::ofstream(ftp.file("presets/Preset_4.preset")) << "not a preset";
    for (const char* slot : {"9", "4"}) {
        ask("set \"" + kPresets + "ReloadPreset\\f\" \"" + slot + "\"");
        EXPECT_EQ(fields(ask(std::string("get \"") + kPresets + "Name_" + slot + "\\$\""))[0], "unsub")
            << slot;
    }
}

TEST_F(FakeUnitConsole, TheWizardFollowsItsStepTableAndEndsAsTheTableSays) {
    std::string xml =
        "<unit>"
        "<sv path=\"" +
        kWizardPath +
        "WizardState\" type=\"string\" text=\"Inactive\"/>"
        "<sv path=\"" +
        kWizardPath +
        "WizardEvent\" type=\"string\" text=\"None\"/>"
        "<sv path=\"" +
        kWizardPath +
        "WizardExit\" type=\"string\" text=\"No\"/>"
        "<sv path=\"" +
        kWizardPath +
        "WizardRunAll\" type=\"string\" text=\"None\"/>"
        "<sv path=\"\\\\Node\\SetupWizardCurrentChoices\\SV\\Input\" type=\"string\" text=\"\"/>"
        "<wizard>"
        "<step name=\"StartInput\" next=\"SelectInput\" cancel=\"Inactive\"/>"
        "<step name=\"SelectInput\" previous=\"StartInput\" next=\"Inactive\" exit=\"Yes\">"
        "<set path=\"\\\\Node\\SetupWizardCurrentChoices\\SV\\Input\\$\" value=\"Analog\"/></step>"
        "<step name=\"Loading\" next=\"SelectInput\" wait=\"0.2\"/>"
        "</wizard></unit>";
    start(UnitTable::parse(xml, "test"));
    for (const char* sv : {"WizardState", "WizardEvent", "WizardExit"})
        ask("sub \"" + kWizardPath + sv + "\\$\"");
    auto report = [&](std::string const& sv, std::string const& value) {
        return "set \"" + kWizardPath + sv + "\\$\" \"" + value + "\"\n";
    };
    auto event = [&](std::string const& name) {
        ask("set \"" + kWizardPath + "WizardEvent\\$\" \"" + name + "\"");
        EXPECT_EQ(client->readLine(), report("WizardEvent", name));
    };
    auto state = [&](std::string const& name) {
        ask("set \"" + kWizardPath + "WizardState\\$\" \"" + name + "\"");
        EXPECT_EQ(client->readLine(), report("WizardState", name));
    };

    ask("set \"" + kWizardPath + "WizardRunAll\\$\" \"Setup\"");
    state("StartInput");
    event("Next");
    EXPECT_EQ(client->readLine(), report("WizardState", "SelectInput"));
    EXPECT_EQ(client->readLine(), report("WizardEvent", "None"));
    EXPECT_EQ(unit->variable("\\\\Node\\SetupWizardCurrentChoices\\SV\\Input").text, "Analog");
    event("Previous");
    EXPECT_EQ(client->readLine(), report("WizardState", "StartInput"));
    EXPECT_EQ(client->readLine(), report("WizardEvent", "None"));
    // Back from the step the client started the wizard at ends it: the menu it came from shows.
    event("Previous");
    EXPECT_EQ(client->readLine(), report("WizardExit", "No"));
    EXPECT_EQ(client->readLine(), report("WizardState", "Inactive"));
    EXPECT_EQ(client->readLine(), report("WizardEvent", "None"));
    state("StartInput");
    event("Next");
    client->readLine();
    client->readLine();
    // A step without a target for the event stays where it is.
    event("Cancel");
    EXPECT_EQ(client->readLine(), report("WizardEvent", "None"));
    event("Next");
    EXPECT_EQ(client->readLine(), report("WizardExit", "Yes"));
    EXPECT_EQ(client->readLine(), report("WizardState", "Inactive"));
    EXPECT_EQ(client->readLine(), report("WizardEvent", "None"));
    // A page of the unit at work moves on by itself, and Back from the next one goes past it.
    state("Loading");
    EXPECT_EQ(client->readLine(), report("WizardState", "SelectInput"));
    event("Previous");
    EXPECT_EQ(client->readLine(), report("WizardExit", "No"));
    EXPECT_EQ(client->readLine(), report("WizardState", "Inactive"));
    EXPECT_EQ(client->readLine(), report("WizardEvent", "None"));
    EXPECT_EQ(unit->variable(kWizardPath + "WizardRunAll").text, "Setup");

    EXPECT_THROW(UnitTable::parse("<unit><wizard><step name=\"A\" next=\"B\"/></wizard></unit>", "test"),
                 std::runtime_error);
    EXPECT_THROW(
        UnitTable::parse("<unit><wizard><step name=\"A\"><set path=\"\\\\X\\SV\\Y\"/></step></wizard></unit>",
                         "test"),
        std::runtime_error);
}

// --- The demonstration unit ---

UnitTable demoUnit() {
    return UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml");
}

TEST(DemoUnitValues, ATimeTypedInAnyUnitMovesTheDelayItsSliderAndTheOtherTwoFigures) {
    const std::string amount = "\\\\Preset\\Back Line Delay\\SV\\Amount";
    struct Case {
        const char* written;  ///< as the delay screen sends a figure: number and unit label
        double ms;
    };
    const Case cases[] = {
        {"20ms", 20.0},      {"11.25ft", 10.0},  // about: sound covers 1.125 ft a millisecond
        {"3.43m", 10.0},     {"42", 42.0},       // no unit: milliseconds
        {"250ms", 100.0},                        // held within 0 to 100 ms
        {"5 parsecs", 10.0},                     // an unknown unit leaves the time (set to 10 ms before)
    };
    UnitTable table = demoUnit();
    UnitVariable& v = *table.find(amount);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        if (std::string(c.written) == "5 parsecs") v.apply("", {"10ms"});
        v.apply("", {c.written});
        EXPECT_NEAR(v.units, c.ms, 0.01);
        EXPECT_NEAR(v.percent, c.ms, 0.01) << "the slider: 0 to 100 ms";
        double ms = 0, ft = 0, m = 0;
        ASSERT_EQ(std::sscanf(v.text.c_str(), "%lf/%lf/%lf", &ms, &ft, &m), 3) << v.text;
        EXPECT_NEAR(ms, c.ms, 0.006);
        EXPECT_NEAR(ft, c.ms * 0.343 / 0.3048, 0.006);
        EXPECT_NEAR(m, c.ms * 0.343, 0.006);
    }
    // The slider's percent moves the figures too.
    v.apply("\\%", {"40"});
    EXPECT_EQ(v.text, "40.00/45.01/13.72");
    // A delay needs a range.
    EXPECT_THROW(one("delay=\"true\" units=\"1\""), std::runtime_error);
    EXPECT_THROW(one("law=\"LinearGain\" min=\"-10\" max=\"0\" delay=\"true\""), std::runtime_error);
}

TEST(DemoUnitValues, EveryFrequencyMovesOnTheLogarithmicFrequencyLaw) {
    UnitTable table = demoUnit();
    // Room EQ, output EQs, crossover, feedback notches, generator: a slider is a place on the
    // graphs' logarithmic axis.
    int frequencies = 0;
    for (auto const& [path, v] : table.variables) {
        if (path.size() < 9 || path.compare(path.size() - 9, 9, "Frequency") != 0) continue;
        ++frequencies;
        ASSERT_TRUE(v.law.has_value()) << path;
        EXPECT_EQ(v.law->name(), "FloatFrequency") << path;
    }
    EXPECT_GE(frequencies, 50);
    UnitVariable& crossover = *table.find("\\\\Preset\\Crossover\\SV\\Band_2_LPFrequency");
    EXPECT_NEAR(crossover.units, 1800.0, 0.5);
    EXPECT_NEAR(crossover.percent, 100.0 * std::log10(1800.0 / 15.9) / std::log10(20100.0 / 15.9), 0.1);
    for (int band = 1; band <= 8; ++band) {
        const std::string path = "\\\\Preset\\RoomEQ\\SV\\Band_" + std::to_string(band) + "_Frequency";
        UnitVariable& v = *table.find(path);
        ASSERT_TRUE(v.law.has_value()) << path;
        EXPECT_EQ(v.law->name(), "FloatFrequency") << path;
    }
    // A slider position is a place on the logarithmic scale: three decades over 0 to 100.
    UnitVariable& v = *table.find("\\\\Preset\\RoomEQ\\SV\\Band_2_Frequency");
    EXPECT_NEAR(v.units, 125.0, 0.5);
    EXPECT_NEAR(v.percent, 100.0 * std::log10(125.0 / 20.0) / 3.0, 0.1);
    struct Case {
        double percent, hz;
    };
    for (const Case& c : {Case{0, 20}, Case{100.0 / 3.0, 200}, Case{50, 632.5}, Case{100, 20000}}) {
        v.apply("\\%", {fakeunit::formatNumber(c.percent)});
        EXPECT_NEAR(v.units, c.hz, c.hz * 0.01) << c.percent;
    }
    // Half a decade up from 125 Hz is about 395 Hz, not the thousands a linear range gives.
    v.apply("\\f", {"125"});
    v.apply("\\%", {fakeunit::formatNumber(v.percent + 100.0 / 6.0)});
    EXPECT_NEAR(v.units, 395.3, 4.0);
}

TEST(DemoUnitValues, ThePresetsChangedMarkReadsAsANumberForTheScreensSwitch) {
    // The preset screen reads Changed as a number (0 unchanged, 1 changed), as the menu bar does.
    UnitTable table = demoUnit();
    fakeunit::UnitBehaviours behaviours;
    const std::string changed = kPresets + "Changed";
    EXPECT_EQ(table.find(changed)->units, 0.0);
    table.find("\\\\Preset\\Compressor\\SV\\Threshold")->apply("\\f", {"-20"});
    behaviours.afterWrite(table, "\\\\Preset\\Compressor\\SV\\Threshold");
    EXPECT_EQ(table.find(changed)->text, "Changed");
    EXPECT_EQ(table.find(changed)->units, 1.0);
    table.find(kPresets + "Store")->apply("\\f", {"12"});
    behaviours.afterWrite(table, kPresets + "Store");
    EXPECT_EQ(table.find(changed)->units, 0.0);
}

TEST_F(FakeUnitConsole, StoreWritesTheSlotsFileWithItsNameWhereTheFtpServerServesIt) {
    rz4test::clearProxyVariables();
    testsupport::TempDir ftp;
    rz4test::FtpPeer server("127.0.0.1", ftp.path(), {});
    FakeUnit::Options options;
    options.ftpRoot = ftp.path();
    options.presetNameReader = &fakeunit::readPresetName;
    options.presetWriter = &fakeunit::writePreset;
    start(UnitTable::parse("<unit>" + presetUnit() + "<sv path=\"" + kPresets +
                               "Name_7\" type=\"string\" text=\"User 7\"/></unit>",
                           "test"),
          options);

    // As the preset screen stores: the slot's name, then Store.
    ask("set \"" + kPresets + "Name_7\\$\" \"Late Show\"");
    ask("set \"" + kPresets + "Store\\f\" \"7\"");
    const std::string file = ftp.file("presets/Preset_7.preset");
    ASSERT_TRUE(unit->waitUntil([&] { return std::filesystem::is_regular_file(file); }));
    EXPECT_EQ(fakeunit::readPresetName(file), "Late Show");

    // "Transfer >" of the slot now finds its file on the unit.
    testsupport::TempDir local;
    FileSystem::setWritablePath(local.path());
    std::filesystem::create_directories(local.file("Presets"));
    std::vector<std::string> messages;
    PresetTransfer transfer(
        [&](std::string const& text, unsigned int, std::string const&) { messages.push_back(text); },
        [](int) {}, [](std::string const&) {});
    transfer.setUnitAddress(server.host());
    transfer.setPort(server.port());
    ASSERT_TRUE(transfer.downloadPreset(7, "Late Show.preset")) << testing::PrintToString(messages);
    EXPECT_EQ(fakeunit::readPresetName(local.file("Presets/Late Show.preset")), "Late Show");

    // Without a writer (a unit with no FTP folder) Store writes nothing.
    FakeUnit::Options none;
    start(UnitTable::parse("<unit>" + presetUnit() + "</unit>", "test"), none);
    ask("set \"" + kPresets + "Store\\f\" \"8\"");
    EXPECT_FALSE(std::filesystem::exists(ftp.file("presets/Preset_8.preset")));
}

TEST_F(FakeUnitConsole, ClearLiveFreesTheLiveNotchesAndClearAllEveryNotchOfTheDemoUnit) {
    const std::string zrn = "\\\\Preset\\Zrn\\SV\\";
    UnitTable demo = demoUnit();
    auto notches = [&](UnitTable& table) {
        std::vector<int> status;
        for (int band = 1; band <= 12; ++band) {
            const std::string prefix = zrn + "Band_" + std::to_string(band) + "_";
            const double s = table.find(prefix + "FilterStatus")->units;
            const double gain = table.find(prefix + "Gain")->units;
            EXPECT_EQ(s == 0.0, gain == 0.0) << band << ": a free filter has no gain";
            status.push_back(int(s));
        }
        return status;
    };
    const std::vector<int> before = notches(demo);
    EXPECT_EQ(before, (std::vector<int>{1, 1, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0}));
    start(demo);
    struct Case {
        const char* command;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"ClearLive", {0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0}},
        {"ClearLive", {0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0}},  // a second press: nothing left
        {"ClearAll", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(fields(ask("set \"" + zrn + c.command + "\\$\" \"1\""))[0], "setr");
        ASSERT_TRUE(unit->waitUntil([&] { return unit->variable(zrn + c.command).text == "0"; }))
            << "the command reads 0 again, ready for the next press";
        UnitTable now;
        for (int band = 1; band <= 12; ++band) {
            for (const char* sv : {"FilterStatus", "Gain"}) {
                const std::string path = zrn + "Band_" + std::to_string(band) + "_" + sv;
                now.add(unit->variable(path));
            }
        }
        EXPECT_EQ(notches(now), c.after);
    }
}

}  // namespace
