// The desktop link opener, with a stand-in "xdg-open" first on PATH that records its arguments.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "shell/UrlLauncher.h"

namespace {

namespace fs = std::filesystem;

// Children of this process that have exited but were not collected.
int zombieChildren() {
    int zombies = 0;
    for (auto const& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...; comm may hold blanks, so read after its closing parenthesis.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        if (state == 'Z' && parent == long(getpid())) ++zombies;
    }
    return zombies;
}

bool waitFor(std::function<bool()> const& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class UrlLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "rz4launch.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
        _path = getenv("PATH") ? getenv("PATH") : "";
    }
    void TearDown() override {
        setenv("PATH", _path.c_str(), 1);
        std::error_code ec;
        fs::remove_all(_folder, ec);
    }
    /// Puts a stand-in "xdg-open" first on PATH that writes each argument on a line of `record`.
    void installStandIn() {
        const fs::path script = _folder / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                     (_folder / "record.tmp").string() + "\"\nmv \"" +
                                     (_folder / "record.tmp").string() + "\" \"" + record().string() + "\"\n";
        fs::permissions(script, fs::perms::owner_all);
        setenv("PATH", (_folder.string() + ":" + _path).c_str(), 1);
    }
    fs::path record() const { return _folder / "record"; }

    fs::path _folder;
    std::string _path;
};

TEST_F(UrlLauncherTest, TheAddressReachesXdgOpenAsOneArgumentThatNoShellInterprets) {
    installStandIn();
    const std::string url = "https://video.example/a b;touch " + (_folder / "pwned").string() + "&x=$(id)'\"";
    EXPECT_TRUE(UrlLauncher::openWithDesktop(url));
    ASSERT_TRUE(waitFor([&] { return fs::exists(record()); }));
    std::ifstream in(record());
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), url + "\n");
    EXPECT_FALSE(fs::exists(_folder / "pwned"));
    // Nobody waited for the child in the caller, yet it is collected.
    EXPECT_TRUE(waitFor([] { return zombieChildren() == 0; }));
}

// A descriptor the application holds without close-on-exec (a socket of a library, an image kept for
// an upload) never reaches the browser.
TEST_F(UrlLauncherTest, TheLauncherInheritsNoDescriptorBeyondTheStandardThree) {
    const int held = fcntl(STDERR_FILENO, F_DUPFD, 40);
    ASSERT_GE(held, 40);
    ASSERT_EQ(fcntl(held, F_GETFD) & FD_CLOEXEC, 0);
    const fs::path script = _folder / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nif [ -e /proc/$$/fd/" << held
                          << " ]; then echo held; else echo closed; fi > \""
                          << (_folder / "record.tmp").string() << "\"\nmv \""
                          << (_folder / "record.tmp").string() << "\" \"" << record().string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    setenv("PATH", (_folder.string() + ":" + _path).c_str(), 1);
    EXPECT_TRUE(UrlLauncher::openWithDesktop("https://video.example/"));
    const bool recorded = waitFor([&] { return fs::exists(record()); });
    close(held);
    ASSERT_TRUE(recorded);
    std::ifstream in(record());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "closed");
}

TEST_F(UrlLauncherTest, WithoutXdgOpenNothingStartsAndTheCallerIsTold) {
    setenv("PATH", _folder.c_str(), 1);
    EXPECT_FALSE(UrlLauncher::openWithDesktop("https://video.example/"));
    EXPECT_FALSE(UrlLauncher::open("https://video.example/"));
}

TEST_F(UrlLauncherTest, AnInstalledLauncherReplacesTheDesktopOneUntilCleared) {
    installStandIn();
    std::string seen;
    UrlLauncher::setLauncher([&](std::string const& url) {
        seen = url;
        return true;
    });
    EXPECT_TRUE(UrlLauncher::open("https://video.example/demo"));
    EXPECT_EQ(seen, "https://video.example/demo");
    EXPECT_FALSE(fs::exists(record()));

    UrlLauncher::setLauncher({});
    EXPECT_TRUE(UrlLauncher::open("https://video.example/again"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(record()); }));
}

}  // namespace
