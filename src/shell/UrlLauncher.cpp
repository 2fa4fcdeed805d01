#include "shell/UrlLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace {

UrlLauncher::Launch& installed() {
    static UrlLauncher::Launch launch;
    return launch;
}

}  // namespace

bool UrlLauncher::open(std::string const& url) {
    return installed() ? installed()(url) : openWithDesktop(url);
}

void UrlLauncher::setLauncher(Launch launch) {
    installed() = std::move(launch);
}

bool UrlLauncher::openWithDesktop(std::string const& url) {
    std::string program = "xdg-open";
    std::string argument = url;
    std::vector<char*> argv{program.data(), argument.data(), nullptr};
    // The browser gets none of our descriptors (the unit's console, a transfer's socket, an image
    // held for an upload), whether or not each was opened close-on-exec.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    pid_t pid = -1;
    bool started = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                   posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) return false;
    // The browser may outlive the wait by far; only a detached thread may block on it.
    try {
        std::thread([pid] {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (std::system_error const&) {
        // Without a thread the child stays a zombie until the process ends; the link still opened.
    }
    return true;
}
