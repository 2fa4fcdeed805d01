// What the unit's lines do to a mirror: aspects, conversions, firing order, lists and resets.
#include "tests/link/LinkTestSupport.h"

using namespace linktest;

namespace {

/// One recorder per aspect 0 to 9, registered on a mirror.
struct AllAspects {
    TarnhollowConsoleGuiSV& sv;
    Recorder r[kAspectCount];
    std::vector<int> fired;  // every call in order, as aspect * 100 + the recorder's aspect
    explicit AllAspects(TarnhollowConsoleGuiSV& mirror) : sv(mirror) {
        for (int a = 0; a < kAspectCount; ++a) {
            r[a].action = [this, a](GuiSV&, SV_ASPECT_TYPE reported) { fired.push_back(reported * 100 + a); };
            sv.addCallback(&r[a].callback, static_cast<SV_ASPECT_TYPE>(a));
        }
    }
    ~AllAspects() {
        for (int a = 0; a < kAspectCount; ++a)
            sv.removeCallback(&r[a].callback, static_cast<SV_ASPECT_TYPE>(a));
    }
    /// The aspects reported to their own recorder, in order.
    std::vector<int> own() const {
        std::vector<int> out;
        for (int f : fired)
            if (f / 100 == f % 100) out.push_back(f % 100);
        return out;
    }
};
}  // namespace

using MirrorReceive = Link;

TEST_F(MirrorReceive, TheSuffixOfTheReceivedPathNamesTheAspectAndTheValueIsConvertedForIt) {
    struct Case {
        std::string line;
        int aspect;
        KivValue value;
    };
    const Case cases[] = {
        {"set " + Q + "\\$\" \"Rock\"", 0, KivValue(KivString("Rock"))},
        {"set " + Q + "\\$\" \"\"", 0, KivValue(KivString(""))},
        {"set " + Q + "\\EN\" \"Jazz\"", 0, KivValue(KivString("Jazz"))},
        {"set " + Q + "\" \"Pop\"", 0, KivValue(KivString("Pop"))},
        {"set " + Q + "\\f\" \"-3.5 dB\"", 1, KivValue(-3.5)},
        {"set " + Q + "\\f\" \"dB\"", 1, KivValue(0.0)},
        {"bumpr " + Q + "\\%\" \"12.25\"", 2, KivValue(12.25)},
        {"set " + Q + "\\r\" \"42\"", 3, KivValue(42)},  // parsed into the raw type set below (Long)
        {"set " + Q + "\\Enabled\" \"true\"", 6, KivValue(static_cast<unsigned char>(1))},
        {"set " + Q + "\\Enabled\" \"True\"", 6, KivValue(static_cast<unsigned char>(0))},
        {"set " + Q + "\\step\" \"5\"", 8, KivValue()},
        {"set " + Q + "\\Enabled\" \"true\" extra tokens", 6, KivValue(static_cast<unsigned char>(1))},
        {"set \\\\Preset\\Zrn\\SV\\Gain\\f 7", 1, KivValue(7.0)},
    };
    for (const auto& c : cases) {
        auto m = sv(P, GuiSV::FLAG_NOTIFY_UNCHANGED, OV4::KIV_LONG);
        AllAspects all(*m);
        sent();
        receive(c.line);
        EXPECT_EQ(m->getCurrentValue(static_cast<SV_ASPECT_TYPE>(c.aspect)), c.value) << c.line;
        EXPECT_TRUE(m->isCurrentValueValid(static_cast<SV_ASPECT_TYPE>(c.aspect))) << c.line;
        ASSERT_FALSE(all.fired.empty()) << c.line;
        EXPECT_EQ(all.fired.back() / 100, c.aspect) << c.line;
    }
}

TEST_F(MirrorReceive, AnAttributeReplyIsAspectNineWhateverItsSuffix) {
    auto attr = sv(R"(\\Node\AT\Class_Name)");
    AllAspects all(*attr);
    receive("get \"\\\\Node\\AT\\Class_Name\\*\" \"kovOrbitlineRZ4\"");
    EXPECT_EQ(attr->getCurrentValue(SV_ASPECT_ATTRIBUTE), KivValue(KivString("kovOrbitlineRZ4")));
    EXPECT_EQ(all.own(), (std::vector<int>{7, 6, 9}));
    // Plain and quoted paths address the same mirror.
    receive("get \\\\Node\\AT\\Class_Name other");
    EXPECT_EQ(attr->getCurrentValue(SV_ASPECT_ATTRIBUTE), KivValue(KivString("other")));
}

TEST_F(MirrorReceive, AnAllAspectsReplyFiresTheChangedAspectsInOrderAndLeavesAFloat64RawValue) {
    auto m = sv(P, 0, OV4::KIV_LONG);
    AllAspects all(*m);
    receive("set " + Q + "\\*\" \"-3.5 dB\" \"-3.5\" \"40\" \"-7\"");
    EXPECT_EQ(all.own(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_STRING), KivValue(KivString("-3.5 dB")));
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_UNITS), KivValue(-3.5));
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_PERCENT), KivValue(40.0));
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_RAW), KivValue(-7.0));
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_ALL), KivValue(-7.0));
    EXPECT_EQ(m->getRawDataType(), OV4::KIV_FLOAT64);

    all.fired.clear();
    receive("set " + Q + "\\*\" \"-3.5 dB\" \"-3.5\" \"40\" \"-7\"");
    EXPECT_EQ(all.own(), std::vector<int>{});
    receive("set " + Q + "\\*\" \"-3.5 dB\" \"-3.4\" \"40\" \"-7\"");
    EXPECT_EQ(all.own(), std::vector<int>{1});

    all.fired.clear();
    receive("set " + Q + "\\*\" \"x\" \"1\" \"55\" \"8\"");
    EXPECT_EQ(all.own(), (std::vector<int>{0, 1, 2, 3, 4}));

    // Only the aspects the line carries change; aspect 4 follows the raw value.
    all.fired.clear();
    receive("set " + Q + "\\*\" \"y\" \"2\"");
    EXPECT_EQ(all.own(), (std::vector<int>{0, 1}));
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_PERCENT), KivValue(55.0));
}

TEST_F(MirrorReceive, AFirstReplyFiresEvenWhenItEqualsTheEmptyStartValue) {
    // A value of 0 equals what a fresh mirror holds; as the first report it must still go out.
    for (bool all : {true, false}) {
        auto m = sv(P, 0, OV4::KIV_LONG);
        AllAspects fired(*m);
        receive(all ? "set " + Q + "\\*\" \"0\" \"0\" \"0\" \"0\"" : "set " + Q + "\\f\" \"0\"");
        EXPECT_EQ(fired.own(), all ? (std::vector<int>{0, 1, 2, 3, 4}) : std::vector<int>{1}) << all;
        fired.fired.clear();
        receive(all ? "set " + Q + "\\*\" \"0\" \"0\" \"0\" \"0\"" : "set " + Q + "\\f\" \"0\"");
        EXPECT_EQ(fired.own(), std::vector<int>{}) << "then only changes fire";
    }
}

TEST_F(MirrorReceive, NotifyUnchangedFiresEveryAspectOfEveryReply) {
    auto m = sv(P, GuiSV::FLAG_NOTIFY_UNCHANGED);
    AllAspects all(*m);
    for (int i = 0; i < 2; ++i) {
        all.fired.clear();
        receive("set " + Q + "\\*\" \"a\" \"1\" \"2\" \"3\"");
        EXPECT_EQ(all.own(), (std::vector<int>{0, 1, 2, 3, 4})) << i;
    }
}

TEST_F(MirrorReceive, APlainRawReplyParsesIntoTheMirrorsRawType) {
    auto m = sv(P, 0, OV4::KIV_UBYTE);
    receive("set " + Q + "\\r\" \"300\"");
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_RAW).getKivDataType(), OV4::KIV_UBYTE);
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_RAW), KivValue(static_cast<unsigned char>(44)));
}

TEST_F(MirrorReceive, RepliesMarkTheVariableEnabledAndExistingAndUnsubMarksItGone) {
    auto m = sv(P);
    AllAspects all(*m);
    receive("subr " + Q + "\\*\" \"a\" \"1\" \"2\" \"3\"");
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_ENABLED), KivValue(static_cast<unsigned char>(1)));
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_EXISTS), KivValue(static_cast<unsigned char>(1)));
    all.fired.clear();
    receive("unsub " + Q + "\\*\"");
    // 6 then 7, each to every callback; the values stay valid.
    std::vector<int> expected;
    for (int reported : {6, 7})
        for (int a = 0; a < kAspectCount; ++a) expected.push_back(reported * 100 + a);
    EXPECT_EQ(all.fired, expected);
    EXPECT_TRUE(m->isCurrentValueValid(SV_ASPECT_UNITS));
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_ENABLED), KivValue(static_cast<unsigned char>(0)));
    all.fired.clear();
    receive("unsub " + Q + "\\*\"");
    EXPECT_EQ(all.fired, std::vector<int>{});
}

TEST_F(MirrorReceive, AReplyWithoutValueOnlyChangesTheMarks) {
    auto m = sv(P);
    AllAspects all(*m);
    receive("get " + Q + "\\f\"");
    EXPECT_EQ(all.own(), (std::vector<int>{7, 6}));
    EXPECT_FALSE(m->isCurrentValueValid(SV_ASPECT_UNITS));
}

TEST_F(MirrorReceive, LinesForUnknownOrDeadMirrorsAndOtherWordsAreDropped) {
    auto m = sv(P);
    AllAspects all(*m);
    sv(R"(\\Preset\Zrn\SV\Dead)");  // dies at once
    receive(Lines{"set \"\\\\Preset\\Zrn\\SV\\Other\\f\" \"1\"", "set \"\\\\Preset\\Zrn\\SV\\Dead\\f\" \"1\"",
                  "sub " + Q + "\\f\" \"1\"", "hello " + Q + "\\f\" \"1\"", "set", "", "setr " + Q});
    EXPECT_EQ(all.fired, std::vector<int>{});
    EXPECT_TRUE(traces.empty());
}

TEST_F(MirrorReceive, AListOfChoicesCollectsEveryLineUntilEndlcAndThenFiresFive) {
    auto m = sv(P);
    auto other = sv(R"(\\Preset\Zrn\SV\Mode)");
    Recorder list, units;
    m->addCallback(&list.callback, SV_ASPECT_ENUMS);
    m->addCallback(&units.callback, SV_ASPECT_UNITS);
    std::vector<KivString> choices = {"untouched"};
    m->getEnums(choices);
    EXPECT_EQ(choices, std::vector<KivString>{"untouched"});  // no list yet

    receive(Lines{"lc " + Q + "\\EN\"", "  \"Bell\"\r", "Low shelf", "set " + Q + "\\f\" \"2\"", "endlc x"});
    EXPECT_TRUE(list.calls.empty());
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_UNITS), KivValue(2.0));  // a reply inside the list is applied too
    receive("endlc");
    EXPECT_EQ(list.calls, std::vector<int>{5});
    m->getEnums(choices);
    EXPECT_EQ(choices,
              (std::vector<KivString>{"\"Bell\"", "Low shelf", "set " + Q + "\\f\" \"2\"", "endlc x"}));

    // A new header empties the list; an "lc" inside a list is a choice and opens the next list.
    Recorder otherList;
    other->addCallback(&otherList.callback, SV_ASPECT_ENUMS);
    receive(Lines{"lc " + Q + "\\EN\"", "A", "lc \"\\\\Preset\\Zrn\\SV\\Mode\\EN\"", "B", "endlc"});
    m->getEnums(choices);
    EXPECT_EQ(choices, (std::vector<KivString>{"A", "lc \"\\\\Preset\\Zrn\\SV\\Mode\\EN\""}));
    other->getEnums(choices);
    EXPECT_EQ(choices, std::vector<KivString>{"B"});
    EXPECT_EQ(list.calls, std::vector<int>{5});
    EXPECT_EQ(otherList.calls, std::vector<int>{5});

    // An "lc" for a path without mirror opens nothing; "endlc" outside a list does nothing.
    receive(Lines{"lc \"\\\\Preset\\Zrn\\SV\\None\\EN\"", "C", "endlc", "endlc"});
    EXPECT_EQ(list.calls, std::vector<int>{5});
}

TEST_F(MirrorReceive, ACallbackThatThrowsCostsOnlyItsOwnLine) {
    auto m = sv(P);
    Recorder r;
    int calls = 0;
    r.action = [&calls](GuiSV&, SV_ASPECT_TYPE a) {
        if (a == SV_ASPECT_UNITS && ++calls == 1) throw OV4::OV4Exception("handler failed");
    };
    m->addCallback(&r.callback, SV_ASPECT_UNITS);
    receive(Lines{"set " + Q + "\\f\" \"1\"", "set " + Q + "\\f\" \"2\""});
    EXPECT_EQ(traces, Lines{"EXCEPTION in deviceInputThread() : )handler failed"});
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_UNITS), KivValue(2.0));
}

TEST_F(MirrorReceive, EachProcessHandlesOnlyTheLinesPresentWhenItStarts) {
    auto m = sv(P);
    Recorder r;
    int n = 0;
    // A unit that answers at once: every value applied brings the next line in.
    r.action = [&](GuiSV&, SV_ASPECT_TYPE a) {
        if (a == SV_ASPECT_UNITS)
            device->pushReceivedLine("set " + Q + "\\f\" \"" + std::to_string(++n + 1) + "\"\n");
    };
    m->addCallback(&r.callback, SV_ASPECT_UNITS);
    receive("set " + Q + "\\f\" \"1\"");
    EXPECT_EQ(n, 1);
    process();
    EXPECT_EQ(n, 2);
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_UNITS), KivValue(2.0));
}

TEST_F(MirrorReceive, ALostConnectionResetsEveryMirrorOnceTheReceivedLinesAreApplied) {
    auto m = sv(P);
    auto meter = sv(R"(\\Preset\Meters\SV\In1)", GuiSV::FLAG_METER | GuiSV::FLAG_AUTO_POLL);
    AllAspects all(*m);
    Recorder level;
    meter->addCallback(&level.callback, SV_ASPECT_UNITS);
    receive(Lines{"subr " + Q + "\\*\" \"a\" \"1\" \"2\" \"3\"", "lc " + Q + "\\EN\"", "partial"});
    m->setValue(SV_ASPECT_UNITS, KivValue(KivString("5")));
    m->setValue(SV_ASPECT_UNITS, KivValue(KivString("6")));
    m->lock();
    sent();
    m->lock();  // still waiting when the connection goes

    all.fired.clear();
    device->pushReceivedLine("set " + Q + "\\f\" \"9\"\n");
    device->connectionLost();
    EXPECT_FALSE(device->isResetDone());
    process();
    EXPECT_TRUE(device->isResetDone());

    // The line received before the loss is applied first; then 6 and 7 fire false once each, and
    // the set in flight (with one waiting behind it) is reported dropped to its aspect's callbacks.
    std::vector<int> expected = {101};
    for (int reported : {6, 7})
        for (int a = 0; a < kAspectCount; ++a) expected.push_back(reported * 100 + a);
    expected.push_back(SV_ASPECT_SET_DROPPED * 100 + SV_ASPECT_UNITS);
    EXPECT_EQ(all.fired, expected);
    for (int a : {0, 1, 2, 3, 4, 5, 9})
        EXPECT_FALSE(m->isCurrentValueValid(static_cast<SV_ASPECT_TYPE>(a))) << a;
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_UNITS), KivValue(9.0));
    EXPECT_FALSE(m->waitingForResponse());

    // The old queue is gone; the subscriptions are queued again.
    Lines lines = sent();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{"asyncget \"\\\\Preset\\Meters\\SV\\In1\\f\"\n", "lc " + Q + "\\EN\"\n",
                            "sub " + Q + "\\*\"\n"}));

    // The open list was dropped, the pending value forgotten, and the next set goes out at once.
    receive(Lines{"more", "endlc", "setr " + Q + "\\f\" \"5\""});
    EXPECT_EQ(sent(), Lines{});
    m->setValue(SV_ASPECT_UNITS, KivValue(KivString("7")));
    EXPECT_EQ(sent(), Lines{"set " + Q + "\\f\" \"7\"\n"});

    // Values turn valid again with the first reply.
    receive("subr " + Q + "\\*\" \"a\" \"1\" \"2\" \"3\"");
    EXPECT_TRUE(m->isCurrentValueValid(SV_ASPECT_UNITS));
}
