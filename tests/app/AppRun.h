// What every run of the real executable in these suites shares: where it is, where its runs keep
// their files, the process that runs it, and the environment a run starts from.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/peers/FtpPeer.h"
#include "tests/support/ChildProcess.h"

namespace apptest {

inline const std::string kExecutable = RZ4_BINARY_DIR "/app/rz4control";
inline const std::string kOutputFolder = RZ4_BINARY_DIR "/tests/app/output";

/// The application (under whatever runs it) in a process group of its own that never outlives the
/// test; a hang guard that fires prints every thread's stack of the executable.
class Application : public testsupport::ChildProcess {
public:
    explicit Application(std::vector<std::string> const& command) : ChildProcess(command) {
        diagnose("rz4control");
    }
};

/// A folder of one run's own under the output folder, holding its settings, data and cache folders,
/// and the environment of the run: no proxy, a real X server, drawing on change, the GL leak
/// suppressions.
inline std::filesystem::path prepareRun(std::string const& name) {
    const std::filesystem::path scratch = std::filesystem::path(kOutputFolder) / name;
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "config");
    std::filesystem::create_directories(scratch / "data");
    std::filesystem::create_directories(scratch / "cache");
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    rz4test::clearProxyVariables();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("RZ4_FULL_REDRAW");
    setenv("LSAN_OPTIONS", "suppressions=" RZ4_SOURCE_DIR "/tests/lsan-gl.supp", 1);
    return scratch;
}

}  // namespace apptest
