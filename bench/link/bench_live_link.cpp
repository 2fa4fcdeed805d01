// The live link against the fake unit on loopback:
//   - the time from setValue to the callback that reports the unit's reply (median and 99th
//     percentile, in microseconds), with the GUI side woken by the work callback;
//   - the sustained rate of auto-poll meter replies handled per second;
//   - how long ControllerManager::reset takes in each state of a connection.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/values/KivValue.h"
#include "link/ControllerManager.h"
#include "link/GuiSV.h"
#include "link/GuiSVCallback.h"
#include "link/TarnhollowConsoleDevice.h"
#include "tools/fakeunit/FakeUnit.h"

using namespace Tarnhollow;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The rest must begin with its own backslash, because nothing is put between the two parts:
// address A and rest \Preset\InputGain give \\A\Preset\InputGain.
NetPath at(const std::string& address, const std::string& rest) {
    NetPath p;
    p.parse("\\\\" + address + rest, NetPath::NP_CONSOLE, true);
    return p;
}

/// A GUI loop in miniature: the work callback wakes it, and it runs process.
struct Gui {
    ControllerManager manager;
    std::mutex mutex;
    std::condition_variable cv;
    bool work = false;

    Gui() {
        // The flag is set under the mutex because a notification sent while nobody waits is lost;
        // frame then finds work already true and does not sleep. Notifying after the lock is
        // released spares the woken thread from blocking on the mutex.
        manager.workCallback = [this] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                work = true;
            }
            cv.notify_one();
        };
    }
    // Waits up to 5 ms for work and then runs process even if none was announced. The flag is
    // cleared before process, so work announced while process runs makes the next frame return
    // from its wait at once.
    void frame() {
        {
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait_for(lock, 5ms, [this] { return work; });
            work = false;
        }
        manager.process();
    }
    // Runs frames until done holds, testing it first, so a condition that already holds costs no
    // frame. The 10 s limit is checked between frames; false means it passed with the condition
    // still unmet.
    bool until(std::function<bool()> const& done) {
        const auto deadline = Clock::now() + 10s;
        while (!done()) {
            if (Clock::now() > deadline) return false;
            frame();
        }
        return true;
    }
};

void BM_SetRoundTrip(benchmark::State& state) {
    fakeunit::FakeUnit unit(fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/unit.xml"));
    unit.start();
    Gui gui;
    auto gain =
        gui.manager.getSV(at(unit.address(), R"(\Preset\InputGain\SV\Gain)"), 0, GuiSV::kKeepRawDataType);
    // Starts at 0, which neither of the written values, -20 and -19, equals.
    double reported = 0;
    GuiSVCallback holder;
    holder.create(
        gain, [&](GuiSV& sv, SV_ASPECT_TYPE) { reported = sv.getCurrentValue(SV_ASPECT_UNITS).toDouble(); });
    holder.subscribe(SV_ASPECT_UNITS);
    // Waiting here for a first valid value keeps connecting and logging in out of the measured
    // round trips.
    if (!gui.until([&] { return gain->isCurrentValueValid(SV_ASPECT_UNITS); }))
        state.SkipWithError("no login");

    std::vector<double> micros;
    int n = 0;
    for (auto _ : state) {
        // Alternates -20, -19, -20 and so on. After a completed round trip, reported still holds
        // the other value, so the wait below cannot end before a new callback has run.
        const double value = -20.0 + (n++ % 2);
        const auto start = Clock::now();
        gain->setValue(SV_ASPECT_UNITS, OV4::KivValue(value));
        if (!gui.until([&] { return reported == value; })) state.SkipWithError("no reply");
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    // The sorted samples are indexed directly: 2000 of them give index 1000 for the median and
    // 1980 for the 99th percentile. The check avoids indexing an empty vector.
    if (!micros.empty()) {
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
}
BENCHMARK(BM_SetRoundTrip)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_AutoPollMeterReplies(benchmark::State& state) {
    fakeunit::FakeUnit unit(fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/unit.xml"));
    unit.start();
    Gui gui;
    auto meter = gui.manager.getSV(at(unit.address(), R"(\Preset\InputMeter\SV\Level)"),
                                   kControlTypeFlags[CT_METER_POLLED] | GuiSV::FLAG_NOTIFY_UNCHANGED,
                                   GuiSV::kKeepRawDataType);
    long long replies = 0;
    GuiSVCallback holder;
    // The comparison adds 1 for the units aspect and 0 for others, so a notice about another
    // aspect does not inflate the count.
    holder.create(meter, [&](GuiSV&, SV_ASPECT_TYPE a) { replies += a == SV_ASPECT_UNITS; });
    holder.subscribe(SV_ASPECT_UNITS);
    if (!gui.until([&] { return replies > 0; })) state.SkipWithError("no login");
    // Replies that arrived during login are subtracted later, so the counter covers the loop
    // alone.
    const long long before = replies;
    for (auto _ : state) {
        // Waits for at least one more reply, but one frame may deliver several: from 10 the target
        // is 11, and if 13 are counted the next target is 14. Replies are therefore counted
        // separately from iterations.
        const long long target = replies + 1;
        if (!gui.until([&] { return replies >= target; })) state.SkipWithError("no reply");
    }
    state.counters["replies/s"] =
        benchmark::Counter(static_cast<double>(replies - before), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutoPollMeterReplies)->MinTime(2.0)->Unit(benchmark::kMicrosecond);

// --- reset in each state ---

enum State { kConnectHangs, kNoGreeting, kNoLoginReply, kLoggedIn, kRefused, kLostWaiting };
// Indexed by State, so the names must stay in the order of the enum.
const char* const kStateNames[] = {"connect hangs", "no greeting", "no login reply",
                                   "logged in",     "refused",     "lost, waiting"};

void BM_ResetIn(benchmark::State& state) {
    const auto which = static_cast<State>(state.range(0));
    state.SetLabel(kStateNames[which]);
    for (auto _ : state) {
        fakeunit::FakeUnit unit(fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/unit.xml"));
        fakeunit::FakeUnit::Options options;
        options.backlogFull = which == kConnectHangs;
        unit.start(options);
        // These switches are set before connectDevice, so the first connection already meets them.
        // A full backlog is instead passed as an option to start.
        if (which == kNoGreeting) unit.setSendGreeting(false);
        if (which == kNoLoginReply) unit.setAnswerLogin(false);
        if (which == kRefused) unit.refuseLogins(1);
        ControllerManager manager;
        // No loop calls process here; the predicate below polls the unit and the manager directly.
        manager.workCallback = [] {};
        NetPath node;
        node.setNode(unit.address());
        manager.connectDevice(node);
        bool reached = unit.waitUntil([&] {
            switch (which) {
                case kConnectHangs:
                    // This case has no counter to watch, so a fixed pause gives the attempt time
                    // to get under way.
                    std::this_thread::sleep_for(100ms);
                    return true;
                case kNoGreeting:
                    return unit.connectionsAccepted() > 0;
                case kNoLoginReply:
                    return unit.loginAttempts() > 0;
                case kLoggedIn:
                    return manager.isConnected(node);
                case kRefused:
                    return manager.getDeviceStatus(node) == DeviceInfo::STATUS_LOGIN_REFUSED;
                case kLostWaiting:
                    // The connection is dropped once it is seen up. Requiring an accepted login
                    // tells a lost connection from one not yet made, since isConnected is false in
                    // both.
                    if (manager.isConnected(node)) unit.dropConnections();
                    return unit.loginsAccepted() > 0 && !manager.isConnected(node);
            }
            return false;
        });
        if (!reached) state.SkipWithError("state not reached");
        // Only reset is timed, in seconds as SetIterationTime expects; setup and the destructors
        // fall outside.
        const auto start = Clock::now();
        manager.reset();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
// DenseRange includes both ends, so it runs each state from the first enumerator to the last, and
// a new state must lie between them to be covered.
BENCHMARK(BM_ResetIn)
    ->DenseRange(kConnectHangs, kLostWaiting)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
