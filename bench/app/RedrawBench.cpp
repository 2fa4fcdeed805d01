// What the application costs while its picture stands still or changes a little.
//
// AppCpu/<screen>/<driver>/<mode> starts the real executable pinned to two cores (taskset -c 0,1),
// lets a script bring it to the screen and waits until it has settled, then reads its CPU time
// (all threads, user and system) over a stretch of wall time. Reported as app_core_pct: per cent of
// one core. Screens: "start" (the start screen, idle) and "home" (connected to the demonstration
// fake unit, its meters moving). Drivers: "offscreen" (SDL's offscreen driver) and "xvfb" (a
// virtual X server this program starts; its own CPU time is reported as x_core_pct). Modes:
// "on-change" draws only when the picture changed, "every-frame" is the RZ4_FULL_REDRAW=1
// reference.
//
// HomeAllocationsPerFrame runs the application inside this program on the home screen (offscreen)
// and counts the main thread's heap allocations per step in steady state (allocs_per_step) and per
// full drawing of the scene, the tree walk with the GL renderer (allocs_per_draw), and the share
// of steps that drew a frame (drawn_per_step).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/TestScript.h"
#include "controls/panel/PanelLoader.h"
#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/platform/EAGLView.h"
#include "shell/MainScene.h"
#include "shell/discovery/NetworkInterfaces.h"
#include "tests/core/AllocationCounter.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const std::string kExecutable = RZ4_BINARY_DIR "/app/rz4control";
const std::string kResources = RZ4_BINARY_DIR "/resources";
const std::string kDemoUnit = RZ4_SOURCE_DIR "/tests/fixtures/demo-unit.xml";
constexpr double kMeasuredSeconds = 8.0;
constexpr double kFrame = 1.0 / 30.0;

std::filesystem::path scratchFolder() {
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "rz4redraw";
    std::filesystem::create_directories(scratch);
    setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
    setenv("XDG_CACHE_HOME", scratch.c_str(), 1);
    return scratch;
}

/// Script steps that bring the application to a screen and say "ready" once it has settled.
std::string scriptFor(bool home) {
    std::string steps = "wait-screen 1\n";
    if (home)
        steps +=
            "touch-id SearchForDevices\nwait-screen 2\nwait-node 1000 30\ntouch-node 1000\n"
            "wait-screen 3 30\n";
    return steps + "wait 3\nsay ready\nwait 100000\n";
}

/// User plus system CPU seconds of a process, all its threads; nullopt once it is gone.
std::optional<double> cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return std::nullopt;
    // Fields after the command name (which may hold spaces) start at the state, field 3.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stoull(field);
        if (i == 15) system = std::stoull(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

/// A child process in its own process group with its standard output on a pipe.
class Child {
public:
    Child(std::vector<std::string> command, int outputFd = -1) {
        int out[2] = {-1, -1};
        if (outputFd < 0 && pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            if (outputFd < 0) {
                dup2(out[1], STDOUT_FILENO);
                close(out[0]);
                close(out[1]);
            }
            std::vector<char*> argv;
            for (std::string& word : command) argv.push_back(word.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        if (outputFd < 0) {
            close(out[1]);
            fd_ = out[0];
        }
    }
    ~Child() {
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    /// Reads output until a line holding `text` arrives; false at its end or after `guard` seconds.
    bool waitFor(std::string const& text, double guard) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(guard);
        std::string pending;
        while (Clock::now() < deadline) {
            if (pending.find(text) != std::string::npos) return true;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[1024];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) return false;
            pending.append(buffer, size_t(n));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

/// A virtual X server on a display number of its own choosing, for the life of the object.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int numberPipe[2];
        if (pipe(numberPipe) != 0) return;
        server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-screen",
                                                 "0", "1280x1024x24", "-nolisten", "tcp"},
                        STDOUT_FILENO);
        close(numberPipe[1]);
        pollfd p{numberPipe[0], POLLIN, 0};
        char number[16] = {};
        if (poll(&p, 1, 10000) > 0 && read(numberPipe[0], number, sizeof number - 1) > 0)
            display_ = ":" + std::to_string(std::atoi(number));
        close(numberPipe[0]);
    }
    const std::string& display() const { return display_; }
    pid_t pid() const { return server_ ? server_->pid() : -1; }

private:
    std::optional<Child> server_;
    std::string display_;
};

void AppCpu(benchmark::State& state, bool home, bool xvfb, bool everyFrame) {
    const std::filesystem::path scratch = scratchFolder();
    const std::string script = (scratch / (home ? "home.txt" : "start.txt")).string();
    std::ofstream(script) << scriptFor(home);

    std::optional<fakeunit::FakeUnit> unit;
    std::vector<std::string> command = {"taskset", "-c", "0,1", kExecutable, "--script", script};
    if (home) {
        unit.emplace(fakeunit::UnitTable::load(kDemoUnit));
        unit->start();
        command.insert(command.end(), {"--interface", unit->address()});
    }
    std::optional<VirtualDisplay> display;
    if (xvfb) {
        display.emplace();
        if (display->display().empty()) {
            state.SkipWithError("Xvfb did not start");
            return;
        }
        unsetenv("SDL_VIDEODRIVER");
        setenv("DISPLAY", display->display().c_str(), 1);
    } else {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    if (everyFrame)
        setenv("RZ4_FULL_REDRAW", "1", 1);
    else
        unsetenv("RZ4_FULL_REDRAW");

    for (auto _ : state) {
        Child app(command);
        if (!app.waitFor("script: ready", 90.0)) {
            state.SkipWithError("the application did not reach its screen");
            break;
        }
        const auto begin = Clock::now();
        const std::optional<double> appBefore = cpuSeconds(app.pid());
        const std::optional<double> xBefore = xvfb ? cpuSeconds(display->pid()) : std::optional<double>(0.0);
        std::this_thread::sleep_for(std::chrono::duration<double>(kMeasuredSeconds));
        const std::optional<double> appAfter = cpuSeconds(app.pid());
        const std::optional<double> xAfter = xvfb ? cpuSeconds(display->pid()) : std::optional<double>(0.0);
        const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
        if (!appBefore || !appAfter || !xBefore || !xAfter) {
            state.SkipWithError("the application ended early");
            break;
        }
        state.SetIterationTime(wall);
        state.counters["app_core_pct"] = 100.0 * (*appAfter - *appBefore) / wall;
        if (xvfb) state.counters["x_core_pct"] = 100.0 * (*xAfter - *xBefore) / wall;
    }
    unsetenv("RZ4_FULL_REDRAW");
}

void registerAppCpu() {
    for (bool home : {false, true})
        for (bool xvfb : {false, true})
            for (bool everyFrame : {false, true}) {
                const std::string name = std::string("AppCpu/") + (home ? "home" : "start") + "/" +
                                         (xvfb ? "xvfb" : "offscreen") + "/" +
                                         (everyFrame ? "every-frame" : "on-change");
                benchmark::RegisterBenchmark(name.c_str(), AppCpu, home, xvfb, everyFrame)
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kSecond);
            }
}

void HomeAllocationsPerFrame(benchmark::State& state) {
    const std::filesystem::path scratch = scratchFolder();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    unsetenv("RZ4_FULL_REDRAW");
    fakeunit::FakeUnit unit(fakeunit::UnitTable::load(kDemoUnit));
    unit.start();
    AppServices::install();
    NetworkInterfaces::setSource(NetworkInterfaces::fixed({{unit.address(), "255.255.255.255"}}));
    const std::string scriptFile = (scratch / "home-in-process.txt").string();
    std::ofstream(scriptFile) << scriptFor(true);

    fw::EAGLView view;
    fw::CCEGLView::setSharedOpenGLView(&view);
    fw::CCDirector* director = fw::CCDirector::sharedDirector();
    director->setRenderer(&view.renderer());
    fw::CCFileUtils::sharedFileUtils()->setResourceRootPath(kResources);
    PanelLoader::getInstance()->layout = 1;
    PanelLoader::getInstance()->frameSize = fw::CCSize(1024.f, 768.f);
    TestScript* script = TestScript::load(scriptFile);
    script->retain();
    script->install();
    {
        AppDelegate application;
        application.applicationDidFinishLaunching();
        // A frame at the application's pace, as the run loop would step it.
        auto frame = [&] {
            const auto begin = Clock::now();
            rz4test::AllocationWindow window;
            director->step(float(kFrame));
            const long allocations = window.allocationsOnThisThread();
            for (const fw::InputEvent& input : view.pollInput()) view.dispatch(input);
            std::this_thread::sleep_until(begin + std::chrono::duration<double>(kFrame));
            return allocations;
        };
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!(ScreenHost::current() && ScreenHost::current()->getCurrentScreen() == 3) &&
               Clock::now() < deadline)
            frame();
        if (!(ScreenHost::current() && ScreenHost::current()->getCurrentScreen() == 3)) {
            state.SkipWithError("the home screen did not show");
        } else {
            for (int i = 0; i < int(3.0 / kFrame); ++i) frame();  // the configuration arrives
            for (auto _ : state) {
                long stepAllocations = 0, drawAllocations = 0;
                const int steps = 150;
                const unsigned int drawnBefore = director->getDrawnFrames();
                for (int i = 0; i < steps; ++i) stepAllocations += frame();
                state.counters["drawn_per_step"] = double(director->getDrawnFrames() - drawnBefore) / steps;
                for (int i = 0; i < steps; ++i) {
                    rz4test::AllocationWindow window;
                    director->drawSceneAfresh();
                    drawAllocations += window.allocationsOnThisThread();
                }
                state.counters["allocs_per_step"] = double(stepAllocations) / steps;
                state.counters["allocs_per_draw"] = double(drawAllocations) / steps;
            }
        }
        director->end();
        director->step(0.f);
    }
    script->release();
    fw::CCDirector::purgeSharedDirector();
    fw::CCEGLView::setSharedOpenGLView(nullptr);
    unit.stop();
}
BENCHMARK(HomeAllocationsPerFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    registerAppCpu();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
