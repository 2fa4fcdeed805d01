// Lines per second that a connection receives and dispatches into 500 subscribed mirrors with
// callbacks: auto-poll meter replies (each sends the next poll), set reports of the all-aspects and
// the units form, and replies to our own sets. One frame's worth of lines per batch, as the input
// thread queues them and the GUI thread's process applies them; the output queue is drained after
// each batch as the output thread would.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/values/KivValue.h"
#include "link/ControllerManager.h"
#include "link/GuiSVCallback.h"
#include "link/TarnhollowConsoleDevice.h"

using namespace Tarnhollow;

namespace {

constexpr int kMeters = 100;
constexpr int kTexts = 20;
constexpr int kPlain = 380;
constexpr int kReports = 200;

struct Rig {
    ControllerManager manager;
    std::shared_ptr<TarnhollowConsoleDevice> device;
    std::vector<std::shared_ptr<GuiSV>> mirrors;
    std::vector<std::unique_ptr<GuiSVCallback>> holders;
    std::vector<std::string> lines[2];  ///< two frames with different values, alternated
    double sink = 0;

    Rig() {
        manager.workCallback = [] {};
        NetPath node;
        node.setNode("127.0.0.1");
        device = std::make_shared<TarnhollowConsoleDevice>(manager, node, "19272");
        for (int i = 0; i < kMeters; ++i)
            add("Meters\\SV\\Level" + std::to_string(i), 3, -1, {SV_ASPECT_UNITS});
        for (int i = 0; i < kTexts; ++i)
            add("Names\\SV\\Name" + std::to_string(i), 0, OV4::KIV_STRING, {SV_ASPECT_STRING});
        for (int i = 0; i < kPlain; ++i)
            add("Zrn\\Band" + std::to_string(i) + "\\SV\\Gain", 0, -1, {SV_ASPECT_UNITS, SV_ASPECT_ENABLED});
        drain();

        makeFrame(lines[0], 0);
        makeFrame(lines[1], 1);
    }

    // A realistic frame: one reply per polled meter (the next poll goes out only after the reply),
    // reports of changes in both forms, and a few replies to our own sets.
    static void makeFrame(std::vector<std::string>& lines, int variant) {
        for (int i = 0; i < kMeters; ++i) {
            lines.push_back("get \"\\\\Preset\\Meters\\SV\\Level" + std::to_string(i) + "\\f\" \"-" +
                            std::to_string(i % 60 + variant) + "." + std::to_string(i % 10) + "\"\n");
        }
        for (int n = 0; n < kReports; ++n) {
            const int i = (n * 7) % kPlain;
            const std::string v = std::to_string(n % 24 - 12 + variant);
            switch (n % 5) {
                case 0:
                case 1:
                    lines.push_back("set \"\\\\Preset\\Zrn\\Band" + std::to_string(i) + "\\SV\\Gain\\*\" \"" +
                                    v + " dB\" \"" + v + "\" \"" + std::to_string(n % 100) + "\" \"" + v +
                                    "\"\n");
                    break;
                case 2:
                    lines.push_back("set \"\\\\Preset\\Zrn\\Band" + std::to_string(i) + "\\SV\\Gain\\f\" \"" +
                                    v + ".25\"\n");
                    break;
                case 3:
                    lines.push_back("set \"\\\\Preset\\Names\\SV\\Name" + std::to_string(n % kTexts) +
                                    "\\$\" \"Speaker " + std::to_string(n + variant) + "\"\n");
                    break;
                default:
                    lines.push_back("setr \"\\\\Preset\\Zrn\\Band" + std::to_string(i) +
                                    "\\SV\\Gain\\f\" \"" + v + ".5\"\n");
                    break;
            }
        }
    }

    void add(const std::string& rest, uint32_t flags, int raw,
             std::initializer_list<SV_ASPECT_TYPE> aspects) {
        NetPath p;
        p.parse("\\\\Preset\\" + rest, NetPath::NP_CONSOLE, false);
        mirrors.push_back(device->getSV(device, p, flags, raw < 0 ? GuiSV::kKeepRawDataType : raw));
        for (SV_ASPECT_TYPE a : aspects) {
            holders.push_back(std::make_unique<GuiSVCallback>());
            // What a bound control does: read the value it was told about.
            holders.back()->create(mirrors.back(), [this](GuiSV& sv, SV_ASPECT_TYPE reported) {
                sink += sv.getCurrentValue(reported).toDouble();
            });
            holders.back()->subscribe(a);
        }
    }

    void drain() {
        OV4::KivString out;
        while (device->popOutputLine(out)) {
        }
    }
};

void BM_ReceiveAndDispatch(benchmark::State& state) {
    Rig rig;
    size_t frame = 0;
    int64_t count = 0;
    for (auto _ : state) {
        const auto& lines = rig.lines[frame++ % 2];
        count += static_cast<int64_t>(lines.size());
        for (const auto& line : lines) rig.device->pushReceivedLine(line);
        {
            std::lock_guard<std::recursive_mutex> lock(rig.manager.getMutex());
            rig.device->process();
        }
        rig.drain();
    }
    benchmark::DoNotOptimize(rig.sink);
    state.SetItemsProcessed(count);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceiveAndDispatch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
