// Mirrors whose connection was dropped, callbacks that change what is being walked, and paths
// holding control bytes.
#include "tests/link/LinkTestSupport.h"

using namespace linktest;

using DroppedConnection = Link;

// The set of 4 goes out before the drop and gets no answer. The stored value therefore stays at
// the 1.5 the unit reported, and the mirror still counts as waiting for a response once the
// connection is gone.
TEST_F(DroppedConnection, MirrorsKeepTheirStateAndNeverThrow) {
    auto m = sv(P);
    auto holder = std::make_unique<GuiSVCallback>();
    holder->create(m, [](GuiSV&, SV_ASPECT_TYPE) {});
    holder->subscribe(SV_ASPECT_UNITS);
    holder->subscribe(SV_ASPECT_ENABLED);
    receive("subr " + Q + "\\*\" \"a\" \"1.5\" \"2\" \"3\"");
    m->setValue(SV_ASPECT_UNITS, KivValue(KivString("4")));
    sent();

    device.reset();  // what ControllerManager::reset does to every connection

    // Reads answer from the stored state.
    EXPECT_EQ(m->getCurrentValue(SV_ASPECT_UNITS), KivValue(1.5));
    EXPECT_TRUE(m->isCurrentValueValid(SV_ASPECT_UNITS));
    std::vector<KivString> choices;
    EXPECT_NO_THROW(m->getEnums(choices));
    EXPECT_EQ(m->getRawDataType(), OV4::KIV_FLOAT64);
    EXPECT_TRUE(m->waitingForResponse());

    // Sends are no-ops with one line on standard output each.
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(m->setValue(SV_ASPECT_UNITS, KivValue(KivString("5"))));
    EXPECT_NO_THROW(m->bumpValue(SV_ASPECT_STEP, KivValue(KivString("1"))));
    EXPECT_NO_THROW(m->requestValue(SV_ASPECT_STRING));
    EXPECT_NO_THROW(m->requestMeterValue(SV_ASPECT_PERCENT));
    EXPECT_NO_THROW(m->getAttribute());
    EXPECT_NO_THROW(m->lock());
    EXPECT_NO_THROW(m->unlock());
    EXPECT_NO_THROW(m->resubscribe());
    const std::string out = testing::internal::GetCapturedStdout();
    // The aspect decides how the printed path ends: units give \f, step \step, string \$ and
    // percent \%, while the attribute, lock and unlock calls name the bare path. Resubscribing
    // prints one sub for \* although the holder had subscribed to two aspects. Comparing the whole
    // text also pins the order and rules out extra lines.
    EXPECT_EQ(out,
              "No connection, not sent: set \\\\Preset\\Zrn\\SV\\Gain\\f\n"
              "No connection, not sent: bump \\\\Preset\\Zrn\\SV\\Gain\\step\n"
              "No connection, not sent: get \\\\Preset\\Zrn\\SV\\Gain\\$\n"
              "No connection, not sent: asyncget \\\\Preset\\Zrn\\SV\\Gain\\%\n"
              "No connection, not sent: get \\\\Preset\\Zrn\\SV\\Gain\n"
              "No connection, not sent: lock \\\\Preset\\Zrn\\SV\\Gain\n"
              "No connection, not sent: unlock \\\\Preset\\Zrn\\SV\\Gain\n"
              "No connection, not sent: sub \\\\Preset\\Zrn\\SV\\Gain\\*\n");

    // Removal, unsubscription and destruction update local state silently.
    testing::internal::CaptureStdout();
    Recorder extra;
    EXPECT_NO_THROW(m->addCallback(&extra.callback, SV_ASPECT_PERCENT));
    EXPECT_NO_THROW(m->removeCallback(&extra.callback, SV_ASPECT_PERCENT));
    EXPECT_NO_THROW(m->unsubscribe(SV_ASPECT_ALL, true));
    // A holder keeps its mirror alive, so it has to go before m.reset() can release the last
    // reference and run the mirror's destructor inside the capture.
    EXPECT_NO_THROW(holder.reset());
    EXPECT_NO_THROW(m->unsubscribe());
    EXPECT_NO_THROW(m.reset());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the add had nothing to subscribe: 4 already was
}

// A unit may name a path with any bytes; what the diagnostics print of it must not reach the
// terminal as control sequences (an ESC, a C1 control as UTF-8).
TEST_F(DroppedConnection, APathsControlBytesReachTheTraceAndStandardOutputEscaped) {
    // ESC ] 0 ; up to BEL sets a terminal's title, and c2 9b is the UTF-8 form of the C1 control
    // that opens a sequence. A hex escape in a literal swallows every hex digit after it, so each
    // one here is followed by a character that is not a hex digit.
    const std::string hostile = "\\\\Preset\\Zrn\\SV\\Ga\x1b]0;owned\x07in\xc2\x9b?25l";
    const std::string shown = "\\\\Preset\\Zrn\\SV\\Ga\\x1b]0;owned\\x07in\\xc2\\x9b?25l";
    auto list = sv(hostile);
    Recorder enums;
    list->addCallback(&enums.callback, SV_ASPECT_ENUMS);
    sent();

    // A list of choices past its byte bound is traced with the path the unit named.
    const std::string wide(600 * 1024, 'x');
    // Two choices of 614,400 bytes make 1,228,800 together, enough to have the list dropped.
    receive(Lines{"lc \"" + hostile + "\\EN\"", wide, wide, "endlc"});
    const std::string dropped = "List of choices for " + shown + " dropped";
    // Compares the start of each trace, so whatever the message says after "dropped" may change
    // without breaking the test.
    EXPECT_TRUE(std::any_of(traces.begin(), traces.end(), [&](std::string const& t) {
        return t.compare(0, dropped.size(), dropped) == 0;
    })) << testing::PrintToString(traces);

    device.reset();
    testing::internal::CaptureStdout();
    list->requestValue(SV_ASPECT_STRING);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No connection, not sent: get " + shown + "\\$\n");
    // The list holds a pointer into enums, which is destroyed before list, so the callback is
    // taken off while both exist.
    list->removeCallback(&enums.callback, SV_ASPECT_ENUMS);
}

// After m.reset() the holder has the last reference, so destroy() also ends the mirror. With the
// connection already gone there is nowhere to send an unsub, and no line may be printed about it
// either.
TEST_F(DroppedConnection, AHolderOutlivingItsConnectionLetsGoQuietly) {
    auto m = sv(R"(\\Preset\Zrn\SV\Mode)", 0, OV4::KIV_STRING);
    GuiSVCallback holder;
    holder.create(m, [](GuiSV&, SV_ASPECT_TYPE) {});
    holder.subscribe(SV_ASPECT_STRING);
    std::weak_ptr<TarnhollowConsoleGuiSV> weak = m;
    m.reset();
    device.reset();
    testing::internal::CaptureStdout();
    holder.destroy();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(weak.expired());
}

using Reentrancy = Link;

TEST_F(Reentrancy, CallbacksMayAddAndRemoveCallbacksWhileTheListIsFired) {
    auto m = sv(P);
    Recorder first, second, third, late;
    std::vector<std::string> order;
    first.action = [&](GuiSV& s, SV_ASPECT_TYPE) {
        order.push_back("first");
        s.removeCallback(&second.callback, SV_ASPECT_UNITS);  // not called any more this time
        s.addCallback(&late.callback, SV_ASPECT_UNITS);       // called from the next firing on
        s.removeCallback(&first.callback, SV_ASPECT_UNITS);   // itself
    };
    second.action = [&](GuiSV&, SV_ASPECT_TYPE) { order.push_back("second"); };
    third.action = [&](GuiSV&, SV_ASPECT_TYPE) { order.push_back("third"); };
    late.action = [&](GuiSV&, SV_ASPECT_TYPE) { order.push_back("late"); };
    // Callbacks fire in the order they were added, which the expected sequences below rely on.
    for (Recorder* r : {&first, &second, &third}) m->addCallback(&r->callback, SV_ASPECT_UNITS);

    receive("set " + Q + "\\f\" \"1\"");
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));
    order.clear();
    receive("set " + Q + "\\f\" \"2\"");
    EXPECT_EQ(order, (std::vector<std::string>{"third", "late"}));
    m->removeCallback(&third.callback, SV_ASPECT_UNITS);
    m->removeCallback(&late.callback, SV_ASPECT_UNITS);
    // Removing the last callback is what sends the unsub; the subscription had to survive the
    // removals and the addition made during the firing.
    EXPECT_EQ(sent().back(), "unsub " + Q + "\\*\"\n");
}

// The killer subscribes first and so runs first. Its callback destroys the victim while the walk
// still has the victim ahead of it, so the walk must notice the removal instead of calling into a
// deleted holder. Subscribed the other way round, the victim would be called once before it died.
TEST_F(Reentrancy, AHolderDestroyedByAnotherCallbackIsNotCalled) {
    auto m = sv(P);
    auto victim = std::make_unique<GuiSVCallback>();
    int victimCalls = 0;
    GuiSVCallback killer;
    killer.create(m, [&](GuiSV&, SV_ASPECT_TYPE) { victim.reset(); });
    killer.subscribe(SV_ASPECT_UNITS);
    victim->create(m, [&](GuiSV&, SV_ASPECT_TYPE) { ++victimCalls; });
    victim->subscribe(SV_ASPECT_UNITS);
    receive("set " + Q + "\\f\" \"1\"");
    EXPECT_EQ(victimCalls, 0);
    EXPECT_FALSE(victim);
}

// Once the inner block ends, the holder alone keeps the mirror alive. The mirror therefore loses
// its last reference in the middle of handling a frame that carries further values, and has to
// last until that handling is over.
TEST_F(Reentrancy, ACallbackMayDropTheLastReferenceToItsMirror) {
    auto holder = std::make_unique<GuiSVCallback>();
    std::weak_ptr<TarnhollowConsoleGuiSV> weak;
    {
        auto m = sv(P);
        weak = m;
        holder->create(m, [&](GuiSV&, SV_ASPECT_TYPE a) {
            // Destroys the holder whose callback is running, so nothing captured is used after
            // this statement.
            if (a == SV_ASPECT_UNITS) holder.reset();
        });
        holder->subscribe(SV_ASPECT_UNITS);
        holder->subscribe(SV_ASPECT_PERCENT);
    }
    receive("set " + Q + "\\*\" \"a\" \"1\" \"2\" \"3\"");
    EXPECT_FALSE(holder);
    EXPECT_TRUE(weak.expired());
    const Lines lines = sent();
    EXPECT_EQ(lines.back(), "unsub " + Q + "\\*\"\n");
}

TEST_F(Reentrancy, CallbacksFiredByTheResetMayMakeAndDropMirrors) {
    // Enough mirrors that the ones made during the walk grow the table past a rehash.
    std::vector<std::shared_ptr<TarnhollowConsoleGuiSV>> mirrors;
    std::vector<std::unique_ptr<GuiSVCallback>> holders;
    std::vector<std::shared_ptr<GuiSV>> madeDuringReset;
    int fired = 0;
    bool armed = false;
    for (int i = 0; i < 40; ++i) {
        mirrors.push_back(sv(R"(\\Preset\Bank\SV\V)" + std::to_string(i)));
        holders.push_back(std::make_unique<GuiSVCallback>());
        GuiSVCallback& h = *holders.back();
        // The lambda needs its own copy, because i changes with each round and is gone by the time
        // the reset fires.
        const int index = i;
        h.create(mirrors.back(), [&, index](GuiSV&, SV_ASPECT_TYPE a) {
            // The holders subscribe to units, yet the reset reaches them with the enabled aspect.
            // The armed flag keeps callbacks fired by the setup frames out of the count.
            if (!armed || a != SV_ASPECT_ENABLED) return;
            ++fired;
            for (int k = 0; k < 5; ++k) {
                // Gives each new mirror its own path: index 3 makes N15 to N19, so 40 callbacks
                // could make N0 to N199.
                madeDuringReset.push_back(sv(R"(\\Preset\New\SV\N)" + std::to_string(index * 5 + k)));
            }
            // Drop the next mirror entirely: its holder and our reference.
            if (index + 1 < static_cast<int>(holders.size())) {
                // If the walk meets mirrors in index order, 0 drops 1, 2 drops 3 and so on, and 20
                // callbacks fire. Two neighbours cannot both be skipped, since a skipped mirror
                // needs a predecessor that fired.
                holders[index + 1].reset();
                mirrors[index + 1].reset();
            }
        });
        h.subscribe(SV_ASPECT_UNITS);
        receive("subr \"\\\\Preset\\Bank\\SV\\V" + std::to_string(i) + "\\*\" \"a\" \"1\" \"2\" \"3\"");
    }
    sent();
    armed = true;
    device->connectionLost();
    process();
    EXPECT_TRUE(device->isResetDone());
    // A mirror is skipped only when the one before it dropped its holder first.
    EXPECT_GE(fired, 20);
    // All 40 fire when each mirror is visited before its predecessor, for instance in reverse
    // order. The walk order is left open, hence a range and not one number.
    EXPECT_LE(fired, 40);
    EXPECT_EQ(madeDuringReset.size(), static_cast<size_t>(fired) * 5);
    // Locals are destroyed in reverse order, so without this the holders would outlive fired,
    // armed and madeDuringReset, which their callbacks refer to.
    holders.clear();
}
