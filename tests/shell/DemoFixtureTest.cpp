// The demonstration unit that "scripts/run --demo" serves: it has everything the home screen, the
// scene and the mini meters read, a configuration the scene can parse, and level meters that move
// at each read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/config/KovWizardGuiHelper.h"
#include "graphs/GEQGraph.h"
#include "shell/HomeDiagram.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using fakeunit::UnitTable;
using fakeunit::UnitVariable;

// Loads the table afresh on each call and returns it by value, so a test that advances a meter or
// changes a variable leaves the others' tables alone. RZ4_FIXTURES_DIR has to be a string literal,
// because it is joined to the file name by literal concatenation.
UnitTable demo() {
    return UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml");
}

// Builds the full path that the table is searched by. The doubled backslashes are C++ escapes:
// preset("RTA", "AllMeters") yields \\Preset\RTA\SV\AllMeters, with two backslashes in front and
// one between the parts.
std::string preset(std::string const& object, std::string const& sv) {
    return "\\\\Preset\\" + object + "\\SV\\" + sv;
}

// Yields 19 paths: four for the inputs, then five for each of the three bands. Low, for example,
// gives LowLeftOutput and LowRightOutput under OutputMeters, the same two names with Mute added
// under OutputGains, and the ThresholdMeter of "Low Outputs Limiter".
std::vector<std::string> miniMeterPaths() {
    std::vector<std::string> paths;
    for (char const* sv : {"LeftInput", "RightInput", "LeftInputClip", "RightInputClip"})
        paths.push_back(preset("InputMeters", sv));
    for (char const* band : {"Low", "Mid", "High"}) {
        for (char const* side : {"Left", "Right"}) {
            paths.push_back(preset("OutputMeters", std::string(band) + side + "Output"));
            paths.push_back(preset("OutputGains", std::string(band) + side + "OutputMute"));
        }
        paths.push_back(preset(std::string(band) + " Outputs Limiter", "ThresholdMeter"));
    }
    return paths;
}

// Gathers the paths first and checks them in one loop, so a path needed by a further reader only
// has to be added to the list. The home screen's paths come from HomeDiagram::blocks() itself, so
// a block added there is covered without a change here.
TEST(DemoUnit, ServesEveryStateVariableTheHomeScreenTheSceneAndTheMiniMetersRead) {
    UnitTable table = demo();
    std::vector<std::string> wanted = miniMeterPaths();
    // An empty object name marks a block with no state variable to look up; its first character is
    // then the terminating zero, and the block is passed over.
    for (HomeDiagram::Block const& block : HomeDiagram::blocks())
        if (*block.object) wanted.push_back(preset(block.object, block.stateVariable));
    for (char const* sv : {"LoadedConfigString", "WizardState", "WizardExit", "WizardEvent"})
        wanted.push_back(std::string("\\\\Node\\Wizard\\SV\\") + sv);
    for (char const* sv : {"CurrentPreset", "Changed", "Name_12"})
        wanted.push_back(std::string("\\\\Storage\\Presets\\SV\\") + sv);
    for (std::string const& path : wanted) {
        // The null check has to be an ASSERT because the next line dereferences the pointer. A
        // variable that is found but missing on the unit or disabled is only an EXPECT failure, so
        // the loop goes on and reports the remaining paths too.
        UnitVariable* v = table.find(path);
        ASSERT_NE(v, nullptr) << path;
        EXPECT_TRUE(v->exists && v->enabled) << path;
    }
    // Attributes are kept in a map of their own, apart from the state variables, so find() is not
    // used for them. A missing key makes at() throw, which fails the test.
    EXPECT_EQ(table.attributes.at("\\\\Node\\AT\\Class_Name"), "kovOrbitlineRZ4");
    // The current preset is slot 12, which is why Name_12 is among the paths wanted above.
    EXPECT_EQ(table.find("\\\\Storage\\Presets\\SV\\CurrentPreset")->units, 12.0);
}

TEST(DemoUnit, ShowsBothOnAndOffBlocks) {
    UnitTable table = demo();
    // The set drops duplicates, so it equals {false, true} exactly when at least one block is on
    // and at least one is off, whichever blocks they are.
    std::set<bool> states;
    for (HomeDiagram::Block const& block : HomeDiagram::blocks())
        if (*block.object)
            states.insert(HomeDiagram::isOn(table.find(preset(block.object, block.stateVariable))->text));
    EXPECT_EQ(states, (std::set<bool>{false, true}));
}

// Feeds the served configuration text to the model and then looks objects up by name, so it fails
// both when the text does not parse into objects and when one of them is renamed.
TEST(DemoUnit, ItsConfigurationIsAStereoThreeBandChain) {
    UnitTable table = demo();
    KovWizardGuiHelper model;
    model.setConfigString(table.find("\\\\Node\\Wizard\\SV\\LoadedConfigString")->text);
    for (char const* object : {"StereoGEQ", "StereoMixer", "RoomEQ", "Zrn", "SubharmonicSynth", "Compressor",
                               "Back Line Delay", "High Outputs PEQ", "Mid Outputs PEQ", "Low Outputs PEQ"})
        EXPECT_NE(model.pcFindPoFromName(object), nullptr) << object;
    ConfigObject* crossover = model.pcFindPoFromName("Crossover");
    ASSERT_NE(crossover, nullptr);
    // The properties are compared as text. Three bands agree with the Low, Mid and High outputs
    // that the mini meter paths are built from.
    EXPECT_EQ(crossover->getProperty("NumBands", OV4::KivValue()).toString(), "3");
    EXPECT_EQ(crossover->getProperty("MonoSub", OV4::KivValue()).toString(), "0");
}

// Advances the same meter in two separately loaded tables in step. Equal units after each read
// show that the movement follows from the number of reads alone; a clock or a shared random source
// could make the two drift apart.
TEST(DemoUnit, ALevelMeterMovesAtEveryReadWithinItsRangeAndTheSameWayInEveryRun) {
    UnitTable first = demo();
    UnitTable second = demo();
    // These references point into the two tables, so both tables must outlive them.
    UnitVariable& meter = *first.find(preset("OutputMeters", "LowLeftOutput"));
    UnitVariable& again = *second.find(preset("OutputMeters", "LowLeftOutput"));
    ASSERT_TRUE(meter.moving);
    std::set<std::string> seen;
    for (int read = 0; read < 48; ++read) {
        meter.advance();
        again.advance();
        EXPECT_GE(meter.units, meter.min);
        EXPECT_LE(meter.units, meter.max);
        EXPECT_EQ(meter.units, again.units) << read;
        seen.insert(meter.text);
    }
    // The texts are counted, not the units, since a change too small for the text format would not
    // be seen on the screen. With 48 reads, at least 41 distinct texts means that no more than
    // seven reads may repeat an earlier one.
    EXPECT_GT(seen.size(), 40u);
    // Meters of one unit stand at different points of the wave.
    EXPECT_NE(first.find(preset("OutputMeters", "LowRightOutput"))->phase, meter.phase);

    // The clip light is the counterpart: a read must leave it at "0".
    UnitVariable& clip = *first.find(preset("InputMeters", "LeftInputClip"));
    clip.advance();
    EXPECT_EQ(clip.text, "0");
}

TEST(DemoUnit, EveryLawVariableConvertsAndEveryChoiceVariableIsInStep) {
    UnitTable table = demo();
    int laws = 0;
    for (auto& [path, v] : table.variables) {
        if (v.law) {
            ++laws;
            fakeunit::UnitLaw const& law = *v.law;
            // Tries both ends and the middle of the law's range. For a law from -60 to 0 the units
            // set are -60, -30 and 0.
            for (double at : {0.0, 0.5, 1.0}) {
                // Works on a copy, because setUnits changes text and percent, and the choice check
                // further down still needs the values the fixture came with.
                UnitVariable probe = v;
                probe.setUnits(law.min() + at * (law.max() - law.min()));
                EXPECT_FALSE(probe.text.empty()) << path;
                EXPECT_NEAR(probe.percent, law.percentOf(probe.units), 1e-9) << path;
                // The small margin allows for floating-point rounding at the two ends of the
                // range.
                EXPECT_GE(probe.percent, -1e-6) << path;
                EXPECT_LE(probe.percent, 100 + 1e-6) << path;
                // The law reads its own text back to (about) the same value.
                EXPECT_NEAR(law.unitsOfText(probe.text), probe.units, 0.01 * (law.max() - law.min())) << path;
            }
        }
        // A choice is held three ways that must agree: the text, its index as units, and that
        // index formatted as raw. If the text is the second entry, units must be 1. Strings and
        // variables without choices have no index to compare.
        std::vector<std::string> choices = v.choiceTexts();
        if (v.isString || choices.empty()) continue;
        auto at = std::find(choices.begin(), choices.end(), v.text);
        ASSERT_NE(at, choices.end()) << path << " reads " << v.text;
        EXPECT_EQ(v.units, double(at - choices.begin())) << path;
        EXPECT_EQ(v.raw, fakeunit::formatNumber(v.units)) << path;
    }
    // Without this the law checks would pass unnoticed on a fixture in which no variable has a
    // law.
    EXPECT_GT(laws, 0);
}

TEST(DemoUnit, OnlyAStateVariableWithARangeCanMove) {
    // Here moving is spelled correctly but min and max are absent, so the missing range is what
    // makes parse() throw.
    EXPECT_THROW(
        UnitTable::parse("<unit><sv path=\"\\\\Preset\\M\\SV\\L\" text=\"0\" moving=\"true\"/></unit>", "x"),
        std::runtime_error);
    // The range is present this time, and the word "yes" is what is refused.
    EXPECT_THROW(
        UnitTable::parse(
            "<unit><sv path=\"\\\\Preset\\M\\SV\\L\" min=\"0\" max=\"1\" moving=\"yes\"/></unit>", "x"),
        std::runtime_error);
    // Without the moving attribute, a range alone does not make a variable move: advance() must
    // leave the units at -6.
    UnitTable still = UnitTable::parse(
        "<unit><sv path=\"\\\\Preset\\M\\SV\\L\" min=\"-40\" max=\"0\" units=\"-6\"/></unit>", "x");
    UnitVariable& level = *still.find("\\\\Preset\\M\\SV\\L");
    level.advance();
    EXPECT_EQ(level.units, -6.0);
}

TEST(DemoUnit, EachGraphicEqualiserHasItsThirtyOneBandsOnAGainLawWithACurve) {
    UnitTable table = demo();
    for (char const* object : {"StereoGEQ", "LeftGEQ", "RightGEQ"}) {
        SCOPED_TRACE(object);
        std::set<double> gains;
        // The band names come from the graph, so renaming a band there without renaming it in the
        // fixture shows up here as a missing variable.
        for (char const* band : GEQGraph::bands) {
            UnitVariable* v = table.find(preset(object, band));
            ASSERT_NE(v, nullptr) << band;
            EXPECT_TRUE(v->linked && v->exists && v->enabled) << band;
            EXPECT_EQ(v->min, -12.0);
            EXPECT_EQ(v->max, 12.0);
            EXPECT_EQ(v->format, "%.1f dB");
            EXPECT_GE(v->units, -12.0);
            EXPECT_LE(v->units, 12.0);
            gains.insert(v->units);
        }
        EXPECT_GT(gains.size(), 4u) << "a curve, not a flat line";
    }
    EXPECT_EQ(table.find(preset("StereoGEQ", "1.0 kHz"))->text, "-1.0 dB");
}

TEST(DemoUnit, TheSubHarmonicSynthesiserHasItsThreeLevelsAndIsSwitchedOff) {
    UnitTable table = demo();
    for (char const* sv : {"SubHarmonics", "SHS2436", "SHS3656"}) {
        UnitVariable* v = table.find(preset("SubharmonicSynth", sv));
        ASSERT_NE(v, nullptr) << sv;
        EXPECT_TRUE(v->linked && v->exists && v->enabled) << sv;
        EXPECT_LT(v->min, v->max) << sv;
        // Strictly inside the range, so each level stands visibly off both ends of its control.
        EXPECT_GT(v->units, v->min) << sv;
        EXPECT_LT(v->units, v->max) << sv;
    }
    // The on/off switch bears the same name as its object, so that name appears twice in the path.
    UnitVariable* onOff = table.find(preset("SubharmonicSynth", "SubharmonicSynth"));
    ASSERT_NE(onOff, nullptr);
    EXPECT_EQ(onOff->text, "Off");
    EXPECT_EQ(onOff->choices, (std::vector<std::string>{"Off", "On"}));
}

TEST(DemoUnit, TheSignalGeneratorHasItsTypeLevelAndFrequency) {
    UnitTable table = demo();
    UnitVariable* type = table.find(preset("SignalGenerator", "Type"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->choices, (std::vector<std::string>{"Pink Noise", "White Noise", "Sine"}));
    EXPECT_EQ(type->units, 1.0);
    EXPECT_EQ(type->text, "White Noise");
    struct Case {
        char const* sv;
        double min, max;
    };
    // These two take their range from a law, so the limits are read from v->law and not from the
    // variable's own min and max.
    for (Case const& c : {Case{"Level", -60, 0}, Case{"Frequency", 20, 20000}}) {
        UnitVariable* v = table.find(preset("SignalGenerator", c.sv));
        ASSERT_NE(v, nullptr) << c.sv;
        EXPECT_TRUE(v->law && v->exists && v->enabled) << c.sv;
        EXPECT_EQ(v->law->min(), c.min) << c.sv;
        EXPECT_EQ(v->law->max(), c.max) << c.sv;
        EXPECT_GT(v->units, c.min) << c.sv;
        EXPECT_LT(v->units, c.max) << c.sv;
    }
}

TEST(DemoUnit, EachDelayReportsItsAmountInMillisecondsFeetAndMetres) {
    UnitTable table = demo();
    for (char const* object : {"Back Line Delay", "High Outputs Delay", "Mid Outputs Delay", "Low Outputs Delay"}) {
        UnitVariable* amount = table.find(preset(object, "Amount"));
        ASSERT_NE(amount, nullptr) << object;
        double ms = 0, ft = 0, m = 0;
        // All three numbers must be read before going on. The variables start at zero, and zeros
        // would satisfy the conversions below even if the text held no numbers.
        ASSERT_EQ(std::sscanf(amount->text.c_str(), "%lf/%lf/%lf", &ms, &ft, &m), 3) << amount->text;
        // Sound covers 0.343 m in a millisecond and a foot is 0.3048 m, so 10 ms should read about
        // 11.25 ft and 3.43 m. The tolerance leaves room for figures rounded to two decimals.
        EXPECT_NEAR(ft, ms * 0.343 / 0.3048, 0.01) << object;  // sound at 343 m/s
        EXPECT_NEAR(m, ms * 0.343, 0.01) << object;
        // An exact comparison: the milliseconds in the text must carry every digit of the units,
        // so an amount with more decimals than the text shows would fail.
        EXPECT_EQ(amount->units, ms) << object;
        EXPECT_EQ(amount->percent, ms) << object << ": 0 to 100 ms";
        ASSERT_NE(table.find(preset(object, "Delay")), nullptr) << object;
    }
}

}  // namespace

// Stands after the unnamed namespace has closed, but demo() and preset() are still visible because
// it is the same translation unit.
TEST(DemoUnit, ServesTheParametricEqualisersBandsAndTheRoomsMeasurements) {
    UnitTable table = demo();
    for (char const* object : {"RoomEQ", "High Outputs PEQ", "Mid Outputs PEQ", "Low Outputs PEQ"}) {
        for (int band = 1; band <= 8; ++band) {
            for (char const* value : {"Frequency", "Gain", "Q", "Slope"}) {
                const std::string path = preset(object, "Band_" + std::to_string(band) + "_" + value);
                UnitVariable* v = table.find(path);
                ASSERT_NE(v, nullptr) << path;
                // Band frequencies follow the logarithmic frequency law, as a unit's do.
                if (std::string(value) == "Frequency") {
                    ASSERT_TRUE(v->law.has_value()) << path;
                    EXPECT_EQ(v->law->name(), "FloatFrequency") << path;
                    EXPECT_GE(v->units, v->law->min()) << path;
                    EXPECT_LE(v->units, v->law->max()) << path;
                    // A frequency has its limits in the law, so the checks on linked, min and max
                    // below are left to the gain, Q and slope.
                    continue;
                }
                EXPECT_TRUE(v->linked) << path;
                EXPECT_GE(v->units, v->min) << path;
                EXPECT_LE(v->units, v->max) << path;
            }
            // The shape is a choice: its units are the index the screen's shape buttons light on.
            UnitVariable* type = table.find(preset(object, "Band_" + std::to_string(band) + "_Type"));
            ASSERT_NE(type, nullptr);
            EXPECT_EQ(type->choices, (std::vector<std::string>{"Bell", "Low Shelf", "High Shelf"}));
            // Guards the index on the next line, which would otherwise run past the three choices.
            // Units of 2 must go with "High Shelf".
            ASSERT_LT(type->units, 3.0);
            EXPECT_EQ(type->text, type->choices[size_t(type->units)]);
        }
        if (std::string(object) != "RoomEQ") {
            EXPECT_EQ(table.find(preset(object, "Response")), nullptr) << "only the room is measured";
            EXPECT_EQ(table.find(preset(object, "Target")), nullptr);
        }
    }
    // 672 plausible levels; the target adds the two shaded ends' frequencies.
    auto numbers = [](std::string const& text) {
        std::vector<double> out;
        std::istringstream in(text);
        // Reading stops at the first entry that is not a number, so a damaged text gives a shorter
        // list and fails the size checks below.
        for (double v; in >> v;) out.push_back(v);
        return out;
    };
    UnitVariable* response = table.find(preset("RoomEQ", "Response"));
    UnitVariable* target = table.find(preset("RoomEQ", "Target"));
    ASSERT_NE(response, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(response->isString && target->isString);
    const std::vector<double> levels = numbers(response->text);
    ASSERT_EQ(levels.size(), 672u);
    for (double level : levels) EXPECT_TRUE(level > -40.0 && level < 20.0) << level;
    const std::vector<double> aim = numbers(target->text);
    // Has to be an ASSERT, since entries 672 and 673 are read next. They follow the 672 levels,
    // and the lower frequency must come first.
    ASSERT_EQ(aim.size(), 674u);
    EXPECT_LT(aim[672], aim[673]);
}

TEST(DemoUnit, ServesTheCompressorsCurveInputLevelAndAMovingThresholdMeter) {
    UnitTable table = demo();
    struct Range {
        char const* sv;
        double min, max;
    };
    for (Range const& r : {Range{"Threshold", -60, 0}, Range{"Ratio", 1, 100}, Range{"Gain", 0, 24},
                           Range{"SilkBend", 0, 30}, Range{"MaxInputLevel", 0, 100}, Range{"ThresholdMeter", 0, 3}}) {
        UnitVariable* v = table.find(preset("Compressor", r.sv));
        ASSERT_NE(v, nullptr) << r.sv;
        EXPECT_TRUE(v->linked) << r.sv;
        EXPECT_EQ(v->min, r.min) << r.sv;
        EXPECT_EQ(v->max, r.max) << r.sv;
        // Only the meter the screen polls moves.
        EXPECT_EQ(v->moving, std::string(r.sv) == "ThresholdMeter") << r.sv;
    }
    // These settings are compared exactly, so moving the fixture's threshold, ratio or SilkBend
    // means changing them here as well.
    EXPECT_EQ(table.find(preset("Compressor", "Threshold"))->units, -24.0);
    EXPECT_EQ(table.find(preset("Compressor", "Ratio"))->units, 4.0);
    EXPECT_EQ(table.find(preset("Compressor", "SilkBend"))->units, 6.0);
    EXPECT_GT(table.find(preset("Compressor", "MaxInputLevel"))->percent, 50.0);
}

TEST(DemoUnit, ServesEachOutputLimitersCurveInputLevelAndThresholdMeter) {
    UnitTable table = demo();
    struct Range {
        char const* sv;
        double min, max;
    };
    for (char const* object : {"High Outputs Limiter", "Mid Outputs Limiter", "Low Outputs Limiter"}) {
        for (Range const& r : {Range{"Threshold", -60, 0}, Range{"SilkBend", 0, 30}, Range{"MaxInputLevel", 0, 100},
                               Range{"ThresholdMeter", 0, 3}}) {
            UnitVariable* v = table.find(preset(object, r.sv));
            ASSERT_NE(v, nullptr) << object << " " << r.sv;
            EXPECT_TRUE(v->linked) << object << " " << r.sv;
            EXPECT_EQ(v->min, r.min) << object << " " << r.sv;
            EXPECT_EQ(v->max, r.max) << object << " " << r.sv;
            // Nothing moves: the meters screen's end-to-end run reads the limiters' lights as fixed.
            EXPECT_FALSE(v->moving) << object << " " << r.sv;
        }
        // The limiters need not share one threshold: anything from -14.5 to -9.5 passes.
        EXPECT_NEAR(table.find(preset(object, "Threshold"))->units, -12.0, 2.5) << object;
        EXPECT_EQ(table.find(preset(object, "SilkBend"))->units, 6.0) << object;
        EXPECT_NE(table.find(preset(object, "Limiter")), nullptr) << object;
    }
}

TEST(DemoUnit, ServesTheCrossoversBandsWithSlopeChoicesAndThePolarityUnderBothNames) {
    UnitTable table = demo();
    // MonoSub must offer the same variables as the three bands, although the fixture's
    // configuration has its MonoSub property at 0.
    for (char const* band : {"Band_1", "Band_2", "Band_3", "MonoSub"}) {
        const std::string p = band;
        for (char const* f : {"_HPFrequency", "_LPFrequency"}) {
            UnitVariable* v = table.find(preset("Crossover", p + f));
            ASSERT_NE(v, nullptr) << p + f;
            ASSERT_TRUE(v->law.has_value()) << p + f;
            EXPECT_EQ(v->law->name(), "FloatFrequency") << p + f;
            // 15.9 has no exact binary form and is compared with a tolerance; 20100 has one and is
            // compared exactly.
            EXPECT_NEAR(v->law->min(), 15.9, 1e-6) << p + f;
            EXPECT_EQ(v->law->max(), 20100.0) << p + f;
        }
        UnitVariable* gain = table.find(preset("Crossover", p + "_Gain"));
        ASSERT_NE(gain, nullptr) << p;
        EXPECT_TRUE(gain->linked) << p;
        for (char const* t : {"_HPType", "_LPType"}) {
            UnitVariable* v = table.find(preset("Crossover", p + t));
            ASSERT_NE(v, nullptr) << p + t;
            // The size is asserted before entries 0 and 8 are read. Twelve choices also explain
            // the limits on the units below, which are the indexes 0 to 11.
            ASSERT_EQ(v->choices.size(), 12u) << p + t;
            EXPECT_EQ(v->choices.front(), "BW 6");
            EXPECT_EQ(v->choices[8], "LR 12") << "Linkwitz-Riley from type 8";
            EXPECT_GE(v->units, 0.0);
            EXPECT_LE(v->units, 11.0);
        }
        // The second name ends in a real backslash followed by the letter f, not in a form feed.
        // Both names must be served, each with the same two choices.
        for (std::string const& name : {p + "_Polarity", p + "_Polarity\\f"}) {
            UnitVariable* v = table.find(preset("Crossover", name));
            ASSERT_NE(v, nullptr) << name;
            EXPECT_EQ(v->choices, (std::vector<std::string>{"Normal", "Inverted"})) << name;
        }
    }
}

TEST(DemoUnit, TheAnalysersLevelTextsEachHoldThirtyOneLevelsWithinItsRange) {
    UnitTable table = demo();
    UnitVariable* levels = table.find(preset("RTA", "AllMeters"));
    ASSERT_NE(levels, nullptr);
    EXPECT_TRUE(levels->isString);
    // A copy, so that the variable's current text can be added and checked along with the moving
    // ones while the table stays as loaded.
    std::vector<std::string> texts = levels->movingTexts;
    EXPECT_GE(texts.size(), 2u) << "the bars move";
    texts.push_back(levels->text);
    for (std::string const& text : texts) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        std::vector<double> values;
        for (double v; in >> v;) values.push_back(v);
        // The loop ends either at the end of the text or at an entry that is not a number; only in
        // the first case is the end-of-file flag set. "-12 -9 x" would stop at the x.
        EXPECT_TRUE(in.eof()) << "every entry is a number";
        ASSERT_EQ(values.size(), 31u);
        for (double v : values) {
            EXPECT_GT(v, -50.0);
            EXPECT_LT(v, 10.0);
        }
    }
}

TEST(DemoUnit, FeedbackSuppressionHasAboutSixNotchesAModeAndNothingToClear) {
    UnitTable table = demo();
    int active = 0;
    for (int band = 1; band <= 12; ++band) {
        const std::string prefix = "Band_" + std::to_string(band) + "_";
        SCOPED_TRACE(prefix);
        for (char const* sv : {"Frequency", "Gain", "Q", "FilterStatus"})
            ASSERT_NE(table.find(preset("Zrn", prefix + sv)), nullptr) << sv;
        const double frequency = table.find(preset("Zrn", prefix + "Frequency"))->units;
        const double gain = table.find(preset("Zrn", prefix + "Gain"))->units;
        EXPECT_GE(frequency, 20.0);
        EXPECT_LE(frequency, 20000.0);
        EXPECT_GT(table.find(preset("Zrn", prefix + "Q"))->units, 0.0);
        // A gain of zero marks a notch that is not in use. It is left out of the count, but its
        // frequency and Q must still be valid.
        if (gain != 0.0) {
            ++active;
            EXPECT_GE(gain, -15.0);
            EXPECT_LE(gain, -3.0);
        }
    }
    EXPECT_GE(active, 4);
    EXPECT_LE(active, 8);
    ASSERT_NE(table.find(preset("Zrn", "FilterMode")), nullptr);
    EXPECT_FALSE(table.find(preset("Zrn", "FilterMode"))->text.empty());
    for (char const* sv : {"ClearLive", "ClearAll"}) {
        ASSERT_NE(table.find(preset("Zrn", sv)), nullptr) << sv;
        EXPECT_EQ(table.find(preset("Zrn", sv))->text, "0") << sv;
    }
}

TEST(DemoUnit, ServesThePresetScreensHundredSlotsTheCurrentOneItsChangedFlagAndCommands) {
    UnitTable table = demo();
    std::string const base = "\\\\Storage\\Presets\\SV\\";
    std::set<std::string> names;
    int empty = 0;
    for (int slot = 1; slot <= 100; ++slot) {
        UnitVariable* v = table.find(base + "Name_" + std::to_string(slot));
        ASSERT_NE(v, nullptr) << slot;
        EXPECT_TRUE(v->isString) << slot;
        // Counted apart from the set of names, which would merge several empty slots into one
        // entry.
        empty += v->text.empty() ? 1 : 0;
        names.insert(v->text);
    }
    EXPECT_EQ(empty, 1);
    // A name made of markup characters shows that the fixture's escaping survives the XML parser
    // and reaches the screen as plain text. The set holds a name once, so this means at least one
    // slot carries it.
    EXPECT_EQ(names.count("</>"), 1u);
    EXPECT_EQ(table.find(base + "Name_12")->text, "Club Night");
    for (char const* command : {"Recall", "Store", "ReloadPreset", "RenamePreset", "CurrentPreset"})
        ASSERT_NE(table.find(base + command), nullptr) << command;
    EXPECT_EQ(table.find(base + "Changed")->text, "Unchanged");
}

TEST(DemoUnit, ServesWhatTheUtilitiesScreenShowsAndTheRebootItWrites) {
    UnitTable table = demo();
    EXPECT_EQ(table.attributes.at("\\\\Node\\AT\\Instance_Name"), "Demo RZ4");
    // The discovery screen's tests load the same fixture and replace only the name and the class,
    // so they expect this version too; change them together.
    EXPECT_EQ(table.attributes.at("\\\\Node\\AT\\Software_Version"), "2.4.1");
    // Reboot sits directly under the node, with no object name between, so its path is written out
    // and not built with preset().
    UnitVariable* reboot = table.find("\\\\Node\\SV\\Reboot");
    ASSERT_NE(reboot, nullptr);
    EXPECT_EQ(reboot->text, "No");
}
