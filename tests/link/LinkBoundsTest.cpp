// What bounds the work and the memory a unit can cause: one frame's dispatch budget, lists of choices
// that never end, and a unit that stops reading what the screens queue. No network: lines are fed
// as the input thread would, and the connection's clock is stepped by the test.
#include "tests/link/LinkTestSupport.h"

using namespace linktest;
using namespace std::chrono_literals;

namespace {

const std::string kChoices = R"(\\Preset\Generator\SV\Type)";
const std::string kChoicesLine = "\"\\\\Preset\\Generator\\SV\\Type";

std::string setUnits(int value) {
    return "set " + Q + "\\f\" \"" + std::to_string(value) + "\"";
}

bool traceHas(const Lines& traces, const std::string& start) {
    return std::any_of(traces.begin(), traces.end(),
                       [&](const std::string& t) { return t.compare(0, start.size(), start) == 0; });
}

}  // namespace

using LinkBounds = Link;

TEST_F(LinkBounds, AFrameStopsAtItsBudgetAndTheRestFollowsInOrderNextFrames) {
    auto gain = sv(P);
    std::vector<double> seen;
    Recorder r;
    r.action = [&](GuiSV& m, SV_ASPECT_TYPE) { seen.push_back(m.getCurrentValue(SV_ASPECT_UNITS).toDouble()); };
    gain->addCallback(&r.callback, SV_ASPECT_UNITS);
    sent();

    // Every reading of the clock moves it 1 ms on: a 5 ms budget runs out after five lines.
    tickPerRead = 1ms;
    device->setFrameBudget(5ms);
    Lines first;
    for (int i = 1; i <= 12; ++i) first.push_back(setUnits(i));
    receive(first);
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(device->pendingInputLines(), 7u);

    // A connection lost meanwhile resets the mirrors only once every line before it is applied.
    device->connectionLost();
    receive(Lines{setUnits(13), setUnits(14)});
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_FALSE(device->isResetDone());
    process();
    EXPECT_TRUE(device->isResetDone());
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(device->pendingInputLines(), 0u);
    gain->removeCallback(&r.callback, SV_ASPECT_UNITS);
}

TEST_F(LinkBounds, AListOfChoicesPastItsBoundIsDroppedAndLaterLinesAreOrdinaryAgain) {
    const size_t kEntries = TarnhollowConsoleDevice::kChoiceEntries;
    const std::string wide(600 * 1024, 'x');
    struct Case {
        const char* name;
        Lines choices;
        bool kept;
    };
    const Case cases[] = {
        // The "set" line inside the list is an entry too: it makes the last entry allowed, or one
        // too many.
        {"as many entries as allowed", Lines(kEntries - 1, "  \"Pink Noise\""), true},
        {"one entry too many", Lines(kEntries, "  \"Pink Noise\""), false},
        {"too many bytes", Lines{wide, wide}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        traces.clear();
        auto list = sv(kChoices);
        auto gain = sv(P);
        Recorder enums, units;
        list->addCallback(&enums.callback, SV_ASPECT_ENUMS);
        gain->addCallback(&units.callback, SV_ASPECT_UNITS);
        sent();

        Lines lines{"lc " + kChoicesLine + "\\EN\""};
        lines.insert(lines.end(), c.choices.begin(), c.choices.end());
        lines.push_back(setUnits(-7));
        lines.push_back("endlc");
        receive(lines);

        std::vector<KivString> got;
        list->getEnums(got);
        EXPECT_EQ(got.size(), c.kept ? kEntries : 0u);
        EXPECT_EQ(enums.calls.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(traceHas(traces, "List of choices for \\\\Preset\\Generator\\SV\\Type dropped"), !c.kept);
        EXPECT_EQ(gain->getCurrentValue(SV_ASPECT_UNITS), KivValue(-7.0));

        // After a dropped list, a new list is taken whole.
        receive(Lines{"lc " + kChoicesLine + "\\EN\"", "  \"Off\"", "endlc"});
        list->getEnums(got);
        EXPECT_EQ(got, std::vector<KivString>{"\"Off\""});
        list->removeCallback(&enums.callback, SV_ASPECT_ENUMS);
        gain->removeCallback(&units.callback, SV_ASPECT_UNITS);
    }
}

TEST_F(LinkBounds, TheOutputQueueRefusesLinesPastItsBoundWithOneTrace) {
    const size_t kLines = TarnhollowConsoleDevice::kOutputQueueLines;
    for (size_t i = 0; i < kLines; ++i) device->sendMsgToOutputQueue("set \"x" + std::to_string(i) + "\"\n");
    EXPECT_EQ(device->outputQueueLines(), kLines);
    EXPECT_FALSE(device->sendMsgToOutputQueue("set \"late\"\n"));
    device->sendMsgToAsyncOutputQueue("asyncget \"late\"\n");
    EXPECT_EQ(device->outputQueueLines(), kLines);
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "Output queue full: lines dropped\n"), 1);

    // Once the writer takes a line there is room again, in order.
    KivString line;
    ASSERT_TRUE(device->popOutputLine(line));
    EXPECT_EQ(line, "set \"x0\"\n");
    device->sendMsgToOutputQueue("set \"room\"\n");
    Lines all = sent();
    ASSERT_EQ(all.size(), kLines);
    EXPECT_EQ(all.back(), "set \"room\"\n");

    // One line larger than the byte bound never fits.
    device->sendMsgToOutputQueue(KivString(std::string(TarnhollowConsoleDevice::kOutputQueueBytes + 1, 'x')));
    EXPECT_EQ(device->outputQueueLines(), 0u);
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "Output queue full: lines dropped\n"), 2);
}
