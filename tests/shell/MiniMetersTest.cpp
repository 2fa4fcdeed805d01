// The mini meters: their shapes as a table, their bindings against an offline unit connection, and
// the 16 rectangles they draw each frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "shell/MiniMeters.h"
#include "tests/shell/ShellTestSupport.h"
#include "tools/fakeunit/FakeUnit.h"

namespace {

using shelltest::OfflineUnit;
using Lines = std::vector<std::string>;

// The colour parts are eighths-of-a-byte style fractions rounded to six digits, for example
// 0.823529 for 210/255, 0.0705882 for 18/255 and 0.458824 for 117/255. Compare them through
// sameColour(), which allows for that rounding, and not for exact equality.
const fw::ccColor4F kRed{1.f, 0.2f, 0.f, 1.f};
const fw::ccColor4F kYellow{1.f, 0.823529f, 0.f, 1.f};
const fw::ccColor4F kGreen{0.f, 1.f, 0.0705882f, 1.f};
const fw::ccColor4F kGrey{0.458824f, 0.458824f, 0.458824f, 1.f};
const fw::ccColor4F kBlack{0.f, 0.f, 0.f, 1.f};
// Alpha 0 makes the rectangle invisible, but it is still drawn: a limiter in state 3 keeps its
// place in the list of rectangles that the frame tests count.
const fw::ccColor4F kClear{0.f, 0.f, 0.f, 0.f};

std::string describe(fw::ccColor4F c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a);
}

// Each channel must agree on its own, so a small error in one cannot be offset by another. A NaN
// channel makes its comparison false and the colours count as different.
bool sameColour(fw::ccColor4F a, fw::ccColor4F b) {
    return std::fabs(a.r - b.r) < 1e-6f && std::fabs(a.g - b.g) < 1e-6f && std::fabs(a.b - b.b) < 1e-6f &&
           std::fabs(a.a - b.a) < 1e-6f;
}

TEST(MiniMetersShapeTest, EachSlotGetsTheColourAndRectangleOfItsValue) {
    struct Case {
        const char* what;
        int slot;
        float value;
        int mute;
        bool mobile;
        fw::ccColor4F colour;
        float x0, y0, x1, y1;
    };
    // A bar starts at y 16 and grows 40 units over 30 dB, so 1 dB is 40/30. The shortest visible
    // bar is that 1 dB step and ends at about 17.33. A reading of -29 dB reaches the same height
    // by the scale itself, (30 - 29) * 40/30, which is why it sits beside -50 dB in the table.
    const float minimal = 16.f + 40.f / 30.f;
    // Slots 0 to 7 are level bars, and slots 8 to 15 are the square marks above them at the same x
    // positions. The scale is not capped at 0 dB: +3 dB gives 33/30 * 40 = 44 and ends at 60. The
    // mobile rows are the desktop figures times 0.625, for example x 48 becomes 30 and y 56
    // becomes 35.
    const Case cases[] = {
        {"below -50 dB no bar", 0, -50.1f, 0, false, kGreen, 12, 16, 18, 16},
        {"-50 dB the minimal bar", 1, -50.f, 0, false, kGreen, 22, 16, 28, minimal},
        {"-29 dB still the minimal bar", 2, -29.f, 0, false, kGreen, 48, 16, 54, minimal},
        {"-20 dB a third of the bar", 3, -20.f, 0, false, kGreen, 58, 16, 64, 16.f + 40.f / 3.f},
        {"-3 dB green", 4, -3.f, 0, false, kGreen, 75, 16, 81, 16.f + 40.f * 0.9f},
        {"-2 dB yellow", 5, -2.f, 0, false, kYellow, 85, 16, 91, 16.f + 40.f * (1.f - 2.f / 30.f)},
        {"-1.5 dB still yellow", 6, -1.5f, 0, false, kYellow, 102, 16, 108, 16.f + 40.f * 0.95f},
        {"0 dB the full red bar", 7, 0.f, 0, false, kRed, 112, 16, 118, 56},
        {"+3 dB overshoots", 7, 3.f, 0, false, kRed, 112, 16, 118, 60},
        {"a muted output a full grey bar", 4, -60.f, 1, false, kGrey, 75, 16, 81, 56},
        {"a mute on an input meter does nothing", 0, -60.f, 1, false, kGreen, 12, 16, 18, 16},
        {"a mute other than 1 does nothing", 3, 0.f, 2, false, kRed, 58, 16, 64, 56},
        {"clip 1 red", 8, 1.f, 0, false, kRed, 12, 61, 18, 67},
        {"clip 0.5 black", 9, 0.5f, 0, false, kBlack, 22, 61, 28, 67},
        {"clip 0 black", 8, 0.f, 0, false, kBlack, 12, 61, 18, 67},
        {"limiter 0 green", 10, 0.f, 0, false, kGreen, 48, 61, 54, 67},
        {"limiter 1 yellow", 11, 1.f, 0, false, kYellow, 58, 61, 64, 67},
        {"limiter 2 red", 13, 2.f, 0, false, kRed, 85, 61, 91, 67},
        {"limiter 3 transparent", 15, 3.f, 0, false, kClear, 112, 61, 118, 67},
        {"mobile level", 2, 0.f, 0, true, kRed, 30, 10, 33.75f, 35},
        {"mobile mark", 14, 0.f, 0, true, kGreen, 63.75f, 38.125f, 67.5f, 41.875f},
    };
    for (const Case& c : cases) {
        // The shape depends on the arguments alone, so the table needs neither a node nor a unit
        // connection.
        const MiniMeters::Shape s = MiniMeters::meterShape(c.slot, c.value, c.mute, c.mobile);
        EXPECT_TRUE(sameColour(s.colour, c.colour)) << c.what << ": " << describe(s.colour);
        EXPECT_FLOAT_EQ(s.origin.x, c.x0) << c.what;
        EXPECT_FLOAT_EQ(s.origin.y, c.y0) << c.what;
        EXPECT_FLOAT_EQ(s.destination.x, c.x1) << c.what;
        // The upper edge is the one figure that comes out of a division, so the table and
        // meterShape() may round it differently; the other three edges are held to float equality.
        EXPECT_NEAR(s.destination.y, c.y1, 1e-4f) << c.what;
    }
}

// A slot without a reading holds NaN, as getValue() shows after clearReadings(). NaN fails every
// ordered comparison, so a range check can let it through. The upper edge must equal the lower one
// at y 16, which leaves a bar of no height.
TEST(MiniMetersShapeTest, ANaNReadingShowsNoBar) {
    const MiniMeters::Shape s = MiniMeters::meterShape(0, std::nanf(""), 0, false);
    EXPECT_FLOAT_EQ(s.destination.y, 16.f);
}

// --- Bindings ---

std::string meterPath(const std::string& object, const std::string& sv) {
    // The quotes are part of the text that goes over the connection. For InputMeters and LeftInput
    // the result reads "\\Preset\InputMeters\SV\LeftInput\f", with two backslashes in front and
    // single ones between the parts.
    return "\"\\\\Preset\\" + object + "\\SV\\" + sv + "\\f\"";
}
std::string mutePath(const std::string& sv) {
    // Mutes end in \* where meters end in \f, and their reports carry four quoted values where a
    // meter reply carries one; muteReport() builds that longer form.
    return "\"\\\\Preset\\OutputGains\\SV\\" + sv + "\\*\"";
}
std::string meterReply(const std::string& object, const std::string& sv, const std::string& value) {
    return "get " + meterPath(object, sv) + " \"" + value + "\"";
}
/// The unit answers a subscription with "subr" and reports later changes with "set".
std::string muteReport(const std::string& word, const std::string& sv, const std::string& value) {
    return word + " " + mutePath(sv) + " \"" + value + "\" \"" + value + "\" \"0\" \"" + value + "\"";
}

// The order is that of the mute index: getMute(0) is LowLeft and getMute(5) is HighRight. Tests
// compare whole lists of lines, so a change of the binding order shows up here.
const Lines kMuteSubscriptions = {
    "sub " + mutePath("LowLeftOutputMute"),  "sub " + mutePath("LowRightOutputMute"),
    "sub " + mutePath("MidLeftOutputMute"),  "sub " + mutePath("MidRightOutputMute"),
    "sub " + mutePath("HighLeftOutputMute"), "sub " + mutePath("HighRightOutputMute"),
};

// Adds a frame length that suits the meters' timer to the overlay fixture, whose scene, renderer
// and step() the tests below use.
class MiniMetersTest : public shelltest::OverlayTest {
protected:
    /// Steps of 1/32 s, which add up to 0.125 s without rounding.
    void tick() { step(1.f / 32.f); }
    MiniMeters* addMeters(MiniMeters* meters) {
        scene->addChild(meters);
        return meters;
    }
};

// Checks both halves of subscribe(): the six mute lines go out during the call, and the meter
// requests only when the timer has run for an eighth of a second.
TEST_F(MiniMetersTest, SubscribingBindsTheMutesAtOnceAndAsksForTheMetersInSlotOrder) {
    OfflineUnit unit("127.0.3.1");
    MiniMeters* meters = addMeters(MiniMeters::create());
    meters->subscribe();
    // Meters read on request send nothing until asked; the mutes subscribe as they are bound.
    EXPECT_EQ(unit.sent(), kMuteSubscriptions);
    // The first frame only starts the timer and the next four add up to 4/32 = 0.125 s, so five
    // frames bring exactly one round of requests.
    for (int i = 0; i < 5; ++i) tick();
    // Slot order 0, 1, 8, 9, 2, 3, 10, 11, ...: the second binding of a limiter finds the first
    // one's request still open.
    const Lines requests = {
        "asyncget " + meterPath("InputMeters", "LeftInput"),
        "asyncget " + meterPath("InputMeters", "RightInput"),
        "asyncget " + meterPath("InputMeters", "LeftInputClip"),
        "asyncget " + meterPath("InputMeters", "RightInputClip"),
        "asyncget " + meterPath("OutputMeters", "LowLeftOutput"),
        "asyncget " + meterPath("OutputMeters", "LowRightOutput"),
        "asyncget " + meterPath("Low Outputs Limiter", "ThresholdMeter"),
        "asyncget " + meterPath("OutputMeters", "MidLeftOutput"),
        "asyncget " + meterPath("OutputMeters", "MidRightOutput"),
        "asyncget " + meterPath("Mid Outputs Limiter", "ThresholdMeter"),
        "asyncget " + meterPath("OutputMeters", "HighLeftOutput"),
        "asyncget " + meterPath("OutputMeters", "HighRightOutput"),
        "asyncget " + meterPath("High Outputs Limiter", "ThresholdMeter"),
    };
    // Sixteen slots give 13 requests, because the two slots of each of the three limiters share
    // one variable. The mute lines are not repeated here since sent() hands out only what was sent
    // after the previous call.
    EXPECT_EQ(unit.sent(), requests);
}

TEST_F(MiniMetersTest, AnsweredMetersAreAskedForAgainEveryEighthOfASecondAndOpenRequestsAreNot) {
    OfflineUnit unit("127.0.3.2");
    MiniMeters* meters = addMeters(MiniMeters::create());
    meters->subscribe();
    // Takes the mute subscriptions out of the way, so that the loop sees only what the frames
    // send.
    unit.sent();
    const std::string request = "asyncget " + meterPath("InputMeters", "LeftInput");
    std::vector<int> askedAt;
    // The lines are collected after each frame, which ties a request to the frame that sent it.
    // The replies stop with frame 23, so the request of frame 24 stays open and frames 28, 32 and
    // 36 must not repeat it.
    for (int frame = 0; frame < 40; ++frame) {
        tick();
        for (const std::string& line : unit.sent()) {
            if (line == request) askedAt.push_back(frame);
        }
        if (frame < 24) unit.receive({meterReply("InputMeters", "LeftInput", "-20")});
    }
    // The timer's first frame only starts it; then one request per four frames of 1/32 s, and none
    // once the unit stops answering the last one (asked at frame 24).
    EXPECT_EQ(askedAt, (std::vector<int>{4, 8, 12, 16, 20, 24}));
}

TEST_F(MiniMetersTest, ValuesReachTheirSlotsAndUnsubscribingEndsTheBindingsButKeepsThem) {
    OfflineUnit unit("127.0.3.3");
    MiniMeters* meters = addMeters(MiniMeters::create());
    meters->subscribe();
    // No frame has run, so no meter has been asked for yet; a reply still reaches its slots,
    // because the bindings exist from subscribe() on.
    unit.receive({meterReply("InputMeters", "RightInput", "-7.5"),
                  meterReply("InputMeters", "LeftInputClip", "1"),
                  meterReply("Mid Outputs Limiter", "ThresholdMeter", "2"),
                  muteReport("subr", "HighRightOutputMute", "1")});
    EXPECT_FLOAT_EQ(meters->getValue(1), -7.5f);
    EXPECT_FLOAT_EQ(meters->getValue(8), 1.f);
    // One reply from the Mid limiter fills both of its slots, 12 and 13.
    EXPECT_FLOAT_EQ(meters->getValue(12), 2.f);
    EXPECT_FLOAT_EQ(meters->getValue(13), 2.f);
    // Mutes are counted by output and not by slot: index 5 is HighRight, whose level bar is slot
    // 7, two further on because slots 0 and 1 are the inputs.
    EXPECT_EQ(meters->getMute(5), 1);
    unit.sent();

    meters->unsubscribe();
    EXPECT_FALSE(meters->isSubscribed());
    const Lines ends = {
        "unsub " + mutePath("LowLeftOutputMute"),  "unsub " + mutePath("LowRightOutputMute"),
        "unsub " + mutePath("MidLeftOutputMute"),  "unsub " + mutePath("MidRightOutputMute"),
        "unsub " + mutePath("HighLeftOutputMute"), "unsub " + mutePath("HighRightOutputMute"),
    };
    // Only the mutes need an end on the wire. The meters are read by single requests, so dropping
    // their bindings sends nothing.
    EXPECT_EQ(unit.sent(), ends);
    unit.receive(
        {meterReply("InputMeters", "RightInput", "-40"), muteReport("set", "HighRightOutputMute", "0")});
    // Ten frames are more than two request periods, enough for a timer left running to show itself
    // by sending a line.
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(unit.sent(), Lines{});
    // The old values must survive both the unsubscribing and the late reports of -40 and 0;
    // emptying them is left to clearReadings().
    EXPECT_FLOAT_EQ(meters->getValue(1), -7.5f);
    EXPECT_EQ(meters->getMute(5), 1);

    // A second subscribe() has to start over and send the same six lines, so unsubscribing may
    // leave no binding marked as still in place.
    meters->subscribe();
    EXPECT_EQ(unit.sent(), kMuteSubscriptions);
}

TEST_F(MiniMetersTest, DestroyingSubscribedMetersEndsTheirBindings) {
    OfflineUnit unit("127.0.3.4");
    MiniMeters* meters = addMeters(MiniMeters::create());
    meters->subscribe();
    unit.sent();
    // The node is removed without a call to unsubscribe(), so its own clean-up has to end the
    // bindings. The pointer must not be used after this line.
    scene->removeChild(meters, true);
    step();
    // The six lines are the ends of the six mute subscriptions; the subscribing itself was taken
    // out by sent() before the removal.
    EXPECT_EQ(unit.sent().size(), 6u);
    // A late report must find no binding writing into the freed node (the sanitizers watch).
    unit.receive(
        {meterReply("InputMeters", "LeftInput", "-3"), muteReport("subr", "LowLeftOutputMute", "1")});
}

/// The solid rectangles of the last frame, in drawing order.
std::vector<fw::RecordingRenderer::Command> rectangles(fw::RecordingRenderer& renderer) {
    std::vector<fw::RecordingRenderer::Command> rects;
    for (const auto& c : renderer.commands()) {
        // A filled rectangle arrives as a fan of four vertices. Other commands of the frame are
        // passed over, and the order of the rest is kept because the tests compare by position.
        if (c.type == fw::Primitive::TriangleFan && c.vertices.size() == 4) rects.push_back(c);
    }
    return rects;
}

TEST_F(MiniMetersTest, EachFrameDrawsTheSlotsWithAReadingInSlotOrder) {
    OfflineUnit unit("127.0.3.5");
    MiniMeters* meters = addMeters(MiniMeters::create());
    // An offset that differs in x and y shows that the shapes are drawn relative to the node: slot
    // 0 moves from (12, 16) to (112, 216).
    meters->setPosition(fw::CCPoint(100.f, 200.f));
    meters->subscribe();
    // The replies come in mixed order, while the rectangles must follow the slots. Five meter
    // replies make six rectangles, as the High limiter serves slots 14 and 15.
    unit.receive(
        {meterReply("InputMeters", "LeftInput", "0"), meterReply("OutputMeters", "MidLeftOutput", "-60"),
         muteReport("subr", "MidLeftOutputMute", "1"), meterReply("InputMeters", "RightInputClip", "1"),
         meterReply("InputMeters", "LeftInputClip", "0"),
         meterReply("High Outputs Limiter", "ThresholdMeter", "3")});
    step();
    const auto rects = rectangles(renderer);
    struct Expect {
        fw::ccColor4F colour;
        float x0, y0, x1, y1;
    };
    const Expect expected[] = {
        {kRed, 112, 216, 118, 256},    // slot 0 at 0 dB: full red bar
        {kGrey, 175, 216, 181, 256},   // slot 4 muted: full grey bar whatever its level
        {kBlack, 112, 261, 118, 267},  // slot 8: no clip (a first reading of 0 counts)
        {kRed, 122, 261, 128, 267},    // slot 9: clip
        {kClear, 202, 261, 208, 267},  // slot 14: limiter state 3 draws nothing
        {kClear, 212, 261, 218, 267},  // slot 15: the same limiter
    };
    // This has to stop the test on a mismatch, because the loop below uses the index of a drawn
    // rectangle to read the expected table.
    ASSERT_EQ(rects.size(), std::size(expected)) << "slots never answered draw nothing";
    for (size_t i = 0; i < rects.size(); ++i) {
        // Vertices 0 and 2 are opposite corners of the fan, so together they fix the whole
        // rectangle; the colour is read from the first vertex.
        const auto& v = rects[i].vertices;
        const Expect& e = expected[i];
        EXPECT_TRUE(sameColour(v[0].color, e.colour)) << i << ": " << describe(v[0].color);
        EXPECT_FLOAT_EQ(v[0].x, e.x0) << i;
        EXPECT_FLOAT_EQ(v[0].y, e.y0) << i;
        EXPECT_FLOAT_EQ(v[2].x, e.x1) << i;
        EXPECT_FLOAT_EQ(v[2].y, e.y1) << i;
    }
    meters->unsubscribe();
}

TEST_F(MiniMetersTest, NoBarShowsBeforeTheFirstReadingAndClearedReadingsShowNothingAgain) {
    OfflineUnit unit("127.0.3.6");
    MiniMeters* meters = addMeters(MiniMeters::create());
    step();
    EXPECT_EQ(rectangles(renderer).size(), 0u) << "a new node shows no level, clip or limiter mark";
    meters->subscribe();
    // Five frames are enough to send the first round of requests, so this checks the state between
    // asking and the first answer.
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(rectangles(renderer).size(), 0u) << "asked, not yet answered";
    for (int slot = 0; slot < MiniMeters::kSlotCount; ++slot) EXPECT_FALSE(meters->hasReading(slot)) << slot;

    // The mute belongs to slot 2, which has no reading. It must not bring up a grey bar by itself,
    // so slot 7 remains the only rectangle.
    unit.receive(
        {meterReply("OutputMeters", "HighRightOutput", "-10"), muteReport("subr", "LowLeftOutputMute", "1")});
    step();
    EXPECT_EQ(rectangles(renderer).size(), 1u);
    EXPECT_TRUE(meters->hasReading(7));

    // Unsubscribing comes first, so that no reply can fill a slot again after the readings are
    // cleared.
    meters->unsubscribe();
    meters->clearReadings();
    step();
    EXPECT_EQ(rectangles(renderer).size(), 0u);
    // A cleared level goes back to NaN and not to 0, since 0 dB would be a full red bar. Mutes go
    // back to 0, which is unmuted.
    EXPECT_TRUE(std::isnan(meters->getValue(7)));
    EXPECT_EQ(meters->getMute(0), 0);
}

// --- Against the fake unit ---

/// The meter and mute state variables the mini meters bind, as a unit serves them.
fakeunit::UnitTable meterUnit() {
    fakeunit::UnitTable table;
    // Units, text and raw form are all made from the same number, so a reading is the same
    // whichever form the unit answers with.
    auto add = [&](const std::string& object, const std::string& sv, double value) {
        fakeunit::UnitVariable v;
        v.path = "\\\\Preset\\" + object + "\\SV\\" + sv;
        v.setUnits(value);
        v.text = fakeunit::formatNumber(value);
        v.raw = fakeunit::formatNumber(value);
        table.add(v);
    };
    add("InputMeters", "LeftInput", -12);
    add("InputMeters", "RightInput", -14);
    add("InputMeters", "LeftInputClip", 0);
    add("InputMeters", "RightInputClip", 1);
    for (const char* band : {"Low", "Mid", "High"}) {
        add("OutputMeters", std::string(band) + "LeftOutput", -20);
        add("OutputMeters", std::string(band) + "RightOutput", -21);
    }
    add("Low Outputs Limiter", "ThresholdMeter", 0);
    add("Mid Outputs Limiter", "ThresholdMeter", 1);
    add("High Outputs Limiter", "ThresholdMeter", 2);
    // The names come from the meters' own table, so the fake unit serves just the mutes that get
    // bound. The comparison turns into 1 for MidRight, mute index 3, and 0 for the others.
    for (const std::string& mute : nsMiniMeters::MUTE_SV_STRINGS)
        add("OutputGains", mute, mute == "MidRightOutputMute");
    return table;
}

TEST_F(MiniMetersTest, AgainstTheFakeUnitTheMutesSubscribeFirstAndTheMetersAreAskedForInSlotOrder) {
    fakeunit::FakeUnit unit(meterUnit());
    unit.start();
    // The address is known once the unit has started, and it must be in place before subscribe()
    // binds the meters.
    ControlServices::_deviceDefinition.address = unit.address();
    Tarnhollow::ControllerManager& manager = OfflineUnit::manager();
    // The loop below calls process() itself on this thread, so the manager's request for work
    // needs no action.
    manager.workCallback = [] {};
    manager.setConnectionFactory([](Tarnhollow::ControllerManager& m, Tarnhollow::NetPath const& node) {
        return std::make_shared<Tarnhollow::TarnhollowConsoleDevice>(m, node, "19272");
    });

    MiniMeters* meters = addMeters(MiniMeters::create());
    meters->subscribe();
    // Frames run until every reading has come back; the deadline is only a hang guard.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto arrived = [&] {
        // Slot 15 is served by the last meter request of a round, slot 7 and slot 9 by earlier
        // ones, and mute 3 by a subscription. The values differ from an empty reading, as NaN
        // equals nothing.
        return meters->getValue(15) == 2.f && meters->getValue(9) == 1.f && meters->getMute(3) == 1 &&
               meters->getValue(7) == -21.f;
    };
    while (!arrived() && std::chrono::steady_clock::now() < guard) {
        tick();
        manager.process();
    }
    // Leaving the loop by the deadline must end the test here, before the checks that rely on the
    // readings.
    ASSERT_TRUE(arrived());
    EXPECT_FLOAT_EQ(meters->getValue(0), -12.f);
    EXPECT_FLOAT_EQ(meters->getValue(12), 1.f);
    EXPECT_FLOAT_EQ(meters->getValue(13), 1.f);
    EXPECT_EQ(meters->getMute(0), 0);

    Lines received;
    for (const std::string& line : unit.linesOf(1)) {
        // Only the lines about variables are compared; those that begin with "connect " belong to
        // setting up the connection.
        if (line.rfind("connect ", 0) != 0) received.push_back(line);
    }
    Lines expected = kMuteSubscriptions;
    for (const char* sv : {"LeftInput", "RightInput", "LeftInputClip", "RightInputClip"})
        expected.push_back("asyncget " + meterPath("InputMeters", sv));
    // Within a band the order is left level, right level, limiter, because the slots run 2, 3, 10,
    // 11 and the second limiter slot adds no request of its own.
    for (const char* band : {"Low", "Mid", "High"}) {
        expected.push_back("asyncget " + meterPath("OutputMeters", std::string(band) + "LeftOutput"));
        expected.push_back("asyncget " + meterPath("OutputMeters", std::string(band) + "RightOutput"));
        expected.push_back("asyncget " + meterPath(std::string(band) + " Outputs Limiter", "ThresholdMeter"));
    }
    // The loop may have run into further rounds of requests, so more lines are allowed. Only the
    // first 19 are compared, 6 mutes and 13 meters, and this check keeps that range inside the
    // list.
    ASSERT_GE(received.size(), expected.size());
    EXPECT_EQ(Lines(received.begin(), received.begin() + long(expected.size())), expected);

    // The bindings end while the manager still has its connection, and only then is the manager
    // reset.
    meters->unsubscribe();
    manager.reset();
}

}  // namespace
