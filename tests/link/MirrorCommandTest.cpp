// The lines a mirror writes, byte for byte, and the subscription rules behind them.
#include "tests/link/LinkTestSupport.h"

using namespace linktest;

using MirrorCommands = Link;

// A line is the command word, the quoted path with the aspect's suffix and, for set and bump, a
// quoted value. The "&" and the blanks go out as they are. lock, unlock and the attribute path
// carry no suffix.
TEST_F(MirrorCommands, EveryOperationComposesItsLineExactly) {
    auto m = sv(P);
    auto attr = sv(R"(\\Node\AT\Class_Name)");
    m->requestValue(SV_ASPECT_UNITS);
    m->requestValue(SV_ASPECT_ENUMS);
    m->requestMeterValue(SV_ASPECT_PERCENT);
    m->setValue(SV_ASPECT_STRING, KivValue(KivString("Rock & Roll")));
    m->bumpValue(SV_ASPECT_STEP, KivValue(KivString("-1")));
    m->lock();
    m->unlock();
    // With false as second argument the aspect is subscribed in its own form, "\r", where
    // addCallback on such a mirror asks for "\*".
    m->subscribe(SV_ASPECT_RAW, false);
    m->unsubscribe(SV_ASPECT_RAW, false);
    attr->getAttribute();
    // sent() hands over the lines queued since its last call and empties the queue, so a check
    // sees just the steps before it.
    EXPECT_EQ(sent(), (Lines{
                          "get " + Q + "\\f\"\n",
                          "lc " + Q + "\\EN\"\n",
                          "asyncget " + Q + "\\%\"\n",
                          "set " + Q + "\\$\" \"Rock & Roll\"\n",
                          "bump " + Q + "\\step\" \"-1\"\n",
                          "lock " + Q + "\"\n",
                          "unlock " + Q + "\"\n",
                          "sub " + Q + "\\r\"\n",
                          "unsub " + Q + "\\r\"\n",
                          "get \"\\\\Node\\AT\\Class_Name\"\n",
                      }));
}

TEST_F(MirrorCommands, EachAspectHasItsSuffix) {
    auto m = sv(P);
    // Indexed by aspect number. Suffixes are not unique: 6 and 7 share "\Enabled", and 0, 9 and 10
    // share "\$".
    const char* suffix[] = {"\\$",       "\\f",       "\\%",    "\\r", "\\*", "\\EN",
                            "\\Enabled", "\\Enabled", "\\step", "\\$", "\\$"};
    for (int a = 0; a <= 10; ++a) {
        if (a == SV_ASPECT_ENUMS) continue;  // a list request is "lc"
        m->requestValue(static_cast<SV_ASPECT_TYPE>(a));
        EXPECT_EQ(sent(), Lines{"get " + Q + suffix[a] + "\"\n"}) << a;
    }
}

TEST_F(MirrorCommands, NumbersAreWrittenAsTheirValueText) {
    auto m = sv(P);
    m->setValue(SV_ASPECT_UNITS, KivValue(-3.5));
    // A whole number loses its fraction, so 2.0f is written "2", while -3.5 above keeps its digit.
    m->setValue(SV_ASPECT_PERCENT, KivValue(2.0f));  // what the float adapters send
    m->bumpValue(SV_ASPECT_RAW, KivValue(10));
    EXPECT_EQ(sent(), (Lines{"set " + Q + "\\f\" \"-3.5\"\n", "set " + Q + "\\%\" \"2\"\n",
                             "bump " + Q + "\\r\" \"10\"\n"}));
}

TEST_F(MirrorCommands, APlainVariableIsSubscribedOnceInItsAllAspectsForm) {
    auto m = sv(P);
    Recorder units, percent, enabled;
    m->addCallback(&units.callback, SV_ASPECT_UNITS);
    m->addCallback(&percent.callback, SV_ASPECT_PERCENT);
    m->addCallback(&enabled.callback, SV_ASPECT_ENABLED);
    // The "\*" form covers the three aspects, so the second and third callback need no line of
    // their own.
    EXPECT_EQ(sent(), Lines{"sub " + Q + "\\*\"\n"});
    m->removeCallback(&units.callback, SV_ASPECT_UNITS);
    m->removeCallback(&percent.callback, SV_ASPECT_PERCENT);
    EXPECT_EQ(sent(), Lines{});
    // The unsub waits for the last callback; sent earlier, it would cut off those still
    // registered.
    m->removeCallback(&enabled.callback, SV_ASPECT_ENABLED);
    EXPECT_EQ(sent(), Lines{"unsub " + Q + "\\*\"\n"});
}

TEST_F(MirrorCommands, TheListOfChoicesIsAskedForOnItsOwn) {
    auto m = sv(P);
    Recorder list;
    m->addCallback(&list.callback, SV_ASPECT_ENUMS);
    EXPECT_EQ(sent(), Lines{"lc " + Q + "\\EN\"\n"});
    // resubscribe sends the sub as well, although the callback had asked for the list alone. That
    // sub is what the unsub below takes back.
    m->resubscribe();
    EXPECT_EQ(sent(), (Lines{"sub " + Q + "\\*\"\n", "lc " + Q + "\\EN\"\n"}));
    m->removeCallback(&list.callback, SV_ASPECT_ENUMS);  // nothing to unsub for a list
    EXPECT_EQ(sent(), Lines{"unsub " + Q + "\\*\"\n"});
}

TEST_F(MirrorCommands, ATextVariableIsSubscribedAspectByAspect) {
    auto m = sv(P, 0, OV4::KIV_STRING);
    Recorder text, attr;
    m->addCallback(&text.callback, SV_ASPECT_STRING);
    m->addCallback(&attr.callback, SV_ASPECT_ATTRIBUTE);
    // String and attribute share the suffix "\$", yet both send a line: a text variable's
    // subscriptions are kept by aspect, not by suffix.
    EXPECT_EQ(sent(), (Lines{"sub " + Q + "\\$\"\n", "sub " + Q + "\\$\"\n"}));
    m->unsubscribe();
    EXPECT_EQ(sent(), (Lines{"unsub " + Q + "\\$\"\n", "unsub " + Q + "\\$\"\n"}));
    // Both callbacks are still registered, but no subscription is left to end.
    m->unsubscribe();
    EXPECT_EQ(sent(), Lines{});
}

TEST_F(MirrorCommands, AddingTheSameCallbackTwiceRegistersAndSubscribesOnce) {
    auto m = sv(P);
    Recorder r;
    m->addCallback(&r.callback, SV_ASPECT_UNITS);
    m->addCallback(&r.callback, SV_ASPECT_UNITS);
    EXPECT_EQ(sent().size(), 1u);
    m->fireCallbacks(SV_ASPECT_UNITS, SV_ASPECT_UNITS);
    // A second registration would show here as {1, 1}.
    EXPECT_EQ(r.calls, std::vector<int>{1});
}

TEST_F(MirrorCommands, AMeterWithoutAutoPollIsPolledOnlyOnRequestAndNeverUnsubscribed) {
    auto m = sv(P, GuiSV::FLAG_METER);
    Recorder r;
    m->addCallback(&r.callback, SV_ASPECT_UNITS);
    EXPECT_EQ(sent(), Lines{});
    m->requestMeterValue(SV_ASPECT_UNITS);
    m->requestMeterValue(SV_ASPECT_UNITS);  // the first is unanswered
    EXPECT_EQ(sent(), Lines{"asyncget " + Q + "\\f\"\n"});
    // The reply lifts the mark that held back the second request. While a poll is unanswered,
    // further requests for it send nothing.
    receive("get " + Q + "\\f\" \"-20\"");
    EXPECT_EQ(sent(), Lines{});  // no chain without auto-poll
    m->requestMeterValue(SV_ASPECT_UNITS);
    EXPECT_EQ(sent(), Lines{"asyncget " + Q + "\\f\"\n"});
    m->removeCallback(&r.callback, SV_ASPECT_UNITS);
    EXPECT_EQ(sent(), Lines{});
}

TEST_F(MirrorCommands, AnAutoPollMeterPollsAgainAfterEachReply) {
    auto m = sv(P, GuiSV::FLAG_METER | GuiSV::FLAG_AUTO_POLL);
    Recorder r;
    m->addCallback(&r.callback, SV_ASPECT_UNITS);
    const std::string poll = "asyncget " + Q + "\\f\"\n";
    EXPECT_EQ(sent(), Lines{poll});
    // addCallback has already sent the first poll, so this request is dropped as a repeat of an
    // unanswered one.
    m->requestMeterValue(SV_ASPECT_UNITS);
    EXPECT_EQ(sent(), Lines{});
    for (int i = 0; i < 3; ++i) {
        // The values are "-10", "-11" and "-12". They differ, so units fires three times; a
        // repeated value would poll again but fire nothing.
        receive("get " + Q + "\\f\" \"-1" + std::to_string(i) + "\"");
        EXPECT_EQ(sent(), Lines{poll}) << i;
    }
    EXPECT_EQ(r.calls, (std::vector<int>{7, 6, 1, 1, 1}));  // exists, then enabled, fire everyone
    m->removeCallback(&r.callback, SV_ASPECT_UNITS);
    // This answers the poll that was under way when the callback was removed.
    receive("get " + Q + "\\f\" \"-9\"");
    EXPECT_EQ(sent(), Lines{});  // the chain ends with the subscription, and meters send no unsub
}

TEST_F(MirrorCommands, AnIdenticalPollStillWaitingIsNotQueuedTwice) {
    auto m = sv(P, GuiSV::FLAG_METER);
    auto attr = sv(R"(\\Node\AT\Class_Name)");
    testing::internal::CaptureStdout();
    m->requestMeterValue(SV_ASPECT_UNITS);
    // Two guards hold back polls. The mark for an unanswered poll drops a request silently, but
    // this reply lifts it while the first line is still queued. The next request therefore gets as
    // far as the queue, which finds the identical line, drops the new one and reports it.
    receive("get " + Q + "\\f\" \"1\"");  // answered before our line was even written
    m->requestMeterValue(SV_ASPECT_UNITS);
    attr->getAttribute();
    attr->getAttribute();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "ASYNCGET duplication!\nASYNCGET duplication!\n");
    EXPECT_EQ(traces, (Lines{"ASYNCGET duplication!", "ASYNCGET duplication!"}));
    EXPECT_EQ(sent(), (Lines{"asyncget " + Q + "\\f\"\n", "get \"\\\\Node\\AT\\Class_Name\"\n"}));
}

TEST_F(MirrorCommands, SetsAreCoalescedWhileOneIsUnanswered) {
    auto m = sv(P);
    m->setValue(SV_ASPECT_STRING, KivValue(KivString("first")));
    // One value waits per aspect: "third" replaces "second", and the unit gets the latest value
    // without the one between.
    m->setValue(SV_ASPECT_STRING, KivValue(KivString("second")));
    m->setValue(SV_ASPECT_STRING, KivValue(KivString("third")));
    EXPECT_EQ(sent(), Lines{"set " + Q + "\\$\" \"first\"\n"});
    EXPECT_TRUE(m->waitingForResponse());
    receive("setr " + Q + "\\$\" \"first\"");
    EXPECT_EQ(sent(), Lines{"set " + Q + "\\$\" \"third\"\n"});
    receive("setr " + Q + "\\$\" \"third\"");
    EXPECT_EQ(sent(), Lines{});
    EXPECT_FALSE(m->waitingForResponse());
    // Bumps are never coalesced.
    m->bumpValue(SV_ASPECT_UNITS, KivValue(KivString("1")));
    // A bump is a relative step, so dropping one of two equal bumps would lose a step.
    m->bumpValue(SV_ASPECT_UNITS, KivValue(KivString("1")));
    EXPECT_EQ(sent().size(), 2u);
}

TEST_F(MirrorCommands, SetsOfDifferentAspectsDoNotWaitForEachOther) {
    auto m = sv(P);
    m->setValue(SV_ASPECT_UNITS, KivValue(KivString("1")));
    // The set of units is still unanswered, but the wait is kept per aspect, so this one goes out
    // at once.
    m->setValue(SV_ASPECT_PERCENT, KivValue(KivString("2")));
    EXPECT_EQ(sent().size(), 2u);
}

TEST_F(MirrorCommands, AReplyWithoutValueStillSendsThePendingValue) {
    auto m = sv(P);
    m->setValue(SV_ASPECT_UNITS, KivValue(KivString("1")));
    m->setValue(SV_ASPECT_UNITS, KivValue(KivString("2")));
    sent();
    // The reply ends the wait even without a value. If it were ignored, "2" would stay pending.
    receive("setr " + Q + "\\f\"");
    EXPECT_EQ(sent(), Lines{"set " + Q + "\\f\" \"2\"\n"});
}

TEST_F(MirrorCommands, UnsubscribingEndsTheSetInFlight) {
    auto m = sv(P);
    Recorder r;
    m->addCallback(&r.callback, SV_ASPECT_UNITS);
    m->setValue(SV_ASPECT_ALL, KivValue(KivString("1")));
    // This ends the wait for the reply to "1". Otherwise "2" would be held back for a setr that
    // does not come in this test.
    m->unsubscribe(SV_ASPECT_ALL, false);
    m->setValue(SV_ASPECT_ALL, KivValue(KivString("2")));
    EXPECT_EQ(sent(), (Lines{"sub " + Q + "\\*\"\n", "set " + Q + "\\*\" \"1\"\n", "unsub " + Q + "\\*\"\n",
                             "set " + Q + "\\*\" \"2\"\n"}));
}

TEST_F(MirrorCommands, ValuesAndPathsThatWouldBreakTheLineAreRefused) {
    auto m = sv(P);
    // The third value would end its line after the "a" and put a second command on the wire. The
    // last is built with its length of 3 to keep the NUL.
    const KivString bad[] = {"a\"b", "a\rb", "a\nset \"x\" \"y\"", KivString(std::string("a\0b", 3))};
    for (const auto& text : bad) {
        EXPECT_NO_THROW(m->setValue(SV_ASPECT_STRING, KivValue(text)));
        EXPECT_NO_THROW(m->bumpValue(SV_ASPECT_STRING, KivValue(text)));
    }
    EXPECT_EQ(sent(), Lines{});
    // No reply comes for a line that was not sent, so a refused set that counted as waiting would
    // block later ones.
    EXPECT_FALSE(m->waitingForResponse());
    // Four values, with a set and a bump for each, give eight traces in turn.
    ASSERT_EQ(traces.size(), 8u);
    EXPECT_EQ(traces[0], "Refused to send set: a field holds a double quote, CR, LF or NUL\n");
    EXPECT_EQ(traces[1], "Refused to send bump: a field holds a double quote, CR, LF or NUL\n");

    // A refused value never waits as pending either.
    m->setValue(SV_ASPECT_STRING, KivValue(KivString("ok")));
    m->setValue(SV_ASPECT_STRING, KivValue(KivString("b\"ad")));
    // Had the refused value been kept as pending, this reply would send it.
    receive("setr " + Q + "\\$\" \"ok\"");
    EXPECT_EQ(sent(), Lines{"set " + Q + "\\$\" \"ok\"\n"});

    // Here the quote is in the path, so even calls without a value are refused, and they return
    // without throwing.
    auto quoted = sv(R"(\\Preset\Zrn\SV\Ga"in)");
    Recorder r;
    EXPECT_NO_THROW(quoted->addCallback(&r.callback, SV_ASPECT_UNITS));
    EXPECT_NO_THROW(quoted->requestValue(SV_ASPECT_UNITS));
    EXPECT_EQ(sent(), Lines{});
    EXPECT_EQ(traces.back(), "Refused to send get: a field holds a double quote, CR, LF or NUL\n");
}
