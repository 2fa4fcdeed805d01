// Meters: the value-to-fraction scale, the drawn fill, the bound meters' aspects and disabled look,
// the range checks, and the peak meter's thresholds, overload notices and falling marker.
#include <cmath>

#include "controls/binding/ControlSVT.h"
#include "controls/bound/OV4Meter.h"
#include "controls/bound/PeakMeter.h"
#include "controls/bound/PeakMeterListener.h"
#include "controls/widgets/RZ4Meter.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "tests/controls/BoundWidgetTestSupport.h"

using namespace boundwidgettest;
using fw::CCPoint;
using fw::CCRect;
using fw::CCSize;

namespace {

const std::string LEVEL = R"(\Preset\Zrn\SV\Level)";
const std::string LEVEL_Q = R"("\\Preset\Zrn\SV\Level)";

class MeterTest : public WidgetTest {
protected:
    /// A plain meter of the test images on the range, placed with its centre at (500, 300).
    RZ4Meter* plain(float min, float max) {
        RZ4Meter* meter = RZ4Meter::create(Assets::meterBackground, Assets::meterFill);
        meter->setMaximumValue(max);
        meter->setMinimumValue(min);
        meter->setPosition(CCPoint(500.f, 300.f));
        scene->addChild(meter);
        return meter;
    }
    OV4Meter* bound(float min, float max, bool horizontal = false, bool inverted = false) {
        OV4Meter* meter = OV4Meter::create(Assets::meterBackground, Assets::meterFill, *manager, path(LEVEL),
                                           CT_METER_POLLED, horizontal, inverted, min, max);
        meter->setPosition(CCPoint(500.f, 300.f));
        scene->addChild(meter);
        return meter;
    }
    CCRect fill() { return extent(drawnWith(texture(Assets::meterFill))); }
};

// --- The scale ---

TEST_F(MeterTest, OneTableTurnsValuesIntoTheFilledPartOfTheBar) {
    struct Case {
        const char* what;
        float min, max;
        std::vector<float> steps;
        float value;
        float shownValue, fraction;
    };
    const Case cases[] = {
        {"linear", 0, 1, {}, 0.25f, 0.25f, 0.25f},
        {"linear on a negative range", -60, 0, {}, -30, -30, 0.5f},
        {"halfway through the middle of three segments", -60, 0, {-40, -20}, -30, -30, 0.5f},
        {"one step splits the bar in two", 0, 1, {0.25f}, 0.5f, 0.5f, (0.25f / 0.75f + 1.f) / 2.f},
        {"below the first step", 0, 1, {0.25f}, 0.125f, 0.125f, 0.25f},
        {"on a step", -60, 0, {-40, -20}, -20, -20, 2.f / 3.f},
        {"a step at either end is ignored", 0, 1, {0, 1}, 0.25f, 0.25f, 0.25f},
        {"a step outside the range is ignored", 0, 1, {-1, 2}, 0.25f, 0.25f, 0.25f},
        {"below the minimum shows the minimum", -60, 0, {}, -80, -60, 0},
        {"above the maximum shows the maximum", -60, 0, {}, 6, 0, 1},
        {"above the maximum with steps", -60, 0, {-40, -20}, 6, 0, 1},
    };
    for (const Case& c : cases) {
        RZ4Meter* meter = plain(c.min, c.max);
        for (float s : c.steps) meter->setStepValue(s);
        meter->setValue(c.value);
        EXPECT_FLOAT_EQ(meter->getValue(), c.shownValue) << c.what;
        EXPECT_NEAR(meter->getPercentValue(), c.fraction, 1e-6) << c.what;
        meter->removeFromParentAndCleanup(true);
    }
}

TEST_F(MeterTest, AReadingAboveTheMaximumAfterALowerOneFillsTheBar) {
    RZ4Meter* meter = plain(-60, 0);
    meter->setValue(-30);
    meter->setValue(3);
    EXPECT_FLOAT_EQ(meter->getPercentValue(), 1.f) << "an overload must not show the last reading";
    meter->setValue(std::nanf(""));
    EXPECT_FLOAT_EQ(meter->getPercentValue(), 1.f) << "a reading that is no number changes nothing";
}

TEST_F(MeterTest, RangeSettersOfAPlainMeterKeepARangeAndReclampTheValue) {
    RZ4Meter* meter = plain(0, 1);
    meter->setValue(0.5f);
    meter->setMinimumValue(2);
    EXPECT_FLOAT_EQ(meter->getMaximumValue(), 3.f);
    EXPECT_FLOAT_EQ(meter->getValue(), 2.f);
    meter->setMaximumValue(-1);
    EXPECT_FLOAT_EQ(meter->getMinimumValue(), -2.f);
    EXPECT_FLOAT_EQ(meter->getValue(), -1.f);
}

// --- The drawn bar (the test bar is 20 x 100, centred on (500, 300)) ---

TEST_F(MeterTest, TheFillIsDrawnOverTheFilledPartFromTheBarsStartingEnd) {
    struct Case {
        const char* what;
        bool horizontal, inverted;
        float value;
        CCRect drawn;
    };
    const float shortLength = 20.f * 20.f / 27.f;  // 20 points long, scaled by 20 / 27
    const Case cases[] = {
        {"vertical", false, false, 0.5f, CCRect(490, 250, 20, 50)},
        {"vertical, full", false, false, 1.f, CCRect(490, 250, 20, 100)},
        {"vertical, shorter than 27 points", false, false, 0.2f, CCRect(490, 250, 20, shortLength)},
        {"inverted: 1 - fraction, from the top", false, true, 0.25f, CCRect(490, 275, 20, 75)},
        {"horizontal", true, false, 0.5f, CCRect(450, 290, 50, 20)},
        {"horizontal, inverted, from the right", true, true, 0.25f, CCRect(475, 290, 75, 20)},
    };
    for (const Case& c : cases) {
        RZ4Meter* meter = new RZ4Meter(c.horizontal, c.inverted);
        meter->autorelease();
        ASSERT_TRUE(meter->initWithSprites(fw::extension::CCScale9Sprite::create(Assets::meterBackground),
                                           fw::extension::CCScale9Sprite::create(Assets::meterFill)));
        meter->setPreferredSize(c.horizontal ? CCSize(100, 20) : CCSize(20, 100));
        meter->setPosition(CCPoint(500.f, 300.f));
        scene->addChild(meter);
        meter->setValue(c.value);
        const CCRect bar = extent(drawnWith(texture(Assets::meterBackground)));
        EXPECT_TRUE(bar.equals(c.horizontal ? CCRect(450, 290, 100, 20) : CCRect(490, 250, 20, 100)))
            << c.what;
        const CCRect drawn = fill();
        EXPECT_NEAR(drawn.origin.x, c.drawn.origin.x, 1e-3) << c.what;
        EXPECT_NEAR(drawn.origin.y, c.drawn.origin.y, 1e-3) << c.what;
        EXPECT_NEAR(drawn.size.width, c.drawn.size.width, 1e-3) << c.what;
        EXPECT_NEAR(drawn.size.height, c.drawn.size.height, 1e-3) << c.what;
        meter->removeFromParentAndCleanup(true);
    }
}

// --- Bound meters ---

TEST_F(MeterTest, AMeterOnZeroToHundredWorksInPercentAndAnyOtherRangeInUnits) {
    OV4Meter* percent = bound(0, 100);
    EXPECT_EQ(percent->getTypedControlSV()->getAspect(), Tarnhollow::SV_ASPECT_PERCENT);
    receive("get " + LEVEL_Q + R"(\%" "40")");
    EXPECT_FLOAT_EQ(percent->getPercentValue(), 0.4f);
    EXPECT_FLOAT_EQ(percent->getValue(), 0.f) << "a percent reading leaves the value field alone";
    EXPECT_NEAR(fill().size.height, 40.f, 1e-3);
    percent->removeFromParentAndCleanup(true);

    for (float max : {99.5f, 100.f}) {
        const float min = max == 100.f ? 1.f : 0.f;
        OV4Meter* units = bound(min, max);
        EXPECT_EQ(units->getTypedControlSV()->getAspect(), Tarnhollow::SV_ASPECT_UNITS) << min << ".." << max;
        units->removeFromParentAndCleanup(true);
    }
}

TEST_F(MeterTest, AUnitsMeterShowsReadingsOnItsScaleAndANewMeterShowsTheMirroredReadingAtOnce) {
    OV4Meter* first = bound(-60, 0);
    EXPECT_EQ(first->getOpacity(), 100) << "dimmed until the unit answers";
    receive("get " + LEVEL_Q + R"(\f" "-12")");
    EXPECT_EQ(first->getOpacity(), 255);
    EXPECT_FLOAT_EQ(first->getValue(), -12.f);
    EXPECT_FLOAT_EQ(first->getPercentValue(), 0.8f);

    OV4Meter* second = bound(-60, -10);
    EXPECT_FLOAT_EQ(second->getValue(), -12.f);
    EXPECT_NEAR(second->getPercentValue(), 0.96f, 1e-6);
    EXPECT_EQ(second->getOpacity(), 255);

    second->setValue(-6);
    EXPECT_FLOAT_EQ(second->getValue(), -12.f) << "a bound meter's setValue writes and leaves the bar";
}

TEST_F(MeterTest, ADisabledMeterIsDrawnAtOpacity100AndKeepsItsLastReading) {
    OV4Meter* meter = bound(-60, 0);
    receive("get " + LEVEL_Q + R"(\f" "-30")");
    EXPECT_EQ(alpha(drawnWith(texture(Assets::meterFill))), 255);
    receive("set " + LEVEL_Q + R"(\Enabled" "false")");
    EXPECT_EQ(alpha(drawnWith(texture(Assets::meterBackground))), 100);
    EXPECT_EQ(alpha(drawnWith(texture(Assets::meterFill))), 100);
    receive("set " + LEVEL_Q + R"(\f" "-6")");
    EXPECT_FLOAT_EQ(meter->getValue(), -30.f);
    EXPECT_NEAR(fill().size.height, 50.f, 1e-3);
}

TEST_F(MeterTest, ABoundMetersRangeMustKeepItsMinimumBelowItsMaximum) {
    OV4Meter* meter = bound(-60, 0);
    EXPECT_EQ(failureOf([&] { meter->setMinimumValue(1); }), "OV4Meter attempt to set min > max");
    EXPECT_EQ(failureOf([&] { meter->setMaximumValue(-61); }), "OV4Meter attempt to set max < min");
    EXPECT_FLOAT_EQ(meter->getMinimumValue(), -60.f);
    EXPECT_FLOAT_EQ(meter->getMaximumValue(), 0.f);
    meter->setMinimumValue(-40);
    meter->setMaximumValue(-20);
    EXPECT_FLOAT_EQ(meter->getMinimumValue(), -40.f);
    EXPECT_FLOAT_EQ(meter->getMaximumValue(), -20.f);
    meter->removeFromParentAndCleanup(true);
    sent();

    struct Case {
        float min, max;
        bool made;
    };
    const Case cases[] = {{-60, -10, true}, {10, 20, true}, {-1, 1, true}, {20, 10, false}, {5, 5, false}};
    for (const Case& c : cases) {
        const std::string failure = failureOf([&] {
            OV4Meter* m = OV4Meter::create(Assets::meterBackground, Assets::meterFill, *manager, path(LEVEL),
                                           CT_METER_POLLED, false, false, c.min, c.max);
            EXPECT_FLOAT_EQ(m->getMinimumValue(), c.min);
            EXPECT_FLOAT_EQ(m->getMaximumValue(), c.max);
        });
        EXPECT_EQ(failure, c.made ? "(none)" : "OV4Meter attempt to set min > max") << c.min << ".." << c.max;
    }
}

// --- Peak meters ---

class Overloads : public PeakMeterListener {
public:
    void onOverloadChanged(bool overload) override { told.push_back(overload); }
    std::vector<bool> told;
};

class PeakMeterTest : public MeterTest {
protected:
    /// A peak meter of 20 x 100 centred on (500, 300) on the range, with the thresholds.
    PeakMeter* peak(float min, float max, float lower, float upper) {
        PeakMeter* meter = PeakMeter::create(Assets::meterBackground, Assets::meterFill, Assets::peak,
                                             *manager, path(LEVEL), 0, 100);
        meter->setMinimumValue(min);
        meter->setMaximumValue(max);
        meter->setLowerSignalThreshold(lower);
        meter->setUpperSignalThreshold(upper);
        // As the panel loader does: the marker starts on the starting value.
        meter->setValue(min);
        meter->setPeakLevel(min);
        meter->setPreferredSize(CCSize(20, 100));
        meter->setPosition(CCPoint(500.f, 300.f));
        scene->addChild(meter);
        return meter;
    }
    /// Where the marker is drawn: its bottom edge, in points above the bar's bottom.
    float markerHeight() { return extent(drawnWith(texture(Assets::peak))).origin.y - 250.f; }
};

TEST_F(PeakMeterTest, SignalThresholdsTurnSmallReadingsIntoNothingOrTheSignalLevel) {
    PeakMeter* meter = peak(0, 100, 5, 10);
    EXPECT_EQ(meter->getTypedControlSV()->getAspect(), Tarnhollow::SV_ASPECT_UNITS);
    struct Case {
        float reading, shown;
    };
    const Case cases[] = {{3, 0}, {5, 0}, {7, 10}, {10, 10}, {50, 50}, {-4, 0}};
    for (const Case& c : cases) {
        meter->setValue(c.reading);
        EXPECT_FLOAT_EQ(meter->getValue(), c.shown) << c.reading;
    }
}

TEST_F(PeakMeterTest, AnOverloadIsToldOnceAndEndsAtTheNextReadingBelowTheMaximumAboveTheThresholds) {
    PeakMeter* meter = peak(0, 100, 1, 1);
    Overloads overloads;
    meter->subscribeToMeterEvents(&overloads);
    for (float reading : {100.f, 120.f, 100.f}) meter->setValue(reading);
    EXPECT_EQ(overloads.told, std::vector<bool>{true});
    EXPECT_TRUE(meter->getOverloadState());
    EXPECT_FLOAT_EQ(meter->getPercentValue(), 1.f) << "the bar stays full during the overload";
    meter->setValue(0.5f);
    EXPECT_EQ(overloads.told, std::vector<bool>{true}) << "a reading under the thresholds does not end it";
    meter->setValue(50);
    meter->setValue(60);
    EXPECT_EQ(overloads.told, (std::vector<bool>{true, false}));
    EXPECT_FALSE(meter->getOverloadState());
}

TEST_F(PeakMeterTest, TheMarkerJumpsToHigherReadingsAndFallsOneHundredthOfTheRangePerStep) {
    struct Case {
        float min, max, high, low, fall;
    };
    const Case cases[] = {{0, 100, 80, 20, 1.f}, {-60, 0, -12, -48, 0.6f}, {-60, -10, -20, -55, 0.5f}};
    for (const Case& c : cases) {
        PeakMeter* meter = peak(c.min, c.max, c.min - 1, c.min - 1);
        meter->setValue(c.high);
        EXPECT_FLOAT_EQ(meter->getPeakLevel(), c.high) << c.min;
        EXPECT_NEAR(markerHeight(), (c.high - c.min) / (c.max - c.min) * 100.f, 1e-3) << c.min;
        meter->setValue(c.low);
        EXPECT_NEAR(meter->getPeakLevel(), c.high - c.fall, 1e-4)
            << c.min << ": one step at the lower reading";
        step(0.02f);  // the fall timer's first frame starts it
        for (int n = 2; n <= 3; ++n) {
            step(0.02f);
            EXPECT_NEAR(meter->getPeakLevel(), c.high - n * c.fall, 1e-4) << c.min << ": one step per 0.02 s";
        }
        for (int i = 0; i < 200 && meter->isScheduled(schedule_selector(PeakMeter::update)); ++i) step(0.02f);
        EXPECT_FALSE(meter->isScheduled(schedule_selector(PeakMeter::update))) << c.min << ": the fall stops";
        EXPECT_FLOAT_EQ(meter->getPeakLevel(), c.low) << c.min << ": on the level";
        EXPECT_NEAR(markerHeight(), (c.low - c.min) / (c.max - c.min) * 100.f, 1e-3) << c.min;
        meter->removeFromParentAndCleanup(true);
    }
}

TEST_F(PeakMeterTest, TheMarkerNeverRisesAboveTheMaximum) {
    PeakMeter* meter = peak(0, 100, 1, 1);
    meter->setPeakLevel(150);
    EXPECT_FLOAT_EQ(meter->getPeakLevel(), 100.f);
    meter->setValue(150);
    EXPECT_FLOAT_EQ(meter->getPeakLevel(), 100.f);
    EXPECT_NEAR(markerHeight(), 100.f, 1e-3);
}

TEST_F(PeakMeterTest, ResizingKeepsTheMarkerAtItsLevelAcrossTheBarsWidth) {
    PeakMeter* meter = peak(0, 100, 1, 1);
    meter->setValue(80);
    meter->setPreferredSize(CCSize(30, 200));
    const CCRect marker = extent(drawnWith(texture(Assets::peak)));
    EXPECT_NEAR(marker.origin.y - 200.f, 160.f, 1e-3) << "80% of the new height above the bar's bottom";
    EXPECT_NEAR(marker.size.width, 30.f, 1e-3);
    EXPECT_NEAR(marker.getMidX(), 500.f, 1e-3);
}

TEST_F(PeakMeterTest, ReadingsFromTheUnitAreDroppedWhileMuted) {
    PeakMeter* meter = peak(0, 100, 5, 10);
    receive("get " + LEVEL_Q + R"(\f" "50")");
    EXPECT_FLOAT_EQ(meter->getValue(), 50.f);
    meter->setMuteState(true);
    EXPECT_FLOAT_EQ(meter->getValue(), 0.f) << "muted, it shows the lower threshold's reading";
    receive("get " + LEVEL_Q + R"(\f" "70")");
    EXPECT_FLOAT_EQ(meter->getValue(), 0.f);
    meter->setMuteState(false);
    EXPECT_FLOAT_EQ(meter->getValue(), 70.f) << "unmuted, it shows the mirror's reading";
}

}  // namespace
