// A misbehaving unit on loopback against the bounds of the console connection: a flood of
// configuration reports, a list of choices that never ends, a unit that falls silent after the
// login and one that answers slowly. Memory is checked by the queues' sizes and the process's
// resident size; every wait is a hang guard, and frames use a stepped clock for their budget.
#include <fstream>
#include <limits>
#include <sstream>

#include "framework/platform/AddressSanitizer.h"
#include "tests/link/LiveLinkSupport.h"

using namespace linktest;

namespace {

const std::string kConfig = R"(\Node\Wizard\SV\LoadedConfigString)";
const std::string kMeter = R"(\Preset\InputMeter\SV\Level)";
const std::string kLiveChoices = R"(\Preset\Generator\SV\Type)";
const char kLiveChoicesDropped[] = "List of choices for \\\\Preset\\Generator\\SV\\Type dropped";
// What the process may grow by while a unit misbehaves (a flood grew it by gigabytes before the
// bounds; with them it grows by some 15 MB). AddressSanitizer keeps up to 256 MB of freed memory in
// quarantine on top.
#if defined(FW_ADDRESS_SANITIZER)
const long kGrowthBoundKiB = (300 + 256) * 1024;
#else
const long kGrowthBoundKiB = 300 * 1024;
#endif

/// The process's resident size, from /proc/self/status.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6));
    }
    return 0;
}

/// A configuration string of about 4 KB, different for every n.
std::string floodValue(long n) {
    std::string text = "PRESET,Flood " + std::to_string(n) + ",AUDIOPATH";
    for (int i = 0; i < 100; ++i) text += ",CLASS,OrbitlinePEQ,PEQ " + std::to_string(i) + ",NumChans,2";
    return text;
}

std::string floodLine(long n) {
    return "set \"\\\\Node\\Wizard\\SV\\LoadedConfigString\\$\" \"" + floodValue(n) + "\"\n";
}

class LiveBounds : public LiveLink {
protected:
    std::shared_ptr<TarnhollowConsoleDevice> device() {
        return made.empty() ? nullptr : made.front().lock();
    }
    bool tracedStart(const std::string& start) {
        std::lock_guard<std::mutex> lock(traceMutex);
        return std::any_of(traces.begin(), traces.end(),
                           [&](const std::string& t) { return t.compare(0, start.size(), start) == 0; });
    }
};

}  // namespace

TEST_F(LiveBounds, AConfigurationFloodStaysWithinTheBoundsAndEndsWithTheLastValue) {
    // Each reading of the frame clock moves it 100 us on: the 8 ms budget ends a frame after at most
    // 80 lines, far fewer than the unit sends, so the input queue fills and holds the unit back.
    TarnhollowConsoleDevice::Clock::time_point clock{};
    const size_t kLinesPerFrame = TarnhollowConsoleDevice::kFrameBudget / 100us;
    configure = [&](TarnhollowConsoleDevice& d) { d.setClock([&] { return clock += 100us; }); };
    auto config = manager.getSV(at(address, kConfig), 0, GuiSV::kKeepRawDataType);
    Recorder r;
    config->addCallback(&r.callback, SV_ASPECT_STRING);
    ASSERT_TRUE(pumpUntil([&] { return config->isCurrentValueValid(SV_ASPECT_STRING); }));
    auto link = device();
    ASSERT_TRUE(link);

    const long before = residentKiB();
    const int kRate = 20000;
    unit.startStream(floodLine, std::numeric_limits<long>::max(), kRate, 20s);
    size_t mostPerFrame = 0, mostPending = 0, mostBytes = 0, appliedDuring = 0;
    long mostResident = before;
    const auto guard = std::chrono::steady_clock::now() + 20s + kGuard;
    for (int frame = 0; !unit.streamEnded(); ++frame) {
        ASSERT_LT(std::chrono::steady_clock::now(), guard) << "hang: the flood did not end";
        const size_t calls = r.calls.size();
        manager.process();
        mostPerFrame = std::max(mostPerFrame, r.calls.size() - calls);
        appliedDuring += r.calls.size() - calls;
        mostPending = std::max(mostPending, link->pendingInputLines());
        mostBytes = std::max(mostBytes, link->inputQueueBytes());
        if (frame % 50 == 0) mostResident = std::max(mostResident, residentKiB());
        std::this_thread::sleep_for(16ms);
    }
    const long streamed = unit.streamedLines();

    // The screen kept its frames: each applied no more than its budget, and values arrived all along.
    EXPECT_LE(mostPerFrame, kLinesPerFrame);
    EXPECT_GT(appliedDuring, 0u);
    // The input queue held no more than its bounds (one line may pass the byte bound), and the unit
    // was slowed down by TCP instead: it sent far fewer lines than its rate.
    EXPECT_LE(mostPending, TarnhollowConsoleDevice::kInputQueueLines + 256);
    EXPECT_LE(mostBytes, TarnhollowConsoleDevice::kInputQueueBytes + floodLine(streamed).size());
    EXPECT_LT(streamed, kRate * 20 * 3 / 4);
    EXPECT_LT(mostResident - before, kGrowthBoundKiB) << "grew from " << before << " kB";

    // Once the flood stops, the last value sent is the one in force.
    const KivValue last(KivString(floodValue(streamed - 1)));
    ASSERT_TRUE(pumpUntil([&] { return config->getCurrentValue(SV_ASPECT_STRING) == last; }));
    EXPECT_EQ(link->pendingInputLines(), 0u);
    EXPECT_TRUE(manager.isConnected(node(address)));
    config->removeCallback(&r.callback, SV_ASPECT_STRING);
}

TEST_F(LiveBounds, AnEndlessListOfChoicesIsDroppedAndALaterReplyIsStillApplied) {
    const long kChoicesSent = 3 * TarnhollowConsoleDevice::kChoiceEntries;
    unit.setEndlessChoices(kChoicesSent);
    auto gain = manager.getSV(at(address, kGain), 0, GuiSV::kKeepRawDataType);
    Recorder g;
    gain->addCallback(&g.callback, SV_ASPECT_UNITS);
    ASSERT_TRUE(pumpUntil([&] { return gain->isCurrentValueValid(SV_ASPECT_UNITS); }));

    const long before = residentKiB();
    auto type = manager.getSV(at(address, kLiveChoices), 0, GuiSV::kKeepRawDataType);
    Recorder e;
    type->addCallback(&e.callback, SV_ASPECT_ENUMS);
    size_t most = 0;
    std::vector<KivString> choices;
    ASSERT_TRUE(pumpUntil([&] {
        type->getEnums(choices);
        most = std::max(most, choices.size());
        return unit.streamedLines() == kChoicesSent && device()->pendingInputLines() == 0;
    }));
    EXPECT_TRUE(tracedStart(kLiveChoicesDropped));
    EXPECT_LE(most, TarnhollowConsoleDevice::kChoiceEntries);
    EXPECT_TRUE(choices.empty());
    EXPECT_TRUE(e.calls.empty());
    EXPECT_LT(residentKiB() - before, kGrowthBoundKiB);

    gain->setValue(SV_ASPECT_UNITS, KivValue(-3.5));
    ASSERT_TRUE(pumpUntil([&] { return gain->getCurrentValue(SV_ASPECT_UNITS) == KivValue(-3.5); }));
    type->removeCallback(&e.callback, SV_ASPECT_ENUMS);
    gain->removeCallback(&g.callback, SV_ASPECT_UNITS);
}

TEST_F(LiveBounds, AUnitSilentAfterLoginLosesItsConnectionAndIsRetried) {
    configure = [](TarnhollowConsoleDevice& d) { d.setPollTimeout(300ms); };
    unit.setSilentAfterLogin(true);
    auto meter = manager.getSV(at(address, kMeter), kControlTypeFlags[CT_METER_POLLED], GuiSV::kKeepRawDataType);
    Recorder m;
    meter->addCallback(&m.callback, SV_ASPECT_UNITS);
    ASSERT_TRUE(pumpUntil([&] { return manager.isConnected(node(address)); }));
    ASSERT_TRUE(pumpUntil([&] { return !manager.isConnected(node(address)); }));
    EXPECT_TRUE(traced("No answer from the unit for 300 ms: connection lost\n"));
    // What follows is the ordinary loss: mirrors reset, and the link tries again.
    EXPECT_FALSE(meter->isCurrentValueValid(SV_ASPECT_UNITS));
    ASSERT_TRUE(pumpUntil([&] { return unit.connectionsAccepted() >= 2; }));
    meter->removeCallback(&m.callback, SV_ASPECT_UNITS);
}

TEST_F(LiveBounds, AReplyToAnEarlierRequestDoesNotEndTheWatchOnAnUnansweredPoll) {
    // The unit takes the subscription, falls silent, and only then sees the meter's poll. The
    // subscription's late reply is the last line it ever sends, and comes after the poll went out.
    configure = [](TarnhollowConsoleDevice& d) { d.setPollTimeout(1000ms); };
    unit.setAnswerDelay(300ms);
    auto gain = manager.getSV(at(address, kGain), 0, GuiSV::kKeepRawDataType);
    Recorder g;
    gain->addCallback(&g.callback, SV_ASPECT_UNITS);
    auto sent = [&](const char* word) {
        const auto lines = unit.linesOf(1);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(word, 0) == 0; });
    };
    ASSERT_TRUE(pumpUntil([&] { return sent("sub "); }));
    unit.setSilentAfterLogin(true);
    auto meter = manager.getSV(at(address, kMeter), kControlTypeFlags[CT_METER_POLLED], GuiSV::kKeepRawDataType);
    Recorder m;
    meter->addCallback(&m.callback, SV_ASPECT_UNITS);
    ASSERT_TRUE(pumpUntil([&] { return sent("asyncget "); }));
    ASSERT_TRUE(pumpUntil([&] { return gain->isCurrentValueValid(SV_ASPECT_UNITS); }));
    ASSERT_TRUE(pumpUntil([&] { return !manager.isConnected(node(address)); }));
    EXPECT_TRUE(traced("No answer from the unit for 1000 ms: connection lost\n"));
    meter->removeCallback(&m.callback, SV_ASPECT_UNITS);
    gain->removeCallback(&g.callback, SV_ASPECT_UNITS);
}

TEST_F(LiveBounds, AUnitThatAnswersAfterASecondKeepsItsConnection) {
    // The default poll time-out, against a unit that takes a second over every answer.
    unit.setAnswerDelay(1s);
    auto meter = manager.getSV(at(address, kMeter), kControlTypeFlags[CT_METER_POLLED], GuiSV::kKeepRawDataType);
    Recorder m;
    meter->addCallback(&m.callback, SV_ASPECT_UNITS);
    auto polls = [&] {
        const auto lines = unit.linesOf(1);
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.compare(0, 9, "asyncget ") == 0; });
    };
    // The fourth poll goes out only after the third answer.
    ASSERT_TRUE(pumpUntil([&] { return polls() >= 4; }));
    EXPECT_TRUE(manager.isConnected(node(address)));
    EXPECT_EQ(unit.connectionsAccepted(), 1);
    EXPECT_FALSE(tracedStart("No answer from the unit"));
    meter->removeCallback(&m.callback, SV_ASPECT_UNITS);
}
