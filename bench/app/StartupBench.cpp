// Start-up time of the application.
//
// BM_ProcessToFirstFrame starts the real executable with "--frames 1" (offscreen video driver, so no
// display is needed) and times it from the spawn until it has presented its first frame and exited:
// an upper bound of process start to first presented frame that includes the short shutdown.
// BM_LaunchToFirstFrame does the same steps inside this process: window and GL context, the
// application delegate (design resolution, search paths, MainScene) and the first frame presented.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "controls/panel/PanelLoader.h"
#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/platform/EAGLView.h"
#include "shell/ScreenTable.h"
#include "shell/StartLayer.h"

extern char** environ;

namespace {

const std::string kExecutable = RZ4_BINARY_DIR "/app/rz4control";
const std::string kResources = RZ4_BINARY_DIR "/resources";

// The application's settings and caches go to a scratch folder, not the user's.
void isolate() {
    const std::string scratch = (std::filesystem::temp_directory_path() / "rz4startup").string();
    std::filesystem::create_directories(scratch);
    setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
    setenv("XDG_CACHE_HOME", scratch.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

void BM_ProcessToFirstFrame(benchmark::State& state) {
    isolate();
    std::string program = kExecutable;
    std::string frames = "--frames";
    std::string one = "1";
    std::vector<char*> argv{program.data(), frames.data(), one.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("rz4control cannot be started");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const auto end = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("rz4control failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_ProcessToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LaunchToFirstFrame(benchmark::State& state) {
    isolate();
    ScreenTable::setCreator(1, [] { return StartLayer::create(); });
    for (auto _ : state) {
        fw::EAGLView view;
        fw::CCEGLView::setSharedOpenGLView(&view);
        fw::CCDirector::sharedDirector()->setRenderer(&view.renderer());
        fw::CCFileUtils::sharedFileUtils()->setResourceRootPath(kResources);
        PanelLoader::getInstance()->layout = 1;
        PanelLoader::getInstance()->frameSize = fw::CCSize(1024.f, 768.f);
        {
            AppDelegate application;
            application.applicationDidFinishLaunching();
            // The first step runs the scene's first update (the start screen) and presents.
            fw::CCDirector::sharedDirector()->step(float(1.0 / 30.0));
            fw::CCDirector::sharedDirector()->step(float(1.0 / 30.0));
        }
        state.PauseTiming();
        fw::CCDirector::purgeSharedDirector();
        fw::CCEGLView::setSharedOpenGLView(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaunchToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
